#!/usr/bin/env bash
# Cross-builds orsolan-cli and its whole test suite for arm64 (aarch64) with
# cmake/toolchains/aarch64-linux-gnu.cmake, the program linked statically as
# by default, and runs the suite under qemu-aarch64-static: the toolchain
# names it as the emulator of every program the tests start, and nothing is
# registered with the kernel. The suite includes the install and package
# tests of the arm64 package, and the test that the arm64 program gives the
# same answers as the x86-64 program of X86_BUILD_DIR (built here if it is
# not) on every known-answer vector. Last, lintian must find in the arm64
# package what it finds in the x86-64 one, and nothing more.
#
#   scripts/check-arm64.sh [ARM64_BUILD_DIR [X86_BUILD_DIR]]
#
# (defaults: build-arm64, build-test). Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
arm=${1:-build-arm64}
x86=${2:-build-test}
jobs=$(nproc)
scripts/install-deps.sh --test

if [[ ! -f $x86/CMakeCache.txt ]]; then
  cmake -S . -B "$x86" -DCMAKE_BUILD_TYPE=Release -DORSOLAN_WERROR=ON >/dev/null
fi
cmake --build "$x86" --target orsolan-cli -j "$jobs" >/dev/null
reference=$(cd "$x86" && pwd)/orsolan-cli

cmake -S . -B "$arm" --toolchain cmake/toolchains/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DORSOLAN_WERROR=ON -DORSOLAN_REFERENCE_PROGRAM="$reference" >/dev/null
cmake --build "$arm" -j "$jobs" >/dev/null
ctest --test-dir "$arm" --output-on-failure -j "$jobs" --timeout 600

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# lintian's findings, with the architecture's name taken out.
findings() {
  local build=$1 out=$tmp/$2
  (cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out") >"$out.log" 2>&1 ||
    { cat "$out.log" >&2; echo "check-arm64: cpack failed for $build" >&2; exit 1; }
  lintian --tag-display-limit 0 "$out"/*.deb 2>&1 | sed -E 's/\b(amd64|arm64)\b/ARCH/g' | LC_ALL=C sort || true
}
findings "$(cd "$x86" && pwd)" x86 >"$tmp/x86.lintian"
findings "$(cd "$arm" && pwd)" arm64 >"$tmp/arm64.lintian"
if ! diff -u "$tmp/x86.lintian" "$tmp/arm64.lintian"; then
  echo "check-arm64: lintian finds more in the arm64 package than in the x86-64 one (diff above)" >&2
  exit 1
fi
echo "check-arm64: the arm64 suite passes under emulation; lintian finds in the arm64 package what it finds" \
  "in the x86-64 one ($(wc -l <"$tmp/x86.lintian") findings)"
