#!/bin/bash
# Whole-process figures of mirvo-cli: the median wall time of RUNS runs and the peak memory,
# for mixed texts of SIZES megabytes, on one thread and on all, to /dev/null, a file and a
# pipe, each next to its floor (cat of the same output bytes to the same place).
#
#   bench/whole_process.sh [path/to/mirvo-cli]
#   RUNS=5 SIZES="10 100" OTHER='some-command --its-options' bench/whole_process.sh
#
# OTHER, if set, is timed on the same input to /dev/null, in the same run, for comparison.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/bin/mirvo-cli}
runs=${RUNS:-5}
sizes=${SIZES:-10 100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# time_of LABEL BYTES COMMAND...: prints the label, the median seconds, the output rate and
# the largest peak memory of the runs.
time_of() {
    local label=$1 bytes=$2; shift 2
    : > "$work/times"; : > "$work/peaks"
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        /usr/bin/time -f "%M" -o "$work/one" bash -c "$*"
        end=$(date +%s%N)
        echo "$(( (end - start) / 1000 ))e-6" >> "$work/times"; cat "$work/one" >> "$work/peaks"
    done
    local s peak
    s=$(median < "$work/times")
    peak=$(sort -g "$work/peaks" | tail -1)
    awk -v l="$label" -v s="$s" -v b="$bytes" -v p="$peak" 'BEGIN {
        rate = s > 0 ? b / s / 1e9 : 0
        printf "%-34s %8.3f s %8.2f GB/s %9.1f MB peak\n", l, s, rate, p / 1024 }'
}

all=$(nproc)
for mb in $sizes; do
    input="$work/mixed-$mb.txt"
    python3 "$here/mixed_text.py" $((mb * 1000000)) > "$input"
    "$cli" < "$input" > "$work/out.html"
    out=$(stat -c %s "$work/out.html")
    echo "== $mb MB of mixed text, $((out / 1000000)) MB of output, median of $runs runs"
    time_of "floor /dev/null" "$out" "cat '$work/out.html' > /dev/null"
    time_of "floor file" "$out" "cat '$work/out.html' > '$work/file.html'"
    time_of "floor pipe" "$out" "cat '$work/out.html' | cat > /dev/null"
    for threads in 1 "$all"; do
        time_of "mirvo-cli $threads thr /dev/null" "$out" "'$cli' --threads $threads < '$input' > /dev/null"
        time_of "mirvo-cli $threads thr file" "$out" "'$cli' --threads $threads < '$input' > '$work/file.html'"
        time_of "mirvo-cli $threads thr pipe" "$out" "'$cli' --threads $threads < '$input' | cat > /dev/null"
    done
    if [ -n "${OTHER:-}" ]; then
        time_of "other /dev/null" "$out" "$OTHER < '$input' > /dev/null"
    fi
    rm -f "$input" "$work/out.html" "$work/file.html"
done
