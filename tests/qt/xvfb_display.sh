# Sourced by the tests that run the real program under X: start_xvfb FOLDER [WxHxD] starts an Xvfb
# server that picks a free display number itself (so that parallel runs never meet on one
# display), sets xvfb_pid and exports DISPLAY. The caller kills xvfb_pid when done.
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
