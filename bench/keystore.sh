#!/usr/bin/env bash
# `keystore create --count 64` as a whole process against the workers times
# the rate of one keystore, measured in the same run on the same CPUs.
#
#   bench/keystore.sh [BUILD_DIR] [CPU LIST]   (defaults: build-bench, all CPUs)
#
# The CPU list (taskset's form, e.g. 4-7) bounds the workers the program
# starts, as it runs one per usable CPU within half of the available memory
# (256 MiB each). RUNS (default 3) runs of each; medians. The CPU time (user
# and system) per keystore of both tells a loss of scaling in the program
# (more CPU per keystore) from CPUs busy with other work (the same CPU, less
# of it). Needs cmake, a C++ compiler, taskset, python3 and GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cpus=${2:-0-$(($(nproc --all) - 1))}
runs=${RUNS:-3}
count=64

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORSOLAN_BUILD_BENCH=ON -DORSOLAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target orsolan-cli -j 8 >/dev/null
cli=$(realpath "$build/orsolan-cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'a password for the benchmark\n' >"$work/password"
seed=0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f

seconds() {  # "wall cpu" of one run of the command, in seconds
  /usr/bin/time -f "%e %U %S" -o "$work/time" taskset -c "$cpus" "$@" >/dev/null
  awk '{print $1, $2 + $3}' "$work/time"
}
# The median of one field (1 wall, 2 CPU) of "wall cpu" lines.
median() {
  local field=$1
  shift
  printf '%s\n' "$@" | python3 -c "import statistics,sys; print(statistics.median(float(l.split()[$field - 1]) for l in sys.stdin))"
}

singles=()
ranges=()
for _ in $(seq "$runs"); do
  singles+=("$(seconds "$cli" portfolio keystore create --seed "$seed" --index 0 --password-file "$work/password")")
  rm -rf "$work/out"
  ranges+=("$(seconds "$cli" portfolio keystore create --seed "$seed" --index 0 --count $count \
    --password-file "$work/password" --out-dir "$work/out")")
  test "$(find "$work/out" -name '*.json' | wc -l)" -eq $count
done
single=$(median 1 "${singles[@]}")
range=$(median 1 "${ranges[@]}")
singleCpu=$(median 2 "${singles[@]}")
rangeCpu=$(median 2 "${ranges[@]}")
usable=$(taskset -c "$cpus" nproc)
available=$(awk '/^MemAvailable:/ {print $2 * 1024}' /proc/meminfo)
workers=$(python3 -c "print(max(1, min($usable, $available // 2 // (128 * 8 * (262144 + 3)), $count)))")
python3 - "$single" "$range" "$workers" "$singleCpu" "$rangeCpu" <<'PY'
import sys
single, whole, workers = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
single_cpu, whole_cpu = float(sys.argv[4]), float(sys.argv[5])
ideal = single * 64 / workers
print(f"one keystore: {single:.3f} s ({single_cpu:.3f} s CPU); --count 64: {whole:.3f} s on {workers} workers")
print(f"linear would be {ideal:.3f} s: scaling {ideal / whole:.2f} of linear")
print(f"CPU per keystore: {whole_cpu / 64:.3f} s in the range, {single_cpu:.3f} s alone "
      f"({single_cpu * 64 / whole_cpu:.2f}); CPUs in use on average: {whole_cpu / whole:.2f} of {workers}")
PY
