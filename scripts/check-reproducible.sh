#!/usr/bin/env bash
# Checks that the build is reproducible: builds the program as a source
# build makes it (static), and the package build with its two Debian
# packages, twice, from two copies of the tree at different paths (of
# different lengths) into different build directories, with the same
# SOURCE_DATE_EPOCH, and fails unless the programs, the manual pages and the
# packages of the two sides are the same, byte for byte. On a difference it
# shows which files in the packages differ.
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
    copy_tree "$src"
    cmake -S "$src" -B "$work/$side/build" -DCMAKE_BUILD_TYPE=Release -DORSOLAN_BUILD_TESTS=OFF >/dev/null
    cmake --build "$work/$side/build" --target orsolan-cli -j "$jobs" >/dev/null 2>"$work/$side.log" ||
        { cat "$work/$side.log" >&2; exit 1; }
    cmake -S "$src" -B "$work/$side/build-package" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DORSOLAN_STATIC=OFF -DORSOLAN_DEBIAN_BUILDFLAGS=ON -DORSOLAN_BUILD_TESTS=OFF >/dev/null
    cmake --build "$work/$side/build-package" -j "$jobs" >/dev/null 2>"$work/$side.log" ||
        { cat "$work/$side.log" >&2; exit 1; }
    (cd "$work/$side/build-package" && cpack -G DEB -B "$work/$side/package") >"$work/$side.log" 2>&1 ||
        { cat "$work/$side.log" >&2; exit 1; }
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
a=$work/a
b=$work/another-longer-path
compare "program (static)" "$a/build/orsolan-cli" "$b/build/orsolan-cli"
compare "program (package build)" "$a/build-package/orsolan-cli" "$b/build-package/orsolan-cli"
compare "manual page" "$a/build-package/orsolan-cli.1.gz" "$b/build-package/orsolan-cli.1.gz"
for deb in "$a"/package/*.deb; do
    compare "package $(basename "$deb")" "$deb" "$b/package/$(basename "$deb")"
done

if ((!same)); then
    for side in a another-longer-path; do
        for deb in "$work/$side"/package/*.deb; do
            unpacked=$work/$side/unpacked/$(basename "$deb" .deb)
            mkdir -p "$unpacked/control"
            dpkg-deb -x "$deb" "$unpacked/data"
            dpkg-deb -e "$deb" "$unpacked/control"
        done
    done
    echo "files that differ between the packages of the two sides:" >&2
    diff -rq "$a/unpacked" "$b/unpacked" >&2 || true
    exit 1
fi
echo "reproducible: two builds gave the same programs, manual page and packages"
