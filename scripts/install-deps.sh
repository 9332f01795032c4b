#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages the build and the tests need,
# and only those that are missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config lld
  libssl-dev nlohmann-json3-dev libutf8proc-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
if [ "${1:-}" = "--test" ]; then
  packages+=(${ORSOLAN_TEST_PACKAGES:-})
  # Completion in each shell, rendering the manual page, and the Debian
  # packages: making them (dpkg-shlibdeps, file) and lintian's verdict on them.
  packages+=(bash-completion zsh fish groff-base man-db dpkg-dev file lintian)
  # The memory checker, and the fuzzers' compiler: clang 14 cannot compile
  # libstdc++ 12's <expected>, clang 19 can.
  packages+=(valgrind clang-19 libclang-rt-19-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
