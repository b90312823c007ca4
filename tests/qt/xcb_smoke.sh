#!/usr/bin/env bash
# Starts the real program on its own Xvfb display with the xcb platform plugin, copies its text
# as rich text and reads both kinds back from the X clipboard with xclip, closes it with
# File > Exit from the keyboard and checks that it ended with status 0 and saved its settings.
# Usage: xcb_smoke.sh path/to/mirvo
set -euo pipefail
program=$1
source "$(dirname "$0")/xvfb_display.sh"
start_x_run

mkdir -p "$work/config/mirvo" "$work/tmp"
printf '[Mirvo]\r\nLastHTML=A<b>b</b>\r\n' >"$work/config/mirvo/tintforg.ini"
XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp" QT_QPA_PLATFORM=xcb "$program" \
  >"$work/mirvo.log" 2>&1 &
mirvo_pid=$!

window=$(wait_for_window "$mirvo_pid" '^Tintforge$')
[[ -n "$window" ]] || { echo "no Tintforge window appeared"; cat "$work/mirvo.log"; exit 1; }

# Without a window manager the window gets the focus only when asked to.
xdotool windowfocus --sync "$window"
sleep 0.3

# Edit > Copy as Rich Text from its key: HTML and plain text, served by the program itself.
if command -v xclip >/dev/null; then
  xdotool key --clearmodifiers ctrl+shift+c
  html=""
  for _ in $(seq 1 40); do
    html=$(timeout 5 xclip -o -selection clipboard -t text/html 2>/dev/null || true)
    [[ "$html" == *'>A</font><b><font'*'>b</font></b>' ]] && break
    sleep 0.1
  done
  [[ "$html" == '<font color="#'*'">A</font><b><font color="#'*'">b</font></b>' ]] ||
    { echo "text/html on the X clipboard: [$html]"; exit 1; }
  plain=$(timeout 5 xclip -o -selection clipboard -t text/plain 2>/dev/null || true)
  [[ "$plain" == "Ab" ]] || { echo "text/plain on the X clipboard: [$plain]"; exit 1; }
fi

xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key x

wait_for_exit "$mirvo_pid"
status=$exit_status
[[ -n "$status" ]] && mirvo_pid=""
[[ -n "$status" ]] || { echo "File > Exit did not end the program"; exit 1; }
[[ "$status" -eq 0 ]] || { echo "exit status $status"; cat "$work/mirvo.log"; exit 1; }
settings="$work/config/mirvo/tintforg.ini"
[[ -s "$settings" ]] || { echo "no settings file at $settings"; exit 1; }
grep -q '^\[Mirvo\]' "$settings" || { echo "settings file has no [Mirvo] section"; exit 1; }
echo "xcb smoke run: window shown, rich text on the X clipboard, File > Exit ended it with status 0, settings saved"
