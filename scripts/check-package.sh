#!/usr/bin/env bash
# Builds the two Debian packages, orsolan-cli and liborsolan-dev, in a build
# directory of their own (configured here as a package build: the program
# linked dynamically and built with Debian's hardening flags, installed under
# /usr), checks their fields and contents and the unpacked tree
# (tests/install/package_test.sh), and runs lintian on them, which must
# report no error, no warning and no hardening tag of any level. Then, as
# root, installs both for real with dpkg -i, checks the installed program,
# manual page, completion and library as a user meets them (the consumer
# built with CMake and with pkg-config, tests/install/check_prefix.sh on
# /usr), removes both with dpkg -r and checks that nothing of theirs is
# left: no file, and no folder that was not there before.
#
#   scripts/check-package.sh [BUILD_DIR [CMAKE_ARG...]]    (default: build-test-package)
#
# Installing needs root, and it leaves alone a machine that already has an
# orsolan-cli or a liborsolan-dev in /usr (installed by dpkg or by hand), so
# as never to replace or remove someone's copy: then it says so and stops
# after lintian.
#
# A cross build (CMAKE_ARGs naming a toolchain file) has its packages checked
# the same way, with its toolchain for the consumers and ORSOLAN_TEST_WRAPPER
# (the emulator) for the programs, and is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test-package}
shift $(($# > 0 ? 1 : 0))
export LC_ALL=C.UTF-8

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DORSOLAN_STATIC=OFF \
    -DORSOLAN_DEBIAN_BUILDFLAGS=ON -DORSOLAN_BUILD_TESTS=OFF -DORSOLAN_WERROR=ON "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
build=$(cd "$build" && pwd)

tmp=$(mktemp -d)
installed=()
cleanup() {
    if ((${#installed[@]})); then dpkg -r "${installed[@]}" >/dev/null 2>&1 || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

# A cross build's consumers are built with its toolchain and compiler.
consumer=()
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:FILEPATH=//p' "$build/CMakeCache.txt")
if [[ -n $toolchain ]]; then
    [[ $toolchain == /* ]] || toolchain=$PWD/$toolchain
    compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake)
    consumer=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_CXX_COMPILER="$compiler")
fi
bash tests/install/package_test.sh "$build" . "$tmp/out" "${consumer[@]}"
debs=("$tmp"/out/orsolan-cli_*.deb "$tmp"/out/liborsolan-dev_*.deb)

# lintian complains of running as root, on standard error; that is all it says there.
# Its hardening tags (hardening-no-fortify-functions, hardening-no-relro, ...)
# are mostly of the info level, shown only with --display-info.
lintian --display-info --fail-on error,warning "${debs[@]}" >"$tmp/lintian.log" \
    2> >(grep -v "running with root privileges" >&2) ||
    { cat "$tmp/lintian.log"; echo "check-package: lintian reports errors or warnings" >&2; exit 1; }
cat "$tmp/lintian.log"
if grep -q ' hardening-' "$tmp/lintian.log"; then
    echo "check-package: lintian finds the program's hardening missing" >&2
    exit 1
fi
echo "check-package: lintian reports no error, no warning and no hardening tag on $(basename -a "${debs[@]}" | paste -sd' ')"

arch=$(dpkg-deb --field "${debs[0]}" Architecture)
if [[ $arch != "$(dpkg --print-architecture)" ]]; then
    echo "check-package: not installed, the packages are for $arch, this machine is $(dpkg --print-architecture)"
    exit 0
fi
if [[ $(id -u) -ne 0 ]]; then
    echo "check-package: not installed, dpkg -i needs root"
    exit 0
fi
for package in orsolan-cli liborsolan-dev; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    if [[ -n $status && $status != not-installed ]]; then
        echo "check-package: not installed, $package is already installed"
        exit 0
    fi
done
if [[ -e /usr/bin/orsolan-cli || -e /usr/include/orsolan ]]; then
    echo "check-package: not installed, /usr already holds an orsolan-cli"
    exit 0
fi

# Every path in the packages, and those of them that exist before.
for deb in "${debs[@]}"; do dpkg-deb --contents "$deb"; done | awk '{print substr($6, 2)}' | sed 's|/$||' |
    LC_ALL=C sort -u >"$tmp/paths"
while read -r path; do
    if [[ -e $path ]]; then echo "$path"; fi
done <"$tmp/paths" >"$tmp/before"

installed=(orsolan-cli liborsolan-dev)
dpkg -i "${debs[@]}" >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log" >&2; echo "check-package: dpkg -i failed" >&2; exit 1; }
[[ $(env -i PATH=/usr/local/bin:/usr/bin:/bin sh -c 'command -v orsolan-cli') == /usr/bin/orsolan-cli ]] ||
    { echo "check-package: orsolan-cli is not on PATH after dpkg -i" >&2; exit 1; }
bash tests/install/check_prefix.sh /usr "lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" .

dpkg -r "${installed[@]}" >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log" >&2; echo "check-package: dpkg -r failed" >&2; exit 1; }
installed=()
while read -r path; do
    if [[ -e $path ]]; then echo "$path"; fi
done <"$tmp/paths" >"$tmp/after"
if ! diff "$tmp/before" "$tmp/after" >"$tmp/left"; then
    echo "check-package: left after dpkg -r:" >&2
    grep '^>' "$tmp/left" >&2
    exit 1
fi
echo "check-package: $(basename -a "${debs[@]}" | paste -sd' ') install with dpkg -i, work, and dpkg -r removes them"
