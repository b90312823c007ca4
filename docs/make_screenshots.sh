#!/usr/bin/env bash
# Remakes the Linux screenshots in docs/: the window at the default font, at a 16 pt font
# given by a style sheet, and in qt6ct's "darker" colour scheme, each on its own Xvfb display
# with a rainbow palette given on the command line.
# Usage: docs/make_screenshots.sh path/to/mirvo
set -euo pipefail
program=$(realpath "$1")
docs=$(cd "$(dirname "$0")" && pwd)
source "$docs/../tests/qt/xvfb_display.sh"

# shoot NAME OPTIONS [VARIABLE=VALUE]...: OPTIONS are mirvo's, blank-separated.
shoot() {
  local name=$1 options=$2; shift 2
  local work; work=$(mktemp -d)
  local xvfb_pid="" mirvo_pid=""
  start_xvfb "$work" 1600x1200x24
  mkdir -p "$work/config/mirvo" "$work/config/qt6ct"
  printf '[Mirvo]\nLastHTML=Hello, <b>gradient</b> &amp; world\n' >"$work/config/mirvo/tintforg.ini"
  printf '[Appearance]\ncustom_palette=true\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\nstyle=Fusion\n' \
    >"$work/config/qt6ct/qt6ct.conf"
  printf '* { font-size: 16pt; }\n' >"$work/big.qss"
  # A rainbow: the hue turns once around the palette.
  python3 - "$work/rainbow.tfp" <<'PY'
import colorsys, sys
data = bytearray()
for i in range(256):
    r, g, b = colorsys.hsv_to_rgb(i / 256, 0.85, 1.0)
    data += bytes([int(r * 255), int(g * 255), int(b * 255)])
open(sys.argv[1], "wb").write(data)
PY
  (cd "$work" && env XDG_CONFIG_HOME="$work/config" TMPDIR="$work" QT_QPA_PLATFORM=xcb "$@" \
     "$program" $options "$work/rainbow.tfp" >"$work/mirvo.log" 2>&1) &
  mirvo_pid=$!
  local window=""
  for _ in $(seq 1 200); do
    window=$(xdotool search --onlyvisible --name '^Tintforge$' 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && break
    sleep 0.05
  done
  [[ -n "$window" ]] || { echo "no window for $name"; cat "$work/mirvo.log"; exit 1; }
  sleep 0.5
  import -window "$window" "$docs/$name"
  kill "$mirvo_pid" "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
  echo "made docs/$name"
}

shoot linux.png ""
shoot linux-large-font.png "-stylesheet big.qss"
shoot linux-dark.png "" QT_QPA_PLATFORMTHEME=qt6ct
