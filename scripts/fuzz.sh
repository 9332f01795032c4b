#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs each one for a bounded time, starting
# from its seed corpus in fuzz/corpus/<target>/ (never written to: new inputs
# go to the build directory). Fails on any finding, naming the input that
# caused it; prints the executions each target ran.
#
#   scripts/fuzz.sh [seconds per target, default 60] [build directory, default build-fuzz]
#
# Targets run side by side, at most one per core (and four at once);
# ORSOLAN_FUZZ_TARGETS (names separated by spaces) runs only some of them.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=${2:-build-fuzz}
cxx=${ORSOLAN_FUZZ_CXX:-clang++-19}
targets=(${ORSOLAN_FUZZ_TARGETS:-dispatch hex int_flag path mnemonic sha256 mod_r keystore})

cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORSOLAN_FUZZ=ON -DORSOLAN_BUILD_TESTS=OFF -DORSOLAN_WERROR=ON >/dev/null
cmake --build "$dir" --target fuzz_targets -j "$(nproc)" >/dev/null

parallel=$(nproc)
if [ "$parallel" -gt 4 ]; then parallel=4; fi

run_target() {
  local t=$1 work="$dir/fuzz-run/$1"
  mkdir -p "$work/corpus" "$work/artifacts"
  rm -f "$work/artifacts"/*
  local dict=()
  if [ -f "fuzz/$t.dict" ]; then dict=(-dict="fuzz/$t.dict"); fi
  ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "${dict[@]}" "$work/corpus" "fuzz/corpus/$t" >"$work/log" 2>&1
}

pids=()
names=()
status=0
for t in "${targets[@]}"; do
  run_target "$t" &
  pids+=($!)
  names+=("$t")
  if [ "${#pids[@]}" -ge "$parallel" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

for t in "${targets[@]}"; do
  log="$dir/fuzz-run/$t/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(ls "$dir/fuzz-run/$t/artifacts" 2>/dev/null | head -n 1)
  if [ -n "$found" ] || ! grep -q '^Done ' "$log"; then
    echo "fuzz_$t: FINDING after ${runs:-?} executions (input: $dir/fuzz-run/$t/artifacts/${found:-?})"
    grep -v -E '^#[0-9]+|^INFO:' "$log" | tail -n 40
    status=1
  else
    echo "fuzz_$t: ${runs:-?} executions in ${seconds}s, no findings"
  fi
done
exit "$status"
