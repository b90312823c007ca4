#!/usr/bin/env bash
# Starts the real program on its own Xvfb display with the xcb platform plugin, closes it with
# File > Exit from the keyboard and checks that it ended with status 0 and saved its settings.
# Usage: xcb_smoke.sh path/to/mirvo
set -euo pipefail
program=$1
work=$(mktemp -d)
xvfb_pid=""
mirvo_pid=""
cleanup() {
  [[ -n "$mirvo_pid" ]] && kill "$mirvo_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number itself and writes it to a file, so that runs in
# parallel never meet on one display.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 1 100); do
  number=$(tr -dc '0-9' <"$work/display" 2>/dev/null || true)
  if [[ -n "$number" && -e /tmp/.X11-unix/X$number ]]; then display=:$number; break; fi
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  sleep 0.05
done
[[ -n "$display" ]] || { echo "Xvfb gave no display"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=$display

mkdir -p "$work/config" "$work/tmp"
XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp" QT_QPA_PLATFORM=xcb "$program" \
  >"$work/mirvo.log" 2>&1 &
mirvo_pid=$!

window=""
for _ in $(seq 1 200); do
  window=$(xdotool search --onlyvisible --name '^Tintforge$' 2>/dev/null | head -n 1 || true)
  [[ -n "$window" ]] && break
  kill -0 "$mirvo_pid" 2>/dev/null || { echo "mirvo ended early"; cat "$work/mirvo.log"; exit 1; }
  sleep 0.05
done
[[ -n "$window" ]] || { echo "no Tintforge window appeared"; cat "$work/mirvo.log"; exit 1; }

# Without a window manager the window gets the focus only when asked to.
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key x

status=""
for _ in $(seq 1 200); do
  if ! kill -0 "$mirvo_pid" 2>/dev/null; then
    set +e; wait "$mirvo_pid"; status=$?; set -e
    mirvo_pid=""
    break
  fi
  sleep 0.05
done
[[ -n "$status" ]] || { echo "File > Exit did not end the program"; exit 1; }
[[ "$status" -eq 0 ]] || { echo "exit status $status"; cat "$work/mirvo.log"; exit 1; }
settings="$work/config/mirvo/tintforg.ini"
[[ -s "$settings" ]] || { echo "no settings file at $settings"; exit 1; }
grep -q '^\[Mirvo\]' "$settings" || { echo "settings file has no [Mirvo] section"; exit 1; }
echo "xcb smoke run: window shown, File > Exit ended it with status 0, settings saved"
