#!/usr/bin/env bash
# The Wine tests' shared surroundings: one virtual X display and one Wine prefix in a state
# folder, a stand-in browser that records what the shell asked it to open, and the runs of
# the test driver in them.
#   wine_env.sh start STATE          set up (display, prefix, stand-in browser)
#   wine_env.sh run STATE DRIVER.exe MIRVO.exe SCENARIO
#   wine_env.sh exec STATE COMMAND...  run a command in the surroundings, leaving the rest running
#   wine_env.sh stop STATE           end every process started here and remove the prefix
set -uo pipefail

action=${1:?action}
state=${2:?state folder}

load_env() {
  export DISPLAY=":$(cat "$state/display")"
  export WINEPREFIX="$state/prefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export MIRVO_TEST_STATE="$state"
  export PATH="$state/bin:$PATH"
}

stop_all() {
  if [[ -f "$state/display" && -d "$state/prefix" ]]; then
    (load_env; wineserver -k >/dev/null 2>&1 || true)
  fi
  if [[ -f "$state/xvfb.pid" ]]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid"
  fi
}

case "$action" in
start)
  for tool in wine wineboot wineserver Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (bash cmake/install-deps.sh)"; exit 1; }
  done
  stop_all
  rm -rf "$state"
  mkdir -p "$state/bin"
  # -displayfd picks a free display number and reports it once the server is ready.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/display.raw" \
    >"$state/xvfb.log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 100); do
    [[ -s "$state/display.raw" ]] && break
    sleep 0.1
  done
  [[ -s "$state/display.raw" ]] || { echo "Xvfb did not start"; cat "$state/xvfb.log"; stop_all; exit 1; }
  tr -dc '0-9' <"$state/display.raw" >"$state/display"

  # The stand-in browser: records its arguments and a copy of the page it was given. The
  # copy comes first: a scenario that sees the log line reads the page at once.
  cat >"$state/bin/standin-browser" <<'BROWSER'
#!/bin/sh
for arg in "$@"; do
  file=${arg#file://}
  [ -f "$file" ] && cp "$file" "$MIRVO_TEST_STATE/browser-page.html"
done
for arg in "$@"; do printf '%s\n' "$arg"; done >>"$MIRVO_TEST_STATE/browser.log"
exit 0
BROWSER
  chmod +x "$state/bin/standin-browser"
  ln -sf standin-browser "$state/bin/xdg-open"

  load_env
  wineboot -i >"$state/wineboot.log" 2>&1 || { echo "wineboot failed"; cat "$state/wineboot.log"; stop_all; exit 1; }
  # There is no window manager: Wine draws the captions itself, close box included.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  # As on a desktop, web pages open with the browser (here through winebrowser).
  wine reg add 'HKCR\.html' /ve /d htmlfile /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$state/bin/standin-browser" /f >/dev/null 2>&1
  # A crash must fail the test, not wait for someone to close a dialog.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
  echo "Wine prefix ready on display $DISPLAY"
  ;;
run)
  driver=${3:?driver}
  mirvo=${4:?mirvo.exe}
  scenario=${5:?scenario}
  for f in "$driver" $([[ "$mirvo" == *.exe ]] && echo "$mirvo"); do
    [[ -f "$f" ]] || { echo "missing $f: build the Windows program first (make windows)"; exit 1; }
  done
  [[ -f "$state/display" ]] || { echo "no Wine surroundings in $state (the setup test failed?)"; exit 1; }
  load_env
  # A program left over from an earlier run would share the display and take the keys.
  wineserver -k >/dev/null 2>&1 || true
  rm -f "$state/browser.log" "$state/browser-page.html"
  timeout 150 wine "$driver" "$mirvo" "$scenario"
  status=$?
  # Whatever the driver left running goes before the next test.
  wineserver -k >/dev/null 2>&1 || true
  exit $status
  ;;
exec)
  [[ -f "$state/display" ]] || { echo "no Wine surroundings in $state (the setup test failed?)"; exit 1; }
  load_env
  shift 2
  exec "$@"
  ;;
stop)
  stop_all
  rm -rf "$state/prefix"
  ;;
*)
  echo "unknown action $action"; exit 2 ;;
esac
