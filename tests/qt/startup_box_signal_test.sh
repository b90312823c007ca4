#!/usr/bin/env bash
# Sends an ending signal to the real program while each start-up box is showing, on its own
# Xvfb display: a palette that does not parse, a palette that is missing (both boxes owned by
# the main window) and a settings file too large to read (a box before any window). The box
# goes and the program ends with status 0: it saves once when it had a window, and leaves the
# settings file untouched when it had none.
# Usage: startup_box_signal_test.sh path/to/mirvo
set -euo pipefail
program=$1
source "$(dirname "$0")/xvfb_display.sh"
start_x_run

printf 'GIMP Palette\n1 2 3\n4 5\n' >"$work/bad.gpl"
# Just over the 16 MiB that a settings file may hold.
huge="$work/huge.ini"
{ printf '[Mirvo]\r\nWindow=12\r\n'; head -c $((16 * 1024 * 1024)) /dev/zero | tr '\0' ' '; } >"$huge"

# case: name | signal | palette argument ("" for none) | settings file | box title | saves
cases=(
  "bad palette|TERM|$work/bad.gpl|small|Load Palette|yes"
  "bad palette|INT|$work/bad.gpl|small|Load Palette|yes"
  "bad palette|HUP|$work/bad.gpl|small|Load Palette|yes"
  "missing palette|TERM|$work/missing.tfp|small|Load Palette|yes"
  "settings too large|TERM||huge|Settings|no"
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name signal palette settings title saves <<<"$entry"
  config="$work/config-$RANDOM"
  mkdir -p "$config/mirvo" "$work/tmp" "$work/run"
  chmod 700 "$work/run"
  ini="$config/mirvo/tintforg.ini"
  if [[ $settings == huge ]]; then cp "$huge" "$ini"; else printf '[Mirvo]\r\nWindow=77\r\n' >"$ini"; fi
  before=$(md5sum <"$ini")
  args=()
  [[ -n "$palette" ]] && args=("$palette")
  XDG_CONFIG_HOME="$config" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb "$program" "${args[@]}" \
    >"$work/mirvo.log" 2>&1 &
  mirvo_pid=$!

  box=$(wait_for_window "$mirvo_pid" "$title")
  if [[ -z "$box" ]]; then
    echo "FAIL $name: no '$title' box appeared"; cat "$work/mirvo.log"; failures=$((failures + 1))
    kill -KILL "$mirvo_pid" 2>/dev/null || true; wait "$mirvo_pid" 2>/dev/null || true; mirvo_pid=""
    continue
  fi
  kill -"$signal" "$mirvo_pid"
  wait_for_exit "$mirvo_pid"
  status=$exit_status
  [[ -n "$status" ]] && mirvo_pid=""
  if [[ -z "$status" ]]; then
    echo "FAIL $name, SIG$signal: still running 10 s after the signal"; failures=$((failures + 1))
    kill -KILL "$mirvo_pid" 2>/dev/null || true; wait "$mirvo_pid" 2>/dev/null || true; mirvo_pid=""
    continue
  fi
  if [[ "$status" -ne 0 ]]; then
    echo "FAIL $name, SIG$signal: exit status $status"; cat "$work/mirvo.log"; failures=$((failures + 1))
    continue
  fi
  if [[ $saves == yes ]]; then
    # Saved once, in full: the keys that only a save writes are there.
    grep -aq '^PColor255=' "$ini" && grep -aq '^Window=77' "$ini" ||
      { echo "FAIL $name, SIG$signal: the settings were not saved"; failures=$((failures + 1)); continue; }
  elif [[ "$(md5sum <"$ini")" != "$before" ]]; then
    echo "FAIL $name, SIG$signal: the settings file was changed"; failures=$((failures + 1)); continue
  fi
  echo "ok $name, SIG$signal: the box went, exit 0, settings $([[ $saves == yes ]] && echo saved || echo untouched)"
done
exit $((failures > 0))
