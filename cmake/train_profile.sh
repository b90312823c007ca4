#!/usr/bin/env bash
# Runs a mirvo-cli built with MIRVO_PROFILE=generate over mixed text in every format, so that
# its profile record (in RECORD) holds what the shipped builds are optimised for: the common
# case, one text coloured with the default options.
# The record is made anew each time, and is the same for the same program: the text is fixed,
# every run is one process on one thread after the one before, and the address space is laid
# out the same each time. A file of the record that comes out as it was keeps its old date,
# so that the objects built from it are not built again.
# Usage: train_profile.sh MIRVO_CLI RECORD
set -euo pipefail
cli=$(realpath "$1")
record=$(realpath -m "$2")
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trained=0
# A training that fails leaves the record it found, which the builds that use it still name.
finish() {
  if [[ $trained -eq 0 && -d "$work/old" ]]; then
    rm -rf "$record"
    mv "$work/old" "$record"
    rm -f "$record/trained"
  fi
  rm -rf "$work"
}
trap finish EXIT

# Where a buffer starts can change how a loop over it runs, so every run starts with the same
# memory layout: without address space randomisation where the system allows it, with an
# empty environment, and under the same program name, whatever the caller's environment
# and wherever the build folder is.
cd "$(dirname "$cli")"
run=(/usr/bin/env -i)
if setarch "$(uname -m)" -R true 2>/dev/null; then
  run+=("$(command -v setarch)" "$(uname -m)" -R)
fi
run+=("./$(basename "$cli")" --threads 1)

rm -f "$record/trained"
if [[ -d "$record" ]]; then
  mv "$record" "$work/old"
fi
mkdir -p "$record"

# Prose with tags, entities, accented Latin, Greek, CJK and emoji, then a stretch dense with
# clusters: marks, skin tones, flags and joined emoji.
python3 "$here/bench/mixed_text.py" 3000000 > "$work/text"
unit=$'Caf\u00e9 e\u0301t\u00e9 \U0001F44D\U0001F3FD \U0001F1E9\U0001F1EA \U0001F468\u200d\U0001F469\u200d\U0001F467 <b>bold</b> &amp; [i]x[/i] '
for _ in $(seq 12000); do printf '%s' "$unit"; done >> "$work/text"

# The default format, font, weighs most; the others and merging, which take paths of their
# own, have a share each.
{ head -c 750000 "$work/text"; tail -c 250000 "$work/text"; } > "$work/share"
"${run[@]}" < "$work/text" > /dev/null
for format in font span bbcode minimessage ampersand ansi ansi256; do
  [ "$format" = font ] || "${run[@]}" --format "$format" < "$work/share" > /dev/null
  "${run[@]}" --format "$format" --merge 1 < "$work/share" > /dev/null
done
# The default once more over a long text, so that it weighs most by far, as it does in use.
cat "$work/text" "$work/text" > "$work/long"
"${run[@]}" < "$work/long" > /dev/null

# The files that came out as before go back with their old dates.
if [[ -d "$work/old" ]]; then
  for file in "$record"/*.gcda; do
    old="$work/old/${file##*/}"
    if [[ -f "$old" ]] && cmp -s "$file" "$old"; then
      mv -f "$old" "$file"
    fi
  done
fi
# The mark that the record is whole.
trained=1
touch "$record/trained"
