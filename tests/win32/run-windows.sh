#!/usr/bin/env bash
# Starts the Windows program under Wine in a prefix of its own, so that its settings file and
# registry stay apart from any other Wine programs. Without a display it starts a virtual one.
#   run-windows.sh PATH/TO/mirvo.exe
set -euo pipefail

exe=${1:?usage: run-windows.sh PATH/TO/mirvo.exe}
[[ -f "$exe" ]] || { echo "no $exe: build it with make windows"; exit 1; }
command -v wine >/dev/null || { echo "wine is not installed (bash cmake/install-deps.sh)"; exit 1; }

export WINEPREFIX=${MIRVO_WINEPREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/mirvo/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"

xvfb_pid=
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

if [[ -z "${DISPLAY:-}" ]]; then
  if ! command -v Xvfb >/dev/null; then
    echo "No DISPLAY is set and Xvfb is not installed. Run it on a desktop, or install xvfb."
    exit 1
  fi
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s "$displayfile" ]] && break; sleep 0.1; done
  export DISPLAY=":$(tr -dc '0-9' <"$displayfile")"
  rm -f "$displayfile"
  echo "No DISPLAY was set: running on the virtual display $DISPLAY (nothing is shown)."
  echo "Take a look with:  DISPLAY=$DISPLAY import -window root shot.png"
fi

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "Preparing the Wine prefix $WINEPREFIX (once) ..."
  wineboot -i >/dev/null 2>&1
fi
wine "$exe"
