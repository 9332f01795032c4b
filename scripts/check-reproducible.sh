#!/usr/bin/env bash
# Checks that the build is reproducible: builds the program and its Debian
# package twice, from two copies of the tree at different paths (of
# different lengths) into different build directories, with the same
# SOURCE_DATE_EPOCH, and fails unless the two binaries and the two packages
# are the same, byte for byte. On a difference it shows which files in the
# packages differ.
#
# SOURCE_DATE_EPOCH defaults to the time of the last commit. The copies are
# of the working tree (tracked files and new ones that git does not ignore),
# so uncommitted changes are checked too.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy_tree() {
    local dest=$1
    mkdir -p "$dest"
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard |
            tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$dest"
    else
        tar --exclude='./build*' -cf - . | tar -xf - -C "$dest"
    fi
}

build_once() {
    local side=$1
    local src=$work/$side/src
    local build=$work/$side/build
    copy_tree "$src"
    cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORSOLAN_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$jobs" >/dev/null 2>"$work/$side.log" || { cat "$work/$side.log" >&2; exit 1; }
    (cd "$build" && cpack -G DEB -B "$work/$side/package" >/dev/null)
}

build_once a
build_once another-longer-path

same=1
compare() {
    local what=$1 first=$2 second=$3
    if cmp -s "$first" "$second"; then
        echo "same: $what ($(sha256sum <"$first" | cut -c1-16))"
    else
        echo "DIFFERENT: $what" >&2
        same=0
    fi
}
deb_a=$(ls "$work"/a/package/*.deb)
deb_b=$(ls "$work"/another-longer-path/package/*.deb)
compare "program" "$work/a/build/orsolan-cli" "$work/another-longer-path/build/orsolan-cli"
compare "manual page" "$work/a/build/orsolan-cli.1" "$work/another-longer-path/build/orsolan-cli.1"
compare "package $(basename "$deb_a")" "$deb_a" "$deb_b"

if ((!same)); then
    for side in a another-longer-path; do
        mkdir -p "$work/$side/unpacked/control"
        dpkg-deb -x "$(ls "$work/$side"/package/*.deb)" "$work/$side/unpacked/data"
        dpkg-deb -e "$(ls "$work/$side"/package/*.deb)" "$work/$side/unpacked/control"
    done
    echo "files that differ between the two packages:" >&2
    diff -rq "$work/a/unpacked" "$work/another-longer-path/unpacked" >&2 || true
    exit 1
fi
echo "reproducible: two builds gave the same program and package"
