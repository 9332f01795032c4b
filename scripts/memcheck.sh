#!/usr/bin/env bash
# Runs the end-to-end suite with every program it starts run under
# valgrind's memcheck (leak check included), and fails on any report: an
# invalid read or write, a use of uninitialised memory, or a leak. The
# programs are built dynamically for it (memcheck cannot watch the allocator
# of a static binary), with debugging information for readable reports.
#
#   scripts/memcheck.sh [build directory, default build-memcheck]
#
# Every test case runs as a job of its own, nproc at a time, the jobs of all
# the binaries in one queue, so that a slow case never holds back the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-memcheck}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORSOLAN_STATIC=OFF -DORSOLAN_WERROR=ON >/dev/null
cmake --build "$dir" --target e2e_tests -j "$(nproc)" >/dev/null

logs="$dir/memcheck"
rm -rf "$logs"
mkdir -p "$logs"
ORSOLAN_TEST_WRAPPER="$(command -v valgrind) -q --error-exitcode=99 --leak-check=full \
--errors-for-leak-kinds=definite,possible --show-leak-kinds=definite,possible --log-file=$logs/%p.valgrind"
export ORSOLAN_TEST_WRAPPER
parallel=$(nproc)

# One job: a test binary and one of its cases, run with every program it
# starts under valgrind; a failed job leaves a mark beside its output.
run_case() {
  local test=$1 name=$2 job=$3
  "$test" --gtest_brief=1 --gtest_filter="$name" >"$logs/$job.out" 2>&1 || touch "$logs/$job.failed"
}

jobs=0
running=0
for test in "$dir"/tests/e2e/e2e_*_test; do
  binary=$(basename "$test")
  # The list gives each suite on a line of its own, then its cases indented
  # (comments after a case name: the parameter of a parameterized case).
  while IFS= read -r name; do
    if [ "$running" -ge "$parallel" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    jobs=$((jobs + 1))
    run_case "$test" "$name" "$binary.$jobs" &
    running=$((running + 1))
  done < <("$test" --gtest_list_tests | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
done
wait

status=0
for mark in "$logs"/*.failed; do
  [ -e "$mark" ] || continue
  status=1
  out=${mark%.failed}.out
  echo "memcheck: $(basename "$out" .out) failed:"
  tail -n 40 "$out"
done
if [ "$jobs" -eq 0 ]; then
  echo "memcheck: no test cases found in $dir/tests/e2e"
  status=1
fi

runs=$(find "$logs" -name '*.valgrind' | wc -l)
reports=$(find "$logs" -name '*.valgrind' -size +0 | sort)
if [ -n "$reports" ]; then
  for r in $reports; do
    echo "memcheck report $r:"
    head -n 60 "$r"
  done
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "memcheck: $runs program runs under valgrind, no reports"
fi
exit "$status"
