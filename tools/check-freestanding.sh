#!/bin/sh
# Refuses, in the program's objects as the DOS tree compiles them for this
# check (cmake/dos.cmake: the 16-bit flags of cmake/dos-toolchain.cmake,
# freestanding, no exceptions, RTTI or standard library, no link-time step,
# warnings as errors), what could not run there: global constructors and
# floating point.
#   check-freestanding.sh OBJECT...   (cmake --build build/dos --target check-freestanding)
set -eu
[ $# -gt 0 ] || { echo "usage: check-freestanding.sh OBJECT..." >&2; exit 2; }
tab=$(printf '\t')
status=0
for object in "$@"; do
  # CMake keeps an object under its target's folder, by the source's path.
  source=${object##*.dir/}
  source=${source%.*}
  if objdump -h "$object" | grep -Eq '\.(init_array|ctors)'; then
    echo "$source: global constructor" >&2
    status=1
  fi
  # The code runs in real mode: disassembled as such. Every x87 instruction
  # starts with f (fldl, fimull, fistpl, ...); "fs" alone is a segment prefix.
  if objdump -d -m i8086 "$object" | grep -Eq "$tab(f[a-z0-9]{2,}|movss|movsd|cvt[a-z0-9]+)( |\$)"; then
    echo "$source: floating point" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "freestanding: $# program sources build for the 16-bit target"
exit $status
