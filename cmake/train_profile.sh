#!/usr/bin/env bash
# Runs a mirvo-cli built with MIRVO_PROFILE=generate over mixed text in every format, so that
# its profile record (in RECORD) holds what the shipped builds are optimised for: the common
# case, one text coloured with the default options. The record is made anew each time.
# Usage: train_profile.sh MIRVO_CLI RECORD
set -euo pipefail
cli=$1
record=$2
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -rf "$record"
mkdir -p "$record"

# Prose with tags, entities, accented Latin, Greek, CJK and emoji, then a stretch dense with
# clusters: marks, skin tones, flags and joined emoji.
python3 "$here/bench/mixed_text.py" 3000000 > "$work/text"
unit=$'Caf\u00e9 e\u0301t\u00e9 \U0001F44D\U0001F3FD \U0001F1E9\U0001F1EA \U0001F468\u200d\U0001F469\u200d\U0001F467 <b>bold</b> &amp; [i]x[/i] '
for _ in $(seq 12000); do printf '%s' "$unit"; done >> "$work/text"

# The default format, font, weighs most; the others and merging, which take paths of their
# own, have a share each.
{ head -c 750000 "$work/text"; tail -c 250000 "$work/text"; } > "$work/share"
"$cli" --threads 1 < "$work/text" > /dev/null
for format in font span bbcode minimessage ampersand ansi ansi256; do
  [ "$format" = font ] || "$cli" --threads 1 --format "$format" < "$work/share" > /dev/null
  "$cli" --threads 1 --format "$format" --merge 1 < "$work/share" > /dev/null
done
# Long texts are counted and coloured in chunks on every thread (from 4 MiB).
cat "$work/text" "$work/text" > "$work/long"
"$cli" < "$work/long" > /dev/null
# The mark by which the builds that use the record see that it is new.
touch "$record/trained"
