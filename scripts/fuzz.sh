#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs each one for a bounded time, starting
# from its seed corpus in fuzz/corpus/<target>/ (never written to: new inputs
# go to the build directory). Fails on any finding, naming the input that
# caused it; prints the executions each target ran.
#
#   scripts/fuzz.sh [seconds per target, default 60] [build directory, default build-fuzz]
#
# Targets run side by side, one per core (nproc at a time): each still gets
# the whole time, so the stage takes about ceil(targets / cores) times it.
# ORSOLAN_FUZZ_TARGETS (names separated by spaces) runs only some of them.
# The targets that hash are also built for each SHA-256 kernel forced
# (<target>_openssl, <target>_shani), reading <target>'s corpus and
# dictionary. By default the OpenSSL ones run beside the others: on a CPU
# with SHA-NI the unforced targets already run those kernels, and on one
# without them a _shani target reports itself skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=${2:-build-fuzz}
cxx=${ORSOLAN_FUZZ_CXX:-clang++-19}
# shellcheck disable=SC2206  # the names are words
targets=(${ORSOLAN_FUZZ_TARGETS:-dispatch hex int_flag path path_openssl mnemonic sha256 sha256_openssl mod_r keystore})

cmake --preset fuzz -B "$dir" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$dir" --target fuzz_targets -j "$(nproc)" >/dev/null

parallel=$(nproc)

# The target a kernel variant is built from: its corpus and dictionary.
base_of() {
  local t=${1%_openssl}
  echo "${t%_shani}"
}

run_target() {
  local t=$1 work="$dir/fuzz-run/$1" base
  base=$(base_of "$t")
  mkdir -p "$work/corpus" "$work/artifacts"
  rm -f "$work/artifacts"/* "$work/failed"
  local dict=()
  if [ -f "fuzz/$base.dict" ]; then dict=(-dict="fuzz/$base.dict"); fi
  ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "${dict[@]}" "$work/corpus" "fuzz/corpus/$base" >"$work/log" 2>&1 ||
    touch "$work/failed"
}

# A new target starts as soon as any running one ends.
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
wait

status=0
for t in "${targets[@]}"; do
  if [ -e "$dir/fuzz-run/$t/failed" ]; then status=1; fi
  log="$dir/fuzz-run/$t/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(find "$dir/fuzz-run/$t/artifacts" -type f -printf '%f\n' 2>/dev/null | head -n 1)
  if [ -z "$found" ] && grep -q '^this CPU cannot run the .* kernel: skipped$' "$log"; then
    echo "fuzz_$t: skipped, this CPU cannot run its kernel"
  elif [ -n "$found" ] || ! grep -q '^Done ' "$log"; then
    echo "fuzz_$t: FINDING after ${runs:-?} executions (input: $dir/fuzz-run/$t/artifacts/${found:-?})"
    grep -v -E '^#[0-9]+|^INFO:' "$log" | tail -n 40
    status=1
  else
    echo "fuzz_$t: ${runs:-?} executions in ${seconds}s, no findings"
  fi
done
exit "$status"
