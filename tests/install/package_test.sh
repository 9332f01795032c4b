#!/usr/bin/env bash
# Makes the two Debian packages of a build configured for them (dynamic,
# under /usr) with `cpack -G DEB` into OUT_DIR, and checks them: the control
# fields, the contents (paths, owners, modes, nothing in the other package's
# place), the program's linking (the system's libcrypto, bind now,
# read-only relocations) and what is stripped; then unpacks both with
# `dpkg -x` and checks the unpacked /usr with check_prefix.sh. The packages
# stay in OUT_DIR.
#
#   package_test.sh BUILD_DIR SOURCE_DIR OUT_DIR [CMAKE_ARG...]
#
# scripts/check-package.sh runs lintian on them and installs them for real.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
shift 3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

rm -f "$out"/*.deb
(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out") >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
cli=$out/orsolan-cli_${version}_${arch}.deb
dev=$out/liborsolan-dev_${version}_${arch}.deb
for deb in "$cli" "$dev"; do
    [[ -f $deb ]] || fail "no $deb; made: $(ls "$out")"
done
debs=("$out"/*.deb)
((${#debs[@]} == 2)) || fail "cpack made more than the two packages: ${debs[*]}"
rm -rf "$out/_CPack_Packages"

# Control fields: NAME VALUE, a value with * matching as a pattern.
check_fields() {
    local deb=$1 name expected got
    shift
    while (($#)); do
        name=$1 expected=$2
        shift 2
        got=$(dpkg-deb --field "$deb" "$name")
        # shellcheck disable=SC2053  # the expected value may be a pattern
        [[ $got == $expected ]] || fail "$(basename "$deb"): $name is [$got], not [$expected]"
    done
}
common=(Version "$version" Architecture "$arch" Priority optional Source orsolan-cli Maintainer "?*<?*@?*>")
check_fields "$cli" Package orsolan-cli Section utils "${common[@]}" \
    Depends "*libc6*" Depends "*libssl3*"
check_fields "$dev" Package liborsolan-dev Section libdevel "${common[@]}" Depends "libssl-dev (>= 3), libutf8proc-dev"

# Contents: only the expected paths, all owned by root, the program
# executable and everything else read-only.
check_contents() {
    local deb=$1 pattern=$2 mode owner path
    while read -r mode owner _ _ _ path; do
        path=${path#./}
        [[ $owner == root/root ]] || fail "$path is owned by $owner"
        if [[ $mode == d* ]]; then
            [[ $mode == drwxr-xr-x ]] || fail "$path has mode $mode"
            continue
        fi
        # shellcheck disable=SC2053
        [[ $path == $pattern ]] || fail "$(basename "$deb") holds $path"
        if [[ $path == usr/bin/* ]]; then
            [[ $mode == -rwxr-xr-x ]] || fail "$path has mode $mode"
        else
            [[ $mode == -rw-r--r-- ]] || fail "$path has mode $mode"
        fi
    done < <(dpkg-deb --contents "$deb")
}
cli_files="@(usr/bin/orsolan-cli|usr/share/man/man1/orsolan-cli.1.gz|usr/share/bash-completion/completions/orsolan-cli"
cli_files+="|usr/share/zsh/vendor-completions/_orsolan-cli|usr/share/fish/vendor_completions.d/orsolan-cli.fish"
cli_files+="|usr/share/doc/orsolan-cli/@(copyright|changelog.gz))"
dev_files="@(usr/include/orsolan/*.hpp|usr/lib/$multiarch/liborsolan*.a|usr/lib/$multiarch/cmake/orsolan/*.cmake"
dev_files+="|usr/lib/$multiarch/pkgconfig/orsolan.pc|usr/share/doc/liborsolan-dev/@(copyright|changelog.gz))"
shopt -s extglob
check_contents "$cli" "$cli_files"
check_contents "$dev" "$dev_files"

root=$tmp/root
dpkg -x "$cli" "$root"
dpkg -x "$dev" "$root"

# The documents: the machine-readable copyright file, and the changelog of
# this version, compressed without a name or a time in its header.
for package in orsolan-cli liborsolan-dev; do
    doc=$root/usr/share/doc/$package
    head -1 "$doc/copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
        fail "$package: copyright is not in the machine-readable format"
    grep -qx "License: Apache-2.0" "$doc/copyright" || fail "$package: copyright names no Apache-2.0 license"
    head -1 < <(zcat "$doc/changelog.gz") | grep -q "^orsolan-cli ($version) " ||
        fail "$package: changelog.gz does not start with version $version"
done
for gz in "$root/usr/share/doc/orsolan-cli/changelog.gz" "$root/usr/share/man/man1/orsolan-cli.1.gz"; do
    # gzip's header: bytes 4 to 7 are the time, a set bit 3 of byte 3 a name.
    header=$(od -An -tx1 -N8 "$gz" | tr -d ' \n')
    [[ $header == 1f8b080000000000 ]] || fail "$gz carries a name or a time (header $header)"
done

# The program: linked against the system's libcrypto (so that security
# updates of libssl3 reach it), every symbol bound at start-up and its
# relocations read-only afterwards, and no compiler notes left in it.
program=$root/usr/bin/orsolan-cli
readelf -d "$program" | grep -q 'NEEDED.*\[libcrypto\.so\.3\]' || fail "the program does not link libcrypto.so.3"
readelf -d "$program" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail "the program is not linked with -z now"
readelf -lW "$program" | grep -q GNU_RELRO || fail "the program is not linked with -z relro"
if readelf -SW "$program" | grep -Eq ' \.(comment|symtab|debug_info) '; then fail "the program is not stripped"; fi
for archive in "$root/usr/lib/$multiarch"/liborsolan*.a; do
    if readelf -SW "$archive" | grep -Eq ' \.(comment|debug_info) '; then fail "$(basename "$archive") is not stripped"; fi
done

bash "$source/tests/install/check_prefix.sh" "$root/usr" "lib/$multiarch" "$source" "$@"
