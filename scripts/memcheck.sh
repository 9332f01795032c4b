#!/usr/bin/env bash
# Runs the end-to-end suite with every program it starts run under
# valgrind's memcheck (leak check included), and fails on any report: an
# invalid read or write, a use of uninitialised memory, or a leak. The
# programs are built dynamically for it (memcheck cannot watch the allocator
# of a static binary), with debugging information for readable reports.
#
#   scripts/memcheck.sh [build directory, default build-memcheck]
#
# Each test binary is split into one shard per core.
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
shards=$(nproc)

status=0
for test in "$dir"/tests/e2e/e2e_*_test; do
  name=$(basename "$test")
  pids=()
  for ((i = 0; i < shards; i++)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i "$test" --gtest_brief=1 >"$logs/$name.$i.out" 2>&1 &
    pids+=($!)
  done
  for ((i = 0; i < shards; i++)); do
    if ! wait "${pids[$i]}"; then
      echo "memcheck: $name shard $i failed:"
      tail -n 40 "$logs/$name.$i.out"
      status=1
    fi
  done
done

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
