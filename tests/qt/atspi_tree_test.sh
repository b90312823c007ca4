#!/usr/bin/env bash
# The real program as a screen reader meets it: on its own Xvfb display and D-Bus session,
# with the AT-SPI bus, started with a palette file, its accessibility tree read by
# atspi_tree.py; once as it starts, once with `-stylesheet big.qss` (16 pt), where the
# controls must have grown with the font.
# Usage: atspi_tree_test.sh path/to/mirvo path/to/python3 (the one that has pyatspi)
set -euo pipefail
program=$(realpath "$1")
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
printf '* { font-size: 16pt; }\n' >"$work/big.qss"
# run SCALE [OPTION]...: the least factor the controls must have grown by, and mirvo's options.
run() {
  local scale=$1; shift
  dbus-run-session -- bash -c '
    set -e
    work=$1 program=$2 script=$3 python=$4 scale=$5; shift 5
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
    launcher=$!
    "$program" "$@" "$work/fixture.tfp" >"$work/mirvo.log" 2>&1 &
    mirvo=$!
    status=0
    "$python" "$script" "$scale" || status=$?
    kill $mirvo $launcher 2>/dev/null || true
    [ $status -eq 0 ] || { echo "--- mirvo:"; cat "$work/mirvo.log"; }
    exit $status
  ' run "$work" "$program" "$here/atspi_tree.py" "$python" "$scale" "$@"
}
status=0
run 1 || status=1
(cd "$work" && run 1.5 -stylesheet big.qss) || status=1
exit $status
