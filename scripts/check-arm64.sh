#!/usr/bin/env bash
# Cross-builds orsolan-cli and its whole test suite for arm64 (aarch64) with
# cmake/toolchains/aarch64-linux-gnu.cmake, the program linked statically as
# by default, and runs the suite under qemu-aarch64-static: the toolchain
# names it as the emulator of every program the tests start, and nothing is
# registered with the kernel. The suite includes the install test and the
# test that the arm64 program gives the same answers as the x86-64 program of X86_BUILD_DIR (built here if it is
# not) on every known-answer vector. Last, the arm64 packages are made in a
# package build of their own and checked by scripts/check-package.sh.
#
#   scripts/check-arm64.sh [ARM64_BUILD_DIR [X86_BUILD_DIR]]
#
# (defaults: build-arm64, build-release). The arm64 build is configured with
# the preset arm64 (CMakePresets.json). Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
arm=${1:-build-arm64}
x86=${2:-build-release}
jobs=$(nproc)
scripts/install-deps.sh --test

if [[ ! -f $x86/CMakeCache.txt ]]; then
  cmake --preset release -B "$x86" >/dev/null
fi
cmake --build "$x86" --target orsolan-cli -j "$jobs" >/dev/null
reference=$(cd "$x86" && pwd)/orsolan-cli

cmake --preset arm64 -B "$arm" -DORSOLAN_REFERENCE_PROGRAM="$reference" >/dev/null
cmake --build "$arm" -j "$jobs" >/dev/null
ctest --test-dir "$arm" --output-on-failure -j "$jobs" --timeout 600

# The arm64 packages, checked as the amd64 ones are (their tests, lintian
# with no error and no warning), with the installed program and the
# consumers under the emulator; not installed.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/emulator.cmake" <<'EOF'
include(cmake/toolchains/aarch64-linux-gnu.cmake)
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " words)
message("${words}")
EOF
ORSOLAN_TEST_WRAPPER=$(cmake -P "$tmp/emulator.cmake" 2>&1)
export ORSOLAN_TEST_WRAPPER
export PKG_CONFIG_LIBDIR=/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig
scripts/check-package.sh "$arm-package" --toolchain "$PWD/cmake/toolchains/aarch64-linux-gnu.cmake"
echo "check-arm64: the arm64 suite passes under emulation, and the arm64 packages pass their checks"
