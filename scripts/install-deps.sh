#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages the build of the program needs
# (with --test: those of the tests, the benchmarks and every stage of the
# test command too), and only those that are missing. As root it runs
# apt-get itself, as another user through sudo; without sudo it names the
# packages to install as root and fails.
set -euo pipefail

packages=(
  g++ cmake make pkg-config lld
  libssl-dev nlohmann-json3-dev libutf8proc-dev libsodium-dev
)
if [ "${1:-}" = "--test" ]; then
  # GoogleTest and GoogleMock for the tests, Google Benchmark for bench/.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev)
  read -r -a extra <<<"${ORSOLAN_TEST_PACKAGES:-}"
  packages+=("${extra[@]}")
  # Completion in each shell, rendering the manual page, and the Debian
  # packages: making them (dpkg-shlibdeps, file) and lintian's verdict on them.
  packages+=(bash-completion zsh fish groff-base man-db dpkg-dev file lintian)
  # The memory checker, and the fuzzers' compiler: clang 14 cannot compile
  # libstdc++ 12's <expected>, clang 19 can.
  packages+=(valgrind clang-19 libclang-rt-19-dev)
  # The lint stages: shellcheck, clang-format 19 on changed lines, and
  # clang-tidy 22 (three times as fast as 19: it skips the system headers'
  # code) with python3 to pick its compile commands.
  packages+=(shellcheck clang-format-19 clang-tidy-22 python3)
  # The arm64 cross build, its suite under the emulator and its package
  # (scripts/check-arm64.sh); dpkg-shlibdeps reads the dependencies of a
  # dynamically linked arm64 program from the arm64 runtime packages.
  packages+=(g++-aarch64-linux-gnu qemu-user-static lintian
    libssl-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libutf8proc-dev:arm64 libsodium-dev:arm64 libstdc++6:arm64)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: these Debian packages are missing: ${missing[*]}" >&2
    echo "install-deps: there is no sudo here; as root, run: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]} (apt-get${sudo:+ through sudo}; this takes a while)" >&2
# Packages of another architecture need it added first (before the update,
# which then fetches its package lists too).
for p in "${missing[@]}"; do
  case $p in
  *:*)
    arch=${p#*:}
    dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
    ;;
  esac
done
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
