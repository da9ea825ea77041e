#!/bin/sh
# Runs each libFuzzer binary of BUILD/tests/fuzz for SECONDS, one after the
# other, and prints how many inputs each ran. Fails on the first target that
# finds a failing input (left in BUILD/artifacts).
#   tools/run-fuzzers.sh BUILD SECONDS
set -eu
build=$(cd "$1" && pwd)
seconds=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/artifacts"
status=0
for fuzzer in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=${fuzzer##*/fuzz_}
  case $name in replay_*) continue ;; esac
  corpus=$build/corpus/$name
  mkdir -p "$corpus"
  # Sessions are whole runs of the program: short inputs keep each quick.
  max_len=4096
  [ "$name" = session ] && max_len=256
  # A target's dictionary (tests/fuzz/TARGET.dict) names the tokens of its
  # input, so that mutations make whole ones.
  dict=
  [ -f "$source_dir/tests/fuzz/$name.dict" ] && dict=-dict=$source_dir/tests/fuzz/$name.dict
  log=$build/artifacts/$name.log
  if "$fuzzer" -max_total_time="$seconds" -max_len=$max_len -timeout=20 -close_fd_mask=1 $dict \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
      "$corpus" "$source_dir/tests/fuzz/corpus/$name" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $name: $runs inputs in ${seconds} s, no failure"
  else
    echo "fuzz $name: FAILED (see $log)" >&2
    tail -30 "$log" >&2
    status=1
  fi
done
exit $status
