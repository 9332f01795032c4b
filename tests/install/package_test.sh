#!/usr/bin/env bash
# Makes the Debian package of the build with `cpack -G DEB`, checks its
# control fields (dependencies computed by dpkg-shlibdeps when the program
# links shared libraries) and its contents (paths, owners, modes), unpacks it
# with `dpkg -x` and checks the unpacked /usr with check_prefix.sh.
#
#   package_test.sh BUILD_DIR SOURCE_DIR [CMAKE_ARG...]
#
# The package itself is installed for real with dpkg -i by
# scripts/check-package.sh.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
shift 2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
debs=("$tmp"/out/orsolan-cli_"$version"_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "not one orsolan-cli_${version}_*.deb; made: $(ls "$tmp/out")"
deb=${debs[0]}

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == orsolan-cli ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
# The architecture is the one of the program the package holds (a cross
# build's, not the build machine's, checked once unpacked), and the file is
# named after it.
arch=$(field Architecture)
[[ $(basename "$deb") == "orsolan-cli_${version}_${arch}.deb" ]] || fail "$(basename "$deb") for Architecture: $arch"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
# A program linked against shared libraries depends on the packages that
# hold them; a static one needs none.
if readelf -d "$build/orsolan-cli" | grep -q '(NEEDED)'; then
    [[ $(field Depends) == *libc6* ]] || fail "dynamically linked, but Depends is [$(field Depends)]"
fi

# Contents: only the expected paths, all owned by root, the program
# executable and everything else read-only.
while read -r mode owner _ _ _ path; do
    path=${path#./}
    [[ $owner == root/root ]] || fail "$path is owned by $owner"
    case $mode in
    d*)
        [[ $mode == drwxr-xr-x ]] || fail "$path has mode $mode"
        continue
        ;;
    esac
    case $path in
    usr/bin/orsolan-cli) [[ $mode == -rwxr-xr-x ]] || fail "$path has mode $mode" ;;
    usr/share/man/man1/orsolan-cli.1 | usr/share/bash-completion/completions/orsolan-cli | \
        usr/share/zsh/vendor-completions/_orsolan-cli | usr/share/fish/vendor_completions.d/orsolan-cli.fish | \
        usr/include/orsolan/*.hpp | usr/lib/liborsolan*.a | usr/lib/cmake/orsolan/*.cmake)
        [[ $mode == -rw-r--r-- ]] || fail "$path has mode $mode"
        ;;
    *) fail "the package holds $path" ;;
    esac
done < <(dpkg-deb --contents "$deb")

dpkg -x "$deb" "$tmp/root"
machine=$(readelf -h "$tmp/root/usr/bin/orsolan-cli" | sed -n 's/^ *Machine: *//p')
case $arch/$machine in
amd64/"Advanced Micro Devices X86-64" | arm64/AArch64) ;;
*) fail "Architecture: $arch, for a program of machine [$machine]" ;;
esac
bash "$source/tests/install/check_prefix.sh" "$tmp/root/usr" "$source" "$@"
