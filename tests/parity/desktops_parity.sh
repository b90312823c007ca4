#!/usr/bin/env bash
# Starts the Windows program under Wine and the Linux program on displays of their own from
# the same settings file, runs the actions of sequence.txt on both, and compares what they
# left: the grid, strip and swatch pixels exactly, the clipboard text and the saved settings
# files byte for byte.
#   desktops_parity.sh WINE_ENV.sh WINE_STATE DRIVER.exe MIRVO.exe MIRVO_QT
# (WINE_STATE is the Wine tests' state folder, from which this test takes a run folder of
# its own: a copy of the template prefix on a display of its own.)
# What stays apart on purpose: the controls (buttons, boxes, scroll bars, menu bar and
# caption) are each desktop's own, so only the palette view's pixels are compared; and keys
# that only the Linux program saves would be left out of the settings comparison (today
# there are none; name them in qt_only_keys).
set -uo pipefail
wine_env=${1:?wine_env.sh}
wine_state=${2:?Wine state folder}
driver=${3:?mirvo-wine-driver.exe}
mirvo_exe=${4:?mirvo.exe}
mirvo_qt=${5:?mirvo}
here=$(cd "$(dirname "$0")" && pwd)
qt_only_keys=()

work=$(mktemp -d)
xvfb_pid=""
qt_pid=""
wine_pid=""
wine_run=""
cleanup() {
  [[ -n "$qt_pid" ]] && kill "$qt_pid" 2>/dev/null
  [[ -n "$wine_run" ]] && bash "$wine_env" close "$wine_run"
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# ---- The settings file both start from -----------------------------------------------------
# Unequal channels at every entry, so that a swapped channel or a shifted entry shows.
{
  printf '[Mirvo]\r\nSmooth=1\r\nBackDrop=40 90 160\r\n'
  for i in $(seq 0 255); do
    printf 'PColor%03d=%d %d %d\r\n' "$i" "$i" $(((255 - i) / 2 + 60)) $(((i * 7 + 13) % 256))
  done
} >"$work/start.ini"

# ---- The Linux program on a display of its own --------------------------------------------
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
qt_display=""
for _ in $(seq 1 100); do
  number=$(tr -dc '0-9' <"$work/display" 2>/dev/null)
  if [[ -n "$number" && -e /tmp/.X11-unix/X$number ]]; then qt_display=:$number; break; fi
  sleep 0.05
done
[[ -n "$qt_display" ]] || { echo "Xvfb gave no display"; cat "$work/xvfb.log"; exit 1; }
mkdir -p "$work/qt/config/mirvo" "$work/qt/tmp"
cp "$work/start.ini" "$work/qt/config/mirvo/tintforg.ini"

wine_run=$(bash "$wine_env" open "$wine_state" desktops_parity) || { echo "no Wine run folder"; exit 1; }
wine_display=":$(cat "$wine_run/display")"
wine_ini="$wine_run/prefix/drive_c/windows/tintforg.ini"
cp "$work/start.ini" "$wine_ini"

# Waits for the program's window on a display and prints its X id.
find_window() {
  local display=$1 window=""
  for _ in $(seq 1 300); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --name '^Tintforge$' 2>/dev/null | head -n 1)
    [[ -n "$window" ]] && { echo "$window"; return 0; }
    sleep 0.05
  done
  return 1
}

# run_sequence NAME DISPLAY WINDOW CLIENT_X CLIENT_Y: the actions of sequence.txt.
run_sequence() {
  local name=$1 display=$2 window=$3 dx=$4 dy=$5 action rest
  export DISPLAY=$display
  while IFS= read -r line; do
    line=${line%%  #*}
    [[ -z "$line" || "$line" == \#* ]] && continue
    action=${line%% *}
    rest=${line#"$action"}
    rest=${rest# }
    # Without a window manager the window gets the keyboard only when asked to.
    xdotool windowfocus --sync "$window" 2>/dev/null
    case "$action" in
    click)
      read -r x y <<<"$rest"
      xdotool mousemove --window "$window" $((x + dx)) $((y + dy)) sleep 0.2 click 1 ;;
    type) xdotool type --delay 80 "$rest" ;;
    key) xdotool key --delay 100 $rest ;;
    clipboard) sleep 0.5; xclip -o -selection clipboard >"$work/$name.clipboard" 2>/dev/null ;;
    capture)
      sleep 0.5
      import -window "$window" -crop "522x261+$dx+$dy" +repage "$work/$name.ppm" ;;
    *) fail "unknown action in sequence.txt: $line" ;;
    esac
    sleep 0.3
  done <"$here/sequence.txt"
}

# Prints the height of a window once it has held for half a second: a window can be shown
# before it takes its final size, and later so on a busy machine.
settled_height() {
  local display=$1 window=$2 height last="" same=0
  for _ in $(seq 1 100); do
    height=$(DISPLAY=$display xdotool getwindowgeometry "$window" 2>/dev/null |
      sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
    if [[ -n "$height" && "$height" == "$last" ]]; then
      same=$((same + 1))
      ((same >= 5)) && break
    else
      last=$height
      same=0
    fi
    sleep 0.1
  done
  echo "$last"
}

# Waits up to ten seconds for a process to end.
wait_end() {
  for _ in $(seq 1 200); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.05
  done
  return 1
}

# The Linux program in the tests' pinned fonts, when given; Wine keeps the machine's.
XDG_CONFIG_HOME="$work/qt/config" TMPDIR="$work/qt/tmp" QT_QPA_PLATFORM=xcb DISPLAY=$qt_display \
  env ${MIRVO_QT_FONTCONFIG:+FONTCONFIG_FILE="$MIRVO_QT_FONTCONFIG"} "$mirvo_qt" >"$work/qt.log" 2>&1 &
qt_pid=$!
qt_window=$(find_window "$qt_display") || { echo "no window of the Linux program"; cat "$work/qt.log"; exit 1; }

bash "$wine_env" exec "$wine_run" wine "$mirvo_exe" >"$work/wine.log" 2>&1 &
wine_pid=$!
wine_window=$(find_window "$wine_display") || { echo "no window of the Windows program"; cat "$work/wine.log"; exit 1; }
read -r wine_dx wine_dy < <(bash "$wine_env" exec "$wine_run" wine "$driver" --client-origin | tr -d '\r')

# The client area is 522 x 261 between the menu bar and the status line. Once the window has
# taken its final size, its top is the first row whose left edge shows the client area's light
# grey, which neither bar has.
qt_height=$(settled_height "$qt_display" "$qt_window")
[[ -n "$qt_height" ]] || { echo "the Linux program's window did not settle"; exit 1; }
DISPLAY=$qt_display import -window "$qt_window" "$work/qt-window.ppm"
qt_top=$(convert "$work/qt-window.ppm" -crop 1x400+0+0 +repage txt:- |
  sed -n 's/^0,\([0-9]*\): .*#C0C0C0.*/\1/p' | head -n 1)
[[ -n "$qt_top" ]] || { echo "no client area in the Linux program's window"; exit 1; }
run_sequence qt "$qt_display" "$qt_window" 0 "$qt_top"
wait_end "$qt_pid" || fail "the Linux program did not end at File > Exit"
qt_pid=""
run_sequence wine "$wine_display" "$wine_window" "$wine_dx" "$wine_dy"
wait_end "$wine_pid" || fail "the Windows program did not end at File > Exit"
wine_pid=""
cp "$wine_ini" "$work/wine.ini" 2>/dev/null || fail "the Windows program saved no settings"
cp "$work/qt/config/mirvo/tintforg.ini" "$work/qt.ini" 2>/dev/null || fail "the Linux program saved no settings"

# ---- The comparisons ------------------------------------------------------------------------
# Each region as WIDTHxHEIGHT+LEFT+TOP of the client area.
declare -A regions=([grid]=512x128+8+4 [strip]=514x5+7+134 [swatch]=15x15+417+143)
for region in grid strip swatch; do
  for side in qt wine; do
    convert "$work/$side.ppm" -crop "${regions[$region]}" +repage "$work/$side-$region.ppm" ||
      fail "no picture of the $region from the $side program"
  done
  differing=$(compare -metric AE "$work/qt-$region.ppm" "$work/wine-$region.ppm" null: 2>&1)
  [[ "$differing" == "0" ]] || fail "$region: $differing pixels differ"
done

# The text went through whole on both, as one coloured element for each of its units (a, é,
# the thumb with its skin tone, the flag and b: whole graphemes), and as the same bytes.
elements=$(grep -o '</font>' "$work/qt.clipboard" | wc -l)
[[ "$elements" -eq 5 ]] || fail "the Linux program's clipboard holds $elements elements: $(cat "$work/qt.clipboard")"
for unit in a é 👍🏽 🇫🇷 b; do
  grep -qF ">$unit</font>" "$work/qt.clipboard" || fail "the clipboard has no element of $unit alone"
done
cmp -s "$work/qt.clipboard" "$work/wine.clipboard" ||
  fail "clipboards differ:"$'\n'"  Linux:   $(cat "$work/qt.clipboard")"$'\n'"  Windows: $(cat "$work/wine.clipboard")"

drop_qt_only() {
  local file=$1
  for key in "${qt_only_keys[@]}"; do sed -i "/^$key=/d" "$file"; done
}
drop_qt_only "$work/qt.ini"
grep -q $'^LastHTML=aé👍🏽🇫🇷b\r$' "$work/qt.ini" || fail "the Linux program saved another text: $(grep LastHTML "$work/qt.ini")"
cmp -s "$work/start.ini" "$work/qt.ini" && fail "Spread and Rnd changed nothing in the saved palette"
if ! cmp -s "$work/qt.ini" "$work/wine.ini"; then
  fail "the settings files differ:"
  diff <(tr -d '\r' <"$work/qt.ini") <(tr -d '\r' <"$work/wine.ini") | head -20
fi

if [[ $failures -eq 0 ]]; then
  echo "parity: pixels of grid, strip and swatch, clipboard and settings file agree"
  exit 0
fi
echo "parity: $failures failure(s)"
exit 1
