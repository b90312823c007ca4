#!/usr/bin/env bash
# mirvo's command line as a process: --help and --version answer without a display, a full
# disk makes them fail, and what Qt does not take must be at most one file name.
set -uo pipefail
mirvo=$1
version=$2
failures=0
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# name | arguments | exit code | what stdout starts with | what stderr holds
cases=(
  "help|--help|0|Usage: mirvo [OPTION]... [FILE]|"
  "short help|-h|0|Usage: mirvo|"
  "version|--version|0|mirvo $version|"
  "short version|-V|0|mirvo $version|"
  "help before Qt options|-platform offscreen --help|0|Usage: mirvo|"
  "unknown option|--frobnicate|2||unknown option --frobnicate"
  "two files|a.tfp b.tfp|2||at most one palette file"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name arguments code stdout stderr <<<"$row"
  # No display: the answers must come before Qt looks for one; the errors use offscreen.
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$mirvo" $arguments >"$out" 2>"$err"
  got=$?
  if [[ $got -ne $code ]]; then echo "FAIL $name: exit $got, expected $code"; failures=$((failures + 1)); fi
  if [[ -n $stdout && "$(head -c ${#stdout} "$out")" != "$stdout" ]]; then
    echo "FAIL $name: stdout [$(cat "$out")]"; failures=$((failures + 1))
  fi
  if [[ -n $stderr ]] && ! grep -qF -- "$stderr" "$err"; then
    echo "FAIL $name: stderr [$(cat "$err")]"; failures=$((failures + 1))
  fi
  if [[ $code -eq 0 && -s $err ]]; then echo "FAIL $name: stderr [$(cat "$err")]"; failures=$((failures + 1)); fi
done

for arguments in --help --version; do
  if "$mirvo" $arguments >/dev/full 2>/dev/null; then
    echo "FAIL $arguments to a full disk exited 0"; failures=$((failures + 1))
  fi
done
[[ $failures -eq 0 ]] && echo "all command line cases pass"
exit $((failures > 0))
