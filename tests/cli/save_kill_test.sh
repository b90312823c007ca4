#!/usr/bin/env bash
# Kills mirvo-cli at each system call of a palette save, with strace's fault injection, and
# checks that the palette file is then either the old one or the new one, never torn. The
# temporary files that the kills leave are swept by the next save once they are stale.
# Usage: save_kill_test.sh MIRVO-CLI. Exit 77 (skipped) without strace or ptrace.
set -u
cli=$1

if ! command -v strace >/dev/null; then
  echo "skipped: strace is not installed"
  exit 77
fi
if ! strace -qq -o /dev/null true 2>/dev/null; then
  echo "skipped: strace cannot trace here (ptrace is not permitted)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/mirvo-kill-XXXXXX")
trap 'rm -rf "$work"' EXIT
target=$work/palette.tfp
# Two palettes that differ in every byte, so that any mix of them shows.
head -c 768 /dev/zero | tr '\0' 'o' >"$work/old.tfp"
head -c 768 /dev/zero | tr '\0' 'n' >"$work/new.tfp"
save=("$cli" --palette "$work/new.tfp" --save-palette "$target" --print-palette)

cp "$work/old.tfp" "$target"
strace -f -qq -o "$work/trace" "${save[@]}" >/dev/null || { echo "the save itself failed"; exit 1; }
cmp -s "$target" "$work/new.tfp" || { echo "the save wrote something else"; exit 1; }

# The system calls in order, by name, and for each its number among the calls of its name.
mapfile -t calls < <(sed -nE 's/^([0-9]+ +)?([a-z0-9_]+)\(.*/\2/p' "$work/trace")
declare -A seen
failures=0 old=0 new=0
for name in "${calls[@]}"; do
  seen[$name]=$(( ${seen[$name]:-0} + 1 ))
  n=${seen[$name]}
  cp "$work/old.tfp" "$target"
  # In a subshell, so that the shell's note of each killed job goes nowhere.
  (strace -f -qq -o /dev/null -e trace="$name" -e inject="$name:signal=KILL:when=$n" \
    "${save[@]}") >/dev/null 2>&1
  if cmp -s "$target" "$work/old.tfp"; then
    old=$((old + 1))
  elif cmp -s "$target" "$work/new.tfp"; then
    new=$((new + 1))
  else
    echo "torn palette after a kill at $name #$n: $(stat -c %s "$target") bytes"
    failures=$((failures + 1))
  fi
done
echo "${#calls[@]} kills, one at each system call of the save: $old left the old file, $new the new"
[[ $failures -eq 0 ]] || exit 1
[[ $new -gt 0 && $old -gt 0 ]] || { echo "the kills never fell before and after the rename"; exit 1; }

# What the kills left behind goes with the next save, once it is older than a minute.
left=$(find "$work" -maxdepth 1 -name '.mirvo-*.tmp' | wc -l)
find "$work" -maxdepth 1 -name '.mirvo-*.tmp' -exec touch -d '2 minutes ago' {} +
"${save[@]}" >/dev/null || exit 1
remaining=$(find "$work" -maxdepth 1 -name '.mirvo-*.tmp' | wc -l)
echo "$left temporary files left by the kills, $remaining after the next save"
[[ $remaining -eq 0 ]] || exit 1
