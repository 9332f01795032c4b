#!/usr/bin/env bash
# Installs what is missing and builds everything with warnings as errors.
# Runs the whole test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, builds the two Debian packages, runs lintian on
# them, installs and removes them, checks that the build is reproducible,
# runs the end-to-end suite under valgrind's memcheck and each fuzz target
# for ORSOLAN_FUZZ_SECONDS (default 60) under the sanitizers, plants known
# faults in a scratch copy and requires the tests and fuzz targets to catch
# each one, runs the secret-hygiene tests (in-process and end-to-end) and the
# link check on a dynamically linked release build too, cross-builds for
# arm64 and runs the whole suite and the package checks there under
# emulation, and ends with the whole test suite of the release build. Fails
# on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
jobs=$(nproc)

build_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DORSOLAN_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
}

run_suite() {
  ctest --test-dir "$1" --output-on-failure -j "$jobs"
}

echo "== sanitizer suite (address, undefined)"
build_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DORSOLAN_SANITIZE=ON
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan

echo "== release build"
build_suite build-test -DCMAKE_BUILD_TYPE=Release -DORSOLAN_BUILD_BENCH=ON  # the benchmarks are built, not run

echo "== secret hygiene of the dynamically linked release build"
cmake -S . -B build-dynamic -DCMAKE_BUILD_TYPE=Release -DORSOLAN_STATIC=OFF -DORSOLAN_WERROR=ON >/dev/null
cmake --build build-dynamic -j "$jobs" \
  --target orsolan-cli core_hygiene_test cli_hygiene_test e2e_cmdline_test e2e_hygiene_test >/dev/null
ctest --test-dir build-dynamic --output-on-failure -j "$jobs" --no-tests=error \
  -R '^(Hygiene\.|RunningProgram\.|link_hardening$)'

echo "== Debian packages: lintian, installed with dpkg -i and removed"
scripts/check-package.sh build-test-package

echo "== reproducible build"
scripts/check-reproducible.sh

echo "== end-to-end suite under valgrind memcheck"
scripts/memcheck.sh build-memcheck

echo "== fuzzing (libFuzzer under address and undefined sanitizers), ${ORSOLAN_FUZZ_SECONDS:-60} s per target"
scripts/fuzz.sh "${ORSOLAN_FUZZ_SECONDS:-60}" build-fuzz

echo "== planted faults: each must fail its unit tests and its fuzz targets"
scripts/plant-faults.sh "${ORSOLAN_FUZZ_SECONDS:-60}" build-faults

echo "== arm64: cross build, the whole suite under qemu-aarch64-static, the package"
scripts/check-arm64.sh build-arm64 build-test

# Last, so the run closes on the test runner's summary.
echo "== test suite"
run_suite build-test
