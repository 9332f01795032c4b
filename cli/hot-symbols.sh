#!/usr/bin/env bash
# Remakes cli/hot-symbols.txt: the functions the program executes, which the
# static link places side by side (see the top-level CMakeLists.txt).
#
#   cli/hot-symbols.sh [BUILD_DIR]      (default build-hot; configured and built here)
#
# Each command a user runs is executed under callgrind in a Release build of
# the static program: help, seed generate with and without --mnemonic,
# account create, account pubkey, each for one index and for a range, an
# error, --version and a completion request. Every function any of
# them entered and that the program's symbol table names (the unnamed
# addresses are the static link's indirect-function stubs) goes into the
# list, one mangled name a line, sorted so that a remake shows as a small
# diff; so do the SHA-NI kernels, which valgrind cannot run. Needs cmake, a
# C++ compiler, lld, valgrind and nm.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-hot}
for tool in cmake valgrind nm ld.lld; do
  if ! command -v "$tool" >/dev/null; then
    echo "cli/hot-symbols.sh: $tool is needed (Debian: apt-get install cmake valgrind binutils lld)" >&2
    exit 1
  fi
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORSOLAN_STATIC=ON -DORSOLAN_SANITIZE=OFF >/dev/null
cmake --build "$build" --target orsolan-cli -j "$(nproc)" >/dev/null
cli=$build/orsolan-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seed=d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3
commands=(
  "--help"
  "portfolio seed generate"
  "portfolio seed generate --mnemonic"
  "portfolio account create --seed $seed --index 0"
  "portfolio account create --seed $seed --index -1"
  "portfolio account create --seed $seed --index 0 --count 3"
  "portfolio account pubkey --seed $seed --index 0"
  "portfolio account pubkey --seed $seed --index 0 --count 3"
  "--version"
  "__completeNoDesc portfolio account create --"
)
for i in "${!commands[@]}"; do
  # shellcheck disable=SC2086  # the command's words are meant to split
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/run-$i.out" \
    "$cli" ${commands[$i]} >/dev/null 2>>"$work/valgrind.log" || true
  if [ ! -s "$work/run-$i.out" ]; then
    echo "cli/hot-symbols.sh: callgrind gave no profile for: ${commands[$i]}" >&2
    cat "$work/valgrind.log" >&2
    exit 1
  fi
done

# Callgrind names a function once per file, where its number first appears:
# "fn=(12) name" or "cfn=(12) name".
sed -n -E 's/^c?fn=\([0-9]+\) (.*)$/\1/p' "$work"/run-*.out | LC_ALL=C sort -u >"$work/executed.txt"
nm --defined-only "$cli" | awk '{print $3}' | LC_ALL=C sort -u >"$work/defined.txt"
# Valgrind's CPU has no SHA extensions, so under it lib/sha256 runs its
# fallback; on a CPU with them every command runs the SHA-NI kernels instead.
grep -E '^_ZN7orsolan3lib6sha2566detail.*(ShaNi|CompressN|Rounds)' "$work/defined.txt" >>"$work/executed.txt" || true
LC_ALL=C sort -u -o "$work/executed.txt" "$work/executed.txt"
LC_ALL=C comm -12 "$work/executed.txt" "$work/defined.txt" >cli/hot-symbols.txt
echo "cli/hot-symbols.sh: $(wc -l <cli/hot-symbols.txt) functions in cli/hot-symbols.txt"
