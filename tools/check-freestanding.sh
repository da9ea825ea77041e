#!/bin/sh
# Compiles the program's own sources as the DOS build does (16-bit,
# freestanding, no exceptions, RTTI or standard library) and refuses what
# could not run there: global constructors and floating point.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/freestanding}
mkdir -p "$out"
status=0
for source in "$top"/src/shell/*.cpp "$top"/src/display/*.cpp "$top"/src/forms/*.cpp; do
  object="$out/$(basename "$(dirname "$source")")_$(basename "$source" .cpp).o"
  g++ -std=c++17 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -fno-pic \
      -Os -Wall -Wextra -Werror -I"$top/src" -c "$source" -o "$object"
  if objdump -h "$object" | grep -Eq '\.(init_array|ctors)'; then
    echo "$source: global constructor" >&2
    status=1
  fi
  if objdump -d "$object" | grep -Eq '\s(fld|fst|fild|fist|fadd|fmul|fdiv|fsub|movss|movsd|cvt[a-z0-9]+)\s'; then
    echo "$source: floating point" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "freestanding: program sources build for the 16-bit target"
exit $status
