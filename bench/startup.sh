#!/bin/bash
# The start-up cost of each build of mirvo-cli: a run over one character, which is nearly all
# loading, relocating and starting the program. The package's build is linked to the shared
# libraries; make cli-static makes the static one.
#
#   bench/startup.sh [dynamic mirvo-cli] [static mirvo-cli]
#   RUNS=2000 bench/startup.sh
#
# Uses hyperfine when it is there (from Debian), else /usr/bin/time over RUNS runs each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dynamic=${1:-$here/../build/bin/mirvo-cli}
static=${2:-$here/../build/cli-static/bin/mirvo-cli}
runs=${RUNS:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Both stripped, as the package and an install ship them.
strip -o "$work/mirvo-cli-dynamic" "$dynamic"
strip -o "$work/mirvo-cli-static" "$static"
for build in dynamic static; do
    printf '%-8s %8d bytes  %s\n' "$build" "$(stat -c %s "$work/mirvo-cli-$build")" \
        "$(file -b "$work/mirvo-cli-$build" | cut -d, -f4)"
done

if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 50 --runs "$runs" --style basic \
        "$work/mirvo-cli-dynamic A" "$work/mirvo-cli-static A"
else
    for build in dynamic static; do
        /usr/bin/time -f "%e" -o "$work/seconds" bash -c \
            "for _ in \$(seq $runs); do '$work/mirvo-cli-$build' A >/dev/null; done"
        awk -v b="$build" -v n="$runs" '{ printf "%-8s %.3f ms a run (%d runs, with the loop'\''s fork)\n", b, $1 * 1000 / n, n }' "$work/seconds"
    done
fi
