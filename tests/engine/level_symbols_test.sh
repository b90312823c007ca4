#!/usr/bin/env bash
# The AVX2 level's object defines no shared (weak) code outside its own namespace: a copy of
# a portable inline function built there for AVX2 could be the one the linker keeps for every
# caller, which a processor without AVX2 cannot run.
# Usage: level_symbols_test.sh NM OBJECTS...
set -euo pipefail
nm=$1
shift
object=
for candidate in "$@"; do
  case "$candidate" in */kernels/avx2.cpp.o | */kernels/avx2.cpp.obj) object=$candidate ;; esac
done
if [ -z "$object" ]; then
  echo "no AVX2 level in this build"
  exit 77
fi
# Weak symbols (W) are the inline functions that every object using them defines alike.
leaks=$("$nm" -C "$object" | awk '$2 == "W"' | grep -v ' kernels::avx2::' || true)
if [ -n "$leaks" ]; then
  echo "shared code built for AVX2 in $object:"
  echo "$leaks"
  exit 1
fi
echo "no shared code in $object"
