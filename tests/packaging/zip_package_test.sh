#!/usr/bin/env bash
# The Windows zip from the mingw-w64 build tree: the program, its README, Mirvo's licence and
# the notice of utf8proc, whose code mirvo.exe holds, in one top folder.
set -euo pipefail
build=$1   # the Windows build tree, with its CPack configuration
source=$2  # the source tree, for the licence the zip must carry
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

[[ -f $build/CPackConfig.cmake ]] || fail "no Windows build in $build (make windows makes one)"
(cd "$build" && cpack -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
zips=("$work"/out/*.zip)
[[ ${#zips[@]} -eq 1 && -f ${zips[0]} ]] || fail "expected one .zip, found: ${zips[*]}"
zip=${zips[0]}
folder=$(basename "$zip" .zip)

python3 -m zipfile -e "$zip" "$work/unpacked"
listed=$(cd "$work/unpacked" && find . -type f | sed 's|^\./||' | sort)
expected=$(printf '%s\n' "$folder/LICENSE.txt" "$folder/README.txt" "$folder/mirvo.exe" \
  "$folder/utf8proc-LICENSE.txt" | sort)
[[ $listed == "$expected" ]] || fail "the zip holds [$listed], expected [$expected]"

cmp -s "$work/unpacked/$folder/LICENSE.txt" "$source/LICENSE" || fail "LICENSE.txt is not the project's LICENSE"
notice=$work/unpacked/$folder/utf8proc-LICENSE.txt
grep -q 'utf8proc' "$notice" && grep -q 'Permission is hereby granted' "$notice" ||
  fail "utf8proc-LICENSE.txt is not utf8proc's notice"
grep -q 'LICENSE.txt' "$work/unpacked/$folder/README.txt" || fail "the README does not name the licence"
echo "zip $(basename "$zip") holds the program, its README and both notices"
