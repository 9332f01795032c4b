#!/usr/bin/env bash
# Benchmarks of orsolan-cli, in process and as whole processes.
#
#   bench/run.sh [BUILD_DIR]      (default build-bench; configured and built here)
#
# 1. orsolan_bench: the vault core's operations against the SHA-256 floor of
#    the same run (medians of 9 repetitions).
# 2. Whole processes, each command against a statically linked no-op
#    (bench/noop.cpp): hyperfine times both in ROUNDS short rounds of RUNS
#    runs each; a round's ratio is the median of the command over the median
#    of the no-op, so a machine whose speed drifts moves both sides of each
#    ratio together. The figures printed are the medians over all runs and
#    over the rounds' ratios.
# 3. Peak memory (maximum resident set, GNU time) of each command and of the
#    no-op, the median of PEAK_RUNS runs.
#
# Needs cmake, a C++ compiler, libbenchmark-dev, hyperfine, python3 and GNU
# time (Debian: apt-get install hyperfine time). ROUNDS, RUNS, WARMUP and
# PEAK_RUNS may be set in the environment.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
rounds=${ROUNDS:-30}
runs=${RUNS:-30}
warmup=${WARMUP:-5}
peak_runs=${PEAK_RUNS:-20}

for tool in cmake hyperfine python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench/run.sh: $tool is needed (Debian: apt-get install hyperfine time python3 cmake)" >&2
    exit 1
  fi
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORSOLAN_BUILD_BENCH=ON -DORSOLAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target orsolan-cli orsolan_noop orsolan_bench -j "$(nproc)" >/dev/null

cli=$build/orsolan-cli
noop=$build/bench/orsolan_noop
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first account vector of tests/data/eip2333-draft.json: a wrong key
# stops the script before anything is timed.
seed=d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3
key=01c43275c1e2d81e2a00588822c614bbc7c274c53559ca6fde51fd3150e90f5c
got=$("$cli" portfolio account create --seed "$seed" --index 0)
if [ "$got" != "$key" ]; then
  echo "bench/run.sh: account create gave $got, not $key; refusing to time it" >&2
  exit 1
fi

echo "== in process (medians of 9 repetitions)"
"$build/bench/orsolan_bench" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/inprocess.json" --benchmark_out_format=json

commands=(
  "portfolio account create --seed $seed --index 0"
  "portfolio seed generate"
  "portfolio seed generate --mnemonic"
)

echo
echo "== whole process against the static no-op ($rounds rounds of $runs runs each)"
for i in "${!commands[@]}"; do
  for round in $(seq "$rounds"); do
    hyperfine -N --style none --warmup "$warmup" --runs "$runs" \
      --export-json "$work/whole-$i-$round.json" "$noop" "$cli ${commands[$i]}" >/dev/null 2>>"$work/hyperfine.log"
  done
done

echo
echo "== peak memory (median of $peak_runs runs)"
peak() {
  for _ in $(seq "$peak_runs"); do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; done | sort -n |
    awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}
echo "noop $(peak "$noop")" >"$work/peak.txt"
for i in "${!commands[@]}"; do
  # shellcheck disable=SC2086  # the command's words are meant to split
  echo "$i $(peak "$cli" ${commands[$i]})" >>"$work/peak.txt"
done

python3 - "$work" "$rounds" "${commands[@]}" <<'EOF'
import json, statistics, sys
work, rounds, commands = sys.argv[1], int(sys.argv[2]), sys.argv[3:]

inprocess = json.load(open(f"{work}/inprocess.json"))["benchmarks"]
floor_block = next(b["ns_per_block"] for b in inprocess
                   if b["name"] == "Sha256Floor_median")
floor = 9030 * floor_block  # seconds: the compressions of one account key

def ms(seconds):
    return f"{seconds * 1e3:.3f} ms"

peaks = dict(line.split() for line in open(f"{work}/peak.txt"))
noop_peak = int(peaks["noop"])
print(f"SHA-256 floor: {floor_block * 1e9:.2f} ns per block, 9,030 blocks = {ms(floor)}")
print(f"static no-op: peak {noop_peak} KiB")
for i, command in enumerate(commands):
    a_all, b_all, ratios = [], [], []
    for r in range(1, rounds + 1):
        results = json.load(open(f"{work}/whole-{i}-{r}.json"))["results"]
        b, a = results[0]["times"], results[1]["times"]
        a_all += a
        b_all += b
        ratios.append(statistics.median(a) / statistics.median(b))
    a_med, b_med = statistics.median(a_all), statistics.median(b_all)
    ratio = statistics.median(ratios)
    peak = int(peaks[str(i)])
    short = " ".join(command.split()[:3]) + (" --mnemonic" if "--mnemonic" in command else "")
    print(f"\n{short}")
    print(f"  median {ms(a_med)}, no-op {ms(b_med)}; ratio to the no-op {ratio:.3f} "
          f"(rounds {min(ratios):.3f} to {max(ratios):.3f})")
    if "account" in command:
        print(f"  ratio to no-op + floor: {a_med / (b_med + floor):.3f}")
    print(f"  peak {peak} KiB, {peak / noop_peak:.2f}x the no-op")
EOF
