#!/usr/bin/env bash
# The test command. Installs what is missing, then runs the stages named on
# its command line, in the order given, or else every stage in the order
# below; fails on the first failure. Everything is built with warnings as
# errors.
#
#   scripts/test.sh [STAGE...]     scripts/test.sh --list
#
#   shell         shellcheck over the bash scripts; the zsh and fish
#                 completion parse (scripts/check-shell.sh)
#   format        C++ lines changed since .clang-format came are laid out as
#                 it says (scripts/check-format.sh)
#   tidy          clang-tidy over every C++ source (scripts/check-tidy.sh)
#   asan          the whole test suite under AddressSanitizer and
#                 UndefinedBehaviorSanitizer (preset asan)
#   release       the release build, benchmarks built but not run (preset
#                 release)
#   dynamic       the secret-hygiene tests and the link check on a
#                 dynamically linked release build (preset dynamic)
#   package       the two Debian packages: their contents, lintian, and as
#                 root installed with dpkg -i and removed
#   reproducible  two builds in different places give the same bytes
#   memcheck      the end-to-end suite under valgrind's memcheck
#   fuzz          each fuzz target for ORSOLAN_FUZZ_SECONDS (default 30)
#                 under the sanitizers, side by side
#   faults        known faults planted in a scratch copy; the tests and the
#                 fuzz targets must catch each one
#   arm64         the cross build, its whole suite and package checks under
#                 emulation
#   suite         the whole test suite of the release build, last so that a
#                 full run closes on the test runner's summary
set -euo pipefail
cd "$(dirname "$0")/.."
stages=(shell format tidy asan release dynamic package reproducible memcheck fuzz faults arm64 suite)
jobs=$(nproc)
# Every planted fault is found within a second, so the faults stage
# ends early; the fuzz stage takes about targets / cores times this.
fuzz_seconds=${ORSOLAN_FUZZ_SECONDS:-30}

build_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build "build-$1" -j "$jobs" "${@:2}" >/dev/null
}

run_suite() {
  ctest --test-dir "$1" --output-on-failure -j "$jobs" "${@:2}"
}

stage_shell() {
  echo "== shell scripts: shellcheck, and the zsh and fish completion parse"
  scripts/check-shell.sh
}

stage_format() {
  echo "== layout of the changed C++ lines (clang-format)"
  scripts/check-format.sh
}

stage_tidy() {
  echo "== clang-tidy"
  scripts/check-tidy.sh build-tidy
}

stage_asan() {
  echo "== sanitizer suite (address, undefined)"
  build_preset asan
  ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan
}

stage_release() {
  echo "== release build"
  build_preset release
}

stage_dynamic() {
  echo "== secret hygiene of the dynamically linked release build"
  build_preset dynamic --target orsolan-cli core_hygiene_test cli_hygiene_test e2e_cmdline_test e2e_hygiene_test
  run_suite build-dynamic --no-tests=error -R '^(Hygiene\.|RunningProgram\.|link_hardening$)'
}

stage_package() {
  echo "== Debian packages: lintian, installed with dpkg -i and removed"
  scripts/check-package.sh build-test-package
}

stage_reproducible() {
  echo "== reproducible build"
  scripts/check-reproducible.sh
}

stage_memcheck() {
  echo "== end-to-end suite under valgrind memcheck"
  scripts/memcheck.sh build-memcheck
}

stage_fuzz() {
  echo "== fuzzing (libFuzzer under address and undefined sanitizers), $fuzz_seconds s per target"
  scripts/fuzz.sh "$fuzz_seconds" build-fuzz
}

stage_faults() {
  echo "== planted faults: each must fail its unit tests and its fuzz targets"
  scripts/plant-faults.sh "$fuzz_seconds" build-faults
}

stage_arm64() {
  echo "== arm64: cross build, the whole suite under qemu-aarch64-static, the package"
  scripts/check-arm64.sh build-arm64 build-release
}

stage_suite() {
  build_preset release
  echo "== test suite"
  run_suite build-release
}

if [[ ${1:-} == --list ]]; then
  printf '%s\n' "${stages[@]}"
  exit 0
fi
chosen=("$@")
if ((${#chosen[@]} == 0)); then chosen=("${stages[@]}"); fi
for stage in "${chosen[@]}"; do
  if [[ " ${stages[*]} " != *" $stage "* ]]; then
    echo "test.sh: no stage '$stage'; the stages are: ${stages[*]}" >&2
    exit 2
  fi
done

scripts/install-deps.sh --test
for stage in "${chosen[@]}"; do
  echo "-- $SECONDS s since the start; next: $stage"
  "stage_$stage"
done
