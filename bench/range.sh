#!/usr/bin/env bash
# Ranges of accounts as whole processes: `account create --count N` and
# `account pubkey --count N` on every usable CPU and pinned to one, in keys
# per second, against linear scaling (the CPUs times the one-CPU rate), and
# a range key pinned to one CPU against a lone CreateAccount (in process,
# orsolan_bench, the same run).
#
#   bench/range.sh [BUILD_DIR]      (default build-bench; configured and built here)
#
# Needs cmake, a C++ compiler, libbenchmark-dev, hyperfine, taskset, GNU
# time and python3. COUNT (default 10000), RUNS (all CPUs, default 5) and PINNED_RUNS
# (one CPU, default 3) may be set in the environment. The figures are
# medians; on a machine others are using, the all-CPU rates are what the
# CPUs left over give.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
count=${COUNT:-10000}
runs=${RUNS:-5}
pinned_runs=${PINNED_RUNS:-3}

for tool in cmake hyperfine taskset python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench/range.sh: $tool is needed (Debian: apt-get install hyperfine util-linux time python3 cmake)" >&2
    exit 1
  fi
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORSOLAN_BUILD_BENCH=ON -DORSOLAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target orsolan-cli orsolan_bench -j "$(nproc)" >/dev/null

cli=$build/orsolan-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seed=d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3
cpus=$(python3 -c 'import os; print(len(os.sched_getaffinity(0)))')
first_cpu=$(python3 -c 'import os; print(min(os.sched_getaffinity(0)))')

# A range whose lines differ from the single runs of their indexes stops
# the script before anything is timed.
for cmd in create pubkey; do
  "$cli" portfolio account $cmd --seed "$seed" --index 5 --count 3 >"$work/range.txt"
  for i in 5 6 7; do "$cli" portfolio account $cmd --seed "$seed" --index $i; done >"$work/single.txt"
  if ! cmp -s "$work/range.txt" "$work/single.txt"; then
    echo "bench/range.sh: account $cmd --count 3 differs from its single runs; refusing to time it" >&2
    exit 1
  fi
done

echo "== in process (medians of 5 repetitions)"
"$build/bench/orsolan_bench" --benchmark_filter='^CreateAccount$|^PublicKeyOf|^RangeAgainstCreateAccount' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/inprocess.json" --benchmark_out_format=json >/dev/null

echo "== whole processes, $count accounts, on $cpus CPUs ($runs runs) and on CPU $first_cpu ($pinned_runs runs)"
for cmd in create pubkey; do
  hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/$cmd-all.json" \
    "$cli portfolio account $cmd --seed $seed --index 0 --count $count" >/dev/null 2>>"$work/hyperfine.log"
  hyperfine -N --style none --runs "$pinned_runs" --export-json "$work/$cmd-one.json" \
    "taskset -c $first_cpu $cli portfolio account $cmd --seed $seed --index 0 --count $count" \
    >/dev/null 2>>"$work/hyperfine.log"
  # CPU time, which other users of the machine do not change: the range's
  # work on every CPU against its work on one.
  for where in all one; do
    pin=()
    if [ "$where" = one ]; then pin=(taskset -c "$first_cpu"); fi
    /usr/bin/time -f "%U %S" -o "$work/$cmd-$where.cpu" "${pin[@]}" \
      "$cli" portfolio account $cmd --seed "$seed" --index 0 --count "$count" >/dev/null
  done
done
read -r load _ </proc/loadavg
echo "load average (1 min) at the end: $load on $(nproc) CPUs"

python3 - "$work" "$count" "$cpus" <<'PY'
import json, statistics, sys
work, count, cpus = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
inprocess = {b["name"]: b for b in json.load(open(f"{work}/inprocess.json"))["benchmarks"]}
account = inprocess["CreateAccount_median"]["real_time"] * 1e-6  # microseconds to seconds
paired = inprocess["RangeAgainstCreateAccount/iterations:40_median"]
print(f"CreateAccount in process: {account * 1e3:.3f} ms")
for i, name in enumerate(["EIP-2335 test secret", "1", "r-1"]):
    print(f"PublicKeyOf({name}): {inprocess[f'PublicKeyOf/{i}_median']['real_time'] / 1e3:.3f} ms")
print(f"same iteration, one CPU: public key {paired['public_key_x_account']:.3f} x CreateAccount, "
      f"range key {paired['range_key_x_account']:.3f} x, range public key {paired['range_public_key_x_account']:.3f} x")

def median_seconds(path):
    return statistics.median(json.load(open(path))["results"][0]["times"])

for cmd in ["create", "pubkey"]:
    all_s, one_s = median_seconds(f"{work}/{cmd}-all.json"), median_seconds(f"{work}/{cmd}-one.json")
    rate_all, rate_one = count / all_s, count / one_s
    print(f"\naccount {cmd} --count {count}")
    print(f"  {cpus} CPUs: {all_s:.3f} s, {rate_all:,.0f} keys/s")
    print(f"  1 CPU:  {one_s:.3f} s, {rate_one:,.0f} keys/s; a key {one_s / count * 1e6:.1f} us, "
          f"{one_s / count / account:.3f} x a lone CreateAccount")
    print(f"  scaling: {rate_all / (cpus * rate_one):.3f} of linear ({cpus} x {rate_one:,.0f} keys/s)")
    cpu = {w: sum(map(float, open(f"{work}/{cmd}-{w}.cpu").read().split())) for w in ["all", "one"]}
    print(f"  CPU time (user + system): {cpu['all']:.3f} s on {cpus} CPUs, {cpu['one']:.3f} s on 1: "
          f"the range does {cpu['one'] / cpu['all']:.3f} of its one-CPU work per CPU second")
PY
