#!/usr/bin/env bash
# mirvo's command line as a process: --help, --version and a mistake are answered without a
# display, a full disk makes the answers fail, and what Qt does not take must be at most one
# file name.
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
  "version names the licence|-V|0||"
  "unknown option|--frobnicate|2||unknown option --frobnicate"
  "usage after a mistake|--frobnicate|2||Usage: mirvo [OPTION]... [FILE]"
  "unknown after Qt's options|-platform offscreen --style=fusion -reverse -x|2||unknown option -x"
  "Qt option without its value|--platform|2||a value must follow --platform"
  "two files|a.tfp b.tfp|2||at most one palette file"
  "two files around Qt's options|a.tfp -stylesheet big.qss b.tfp|2||at most one palette file"
  "a file after the end of options|-- -a.tfp -b.tfp|2||at most one palette file"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name arguments code stdout stderr <<<"$row"
  # No display: the answers and the mistakes must come before Qt looks for one, which
  # would abort the program.
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$mirvo" $arguments >"$out" 2>"$err"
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

if ! env -u DISPLAY -u WAYLAND_DISPLAY "$mirvo" --version | grep -qx 'MIT licence: free software, without warranty'; then
  echo "FAIL --version names no licence"; failures=$((failures + 1))
fi

for arguments in --help --version; do
  if "$mirvo" $arguments >/dev/full 2>/dev/null; then
    echo "FAIL $arguments to a full disk exited 0"; failures=$((failures + 1))
  fi
done
[[ $failures -eq 0 ]] && echo "all command line cases pass"
exit $((failures > 0))
