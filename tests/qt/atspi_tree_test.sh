#!/usr/bin/env bash
# The real program as a screen reader meets it: on its own Xvfb display and D-Bus session,
# with the AT-SPI bus, started with a palette file, its accessibility tree read by
# atspi_tree.py.
# Usage: atspi_tree_test.sh path/to/mirvo path/to/python3 (the one that has pyatspi)
set -euo pipefail
program=$1
python=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$here/xvfb_display.sh"
start_xvfb "$work"

# A palette whose entry 17 is #ff8800 and every other entry differs.
python3 - "$work/fixture.tfp" <<'PY'
import sys
data = bytearray()
for i in range(256):
    data += bytes([i, 255 - i, (i * 37) & 255])
data[17 * 3:17 * 3 + 3] = bytes([0xff, 0x88, 0x00])
open(sys.argv[1], "wb").write(data)
PY

mkdir -p "$work/config" "$work/tmp"
export XDG_CONFIG_HOME=$work/config TMPDIR=$work/tmp
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
export ASAN_OPTIONS=detect_leaks=0
dbus-run-session -- bash -c '
  set -e
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$0/bus.log" 2>&1 &
  launcher=$!
  "$1" "$0/fixture.tfp" >"$0/mirvo.log" 2>&1 &
  mirvo=$!
  status=0
  "$3" "$2" || status=$?
  kill $mirvo $launcher 2>/dev/null || true
  [ $status -eq 0 ] || { echo "--- mirvo:"; cat "$0/mirvo.log"; }
  exit $status
' "$work" "$program" "$here/atspi_tree.py" "$python"
