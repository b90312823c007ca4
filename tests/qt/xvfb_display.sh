# Sourced by the tests that run the real program under X: start_xvfb FOLDER [WxHxD] starts an Xvfb
# server that picks a free display number itself (so that parallel runs never meet on one
# display), sets xvfb_pid and exports DISPLAY. The caller kills xvfb_pid when done.
# start_x_run does the same in a new folder `work` that goes, with the server and the program
# started as mirvo_pid, when the script exits. wait_for_window and wait_for_exit follow the
# program on it.
start_xvfb() {
  local folder=$1 screen=${2:-800x600x24} number=""
  # -noreset: a test that starts the program twice must not meet the server while it resets
  # after the first one left.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    number=$(tr -dc '0-9' <"$folder/display" 2>/dev/null || true)
    if [[ -n "$number" && -e /tmp/.X11-unix/X$number ]]; then export DISPLAY=:$number; return 0; fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "Xvfb gave no display"
  cat "$folder/xvfb.log"
  return 1
}

# wait_for_window PID TITLE: prints the first visible window whose title matches TITLE (a
# regular expression), waiting up to 10 s while PID runs; prints nothing when none came.
wait_for_window() {
  local pid=$1 title=$2 window=""
  for _ in $(seq 1 200); do
    window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "$window"
}

# wait_for_exit PID: waits up to 10 s for PID to end and sets exit_status to its status
# ("" when it was still running).
wait_for_exit() {
  local pid=$1
  exit_status=""
  for _ in $(seq 1 200); do
    if ! kill -0 "$pid" 2>/dev/null; then
      set +e; wait "$pid"; exit_status=$?; set -e
      return 0
    fi
    sleep 0.05
  done
}

start_x_run() {
  work=$(mktemp -d)
  xvfb_pid=""
  mirvo_pid=""
  trap stop_x_run EXIT
  start_xvfb "$work"
}

stop_x_run() {
  [[ -n "$mirvo_pid" ]] && kill -KILL "$mirvo_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
