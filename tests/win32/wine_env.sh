#!/usr/bin/env bash
# The Wine tests' surroundings. The setup makes one template Wine prefix and a stand-in
# browser that records what the shell asked it to open; each run then gets a folder of its
# own with a copy of the template and a virtual X display of its own, so that no two runs
# share a settings file, a registry, a clipboard or a keyboard, and they may run side by side.
#   wine_env.sh start STATE                 make the template (in STATE/template)
#   wine_env.sh run STATE DRIVER.exe MIRVO.exe SCENARIO
#                                           one run of the test driver in a fresh run folder
#   wine_env.sh open STATE NAME             make the run folder STATE/runs/NAME and print it
#   wine_env.sh exec RUN COMMAND...         run a command in a run folder's surroundings
#   wine_env.sh close RUN                   end every process of a run folder and remove it
#   wine_env.sh stop STATE                  remove the template and the prefixes of the runs
#                                           left (those that failed keep their logs)
set -uo pipefail

action=${1:?action}
folder=${2:?state or run folder}

# The settings of one prefix and display; $1 is a folder holding "prefix" and "display".
load_env() {
  export DISPLAY=":$(cat "$1/display")"
  export WINEPREFIX="$1/prefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export MIRVO_TEST_STATE="$1"
  export PATH="$(cat "$1/bin.path"):$PATH"
}

# Starts a virtual X display for the folder $1 and writes its number to $1/display.
# -displayfd picks a free display number and reports it once the server is ready.
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display.raw" \
    >"$1/xvfb.log" 2>&1 &
  echo $! >"$1/xvfb.pid"
  for _ in $(seq 200); do
    [[ -s "$1/display.raw" ]] && break
    sleep 0.1
  done
  [[ -s "$1/display.raw" ]] || { echo "Xvfb did not start"; cat "$1/xvfb.log"; return 1; }
  tr -dc '0-9' <"$1/display.raw" >"$1/display"
}

# Ends the wineserver and the display of the folder $1.
stop_folder() {
  if [[ -f "$1/display" && -d "$1/prefix" ]]; then
    (load_env "$1"; wineserver -k >/dev/null 2>&1 || true)
  fi
  if [[ -f "$1/xvfb.pid" ]]; then
    kill "$(cat "$1/xvfb.pid")" 2>/dev/null || true
    rm -f "$1/xvfb.pid"
  fi
}

# Copies the template prefix $1 to $2. The Windows programs and libraries, which make up
# nearly all of its 600 MB and which Wine only reads, are hard links to the template's; every
# other file is a copy of its own, because the wineserver writes a registry file that has
# more than one link in place, and so would write the template's. Where the file system
# takes no hard links, the copy is whole.
copy_prefix() {
  if ! cp -a --link "$1" "$2" 2>/dev/null; then
    rm -rf "$2"
    cp -a "$1" "$2"
    return
  fi
  find "$2" -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' -o -iname '*.sys' \
      -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.ax' -o -iname '*.tlb' \
      -o -iname '*.nls' -o -iname '*.vxd' -o -iname '*.ds' -o -iname '*.msstyles' -o -iname '*.com' \
      -o -iname '*.mod' \) \
    -exec sh -c 'for f; do cp -p "$f" "$f.copy" && mv -f "$f.copy" "$f" || exit 1; done' sh {} +
}

# Makes the run folder $1 from the template of the state folder $2.
open_run() {
  local run=$1 state=$2
  [[ -f "$state/template.ready" ]] || { echo "no Wine template in $state (the setup test failed?)"; return 1; }
  [[ -d "$run" ]] && { stop_folder "$run"; rm -rf "$run"; }
  mkdir -p "$run"
  cp "$state/bin.path" "$run/bin.path"
  copy_prefix "$state/template" "$run/prefix" || { echo "cannot copy the Wine prefix"; return 1; }
  start_display "$run" || return 1
}

case "$action" in
start)
  state=$folder
  for tool in wine wineboot wineserver Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (bash cmake/install-deps.sh)"; exit 1; }
  done
  if [[ -d "$state" ]]; then
    for run in "$state"/runs/* "$state/setup"; do [[ -d "$run" ]] && stop_folder "$run"; done
  fi
  rm -rf "$state"
  mkdir -p "$state/bin" "$state/setup"
  echo "$state/bin" >"$state/bin.path"

  # The stand-in browser: records its arguments and a copy of the page it was given, in the
  # run folder of the test that asked. The copy comes first: a scenario that sees the log
  # line reads the page at once.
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

  # The template is made in a folder of the setup's own, on a display of its own, and then
  # moved to where the runs copy it from.
  setup=$state/setup
  cp "$state/bin.path" "$setup/bin.path"
  start_display "$setup" || { stop_folder "$setup"; exit 1; }
  (
    load_env "$setup"
    wineboot -i >"$state/wineboot.log" 2>&1 || { echo "wineboot failed"; cat "$state/wineboot.log"; exit 1; }
    # There is no window manager: Wine draws the captions itself, close box included.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    # As on a desktop, web pages open with the browser (here through winebrowser).
    wine reg add 'HKCR\.html' /ve /d htmlfile /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$state/bin/standin-browser" /f >/dev/null 2>&1
    # A crash must fail the test, not wait for someone to close a dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # The registry is written out when the wineserver ends, before the prefix is copied.
    wineserver -w
  ) || { stop_folder "$setup"; exit 1; }
  stop_folder "$setup"
  mv "$setup/prefix" "$state/template"
  rm -rf "$setup"
  : >"$state/template.ready"
  echo "Wine template prefix ready in $state/template"
  ;;
run)
  state=$folder
  driver=${3:?driver}
  mirvo=${4:?mirvo.exe}
  scenario=${5:?scenario}
  for f in "$driver" $([[ "$mirvo" == *.exe ]] && echo "$mirvo"); do
    [[ -f "$f" ]] || { echo "missing $f: build the Windows program first (make windows)"; exit 1; }
  done
  run=$state/runs/$(basename "$driver" .exe)-$scenario
  open_run "$run" "$state" || { stop_folder "$run"; exit 1; }
  (
    load_env "$run"
    timeout 150 wine "$driver" "$mirvo" "$scenario"
  )
  status=$?
  stop_folder "$run"
  # A failed run's folder stays for a look at what it left (host.log, the prefix).
  [[ $status -eq 0 ]] && rm -rf "$run"
  exit $status
  ;;
open)
  state=$folder
  name=${3:?name}
  run=$state/runs/$name
  open_run "$run" "$state" >&2 || { stop_folder "$run"; exit 1; }
  echo "$run"
  ;;
exec)
  run=$folder
  [[ -f "$run/display" ]] || { echo "no Wine surroundings in $run"; exit 1; }
  load_env "$run"
  shift 2
  exec "$@"
  ;;
close)
  run=$folder
  stop_folder "$run"
  rm -rf "$run"
  ;;
stop)
  state=$folder
  for run in "$state"/runs/*; do [[ -d "$run" ]] && { stop_folder "$run"; rm -rf "$run/prefix"; }; done
  rm -rf "$state/template"
  rm -f "$state/template.ready"
  ;;
*)
  echo "unknown action $action"; exit 2 ;;
esac
