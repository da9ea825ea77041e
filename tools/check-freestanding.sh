#!/bin/sh
# Compiles the program's own sources as the DOS build does (dos.mk's 16-bit
# flags: freestanding, no exceptions, RTTI or standard library; warnings are
# errors here) and refuses what could not run there: global constructors and
# floating point.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/freestanding}
mkdir -p "$out"
out=$(cd "$out" && pwd)
objects=$(make --no-print-directory -s -C "$top" -f dos.mk dos-freestanding-objects DOS_FREESTANDING_OUT="$out")
tab=$(printf '\t')
status=0
for object in $objects; do
  source=${object#"$out"/}
  source=${source%.o}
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
[ $status -eq 0 ] && echo "freestanding: program sources build for the 16-bit target"
exit $status
