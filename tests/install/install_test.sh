#!/usr/bin/env bash
# Installs the build into a temporary prefix with `cmake --install`, checks
# that nothing lands outside the expected places, that the install manifest
# names every file installed (so that removing what it lists removes it all)
# and that the CMake package and the pkg-config file do not name the build
# or source tree, moves the prefix elsewhere (an installed tree must not
# depend on where it was installed), checks it with check_prefix.sh, and
# removes it as the README says: the files of the manifest, then the
# folders it names, after which only the folders any prefix has are left.
#
#   install_test.sh BUILD_DIR SOURCE_DIR [CMAKE_ARG...]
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

libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
[[ -n $libdir ]] || fail "no CMAKE_INSTALL_LIBDIR in $build/CMakeCache.txt"

cmake --install "$build" --prefix "$tmp/staged" >/dev/null
(cd "$tmp/staged" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$tmp/installed"
while IFS= read -r f; do
    case $f in
    bin/orsolan-cli | share/man/man1/orsolan-cli.1.gz | share/bash-completion/completions/orsolan-cli) ;;
    share/zsh/vendor-completions/_orsolan-cli | share/fish/vendor_completions.d/orsolan-cli.fish) ;;
    include/orsolan/*.hpp | "$libdir"/liborsolan*.a | "$libdir"/cmake/orsolan/*.cmake) ;;
    "$libdir"/pkgconfig/orsolan.pc) ;;
    *) fail "installed where nothing belongs: $f" ;;
    esac
done <"$tmp/installed"
[[ -x $tmp/staged/bin/orsolan-cli ]] || fail "bin/orsolan-cli is not executable"

sed "s|^$tmp/staged/||" "$build/install_manifest.txt" | LC_ALL=C sort >"$tmp/manifest"
diff "$tmp/installed" "$tmp/manifest" >&2 || fail "install_manifest.txt does not list what was installed"

if grep -rlF -e "$build" -e "$source" "$tmp/staged/$libdir/cmake/orsolan" "$tmp/staged/$libdir/pkgconfig"; then
    fail "the CMake package or the pkg-config file names the build or source tree"
fi

mv "$tmp/staged" "$tmp/moved"
bash "$source/tests/install/check_prefix.sh" "$tmp/moved" "$libdir" "$source" "$@"

p=$tmp/moved
sed "s|^$tmp/staged/|$p/|" "$build/install_manifest.txt" | xargs -d '\n' rm
rmdir "$p"/include/orsolan/lib/* "$p"/include/orsolan/lib "$p"/include/orsolan "$p"/"$libdir"/cmake/orsolan
rmdir --ignore-fail-on-non-empty "$p"/"$libdir"/cmake "$p"/"$libdir"/pkgconfig "$p"/share/man/man1 \
    "$p"/share/bash-completion/completions "$p"/share/bash-completion "$p"/share/zsh/vendor-completions \
    "$p"/share/zsh "$p"/share/fish/vendor_completions.d "$p"/share/fish
left=$(cd "$p" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | paste -sd' ')
expected=$(printf '%s\n' bin include lib "$libdir" share share/man | LC_ALL=C sort -u | paste -sd' ')
[[ $left == "$expected" ]] || fail "removed as the README says, the prefix still holds: $left"
