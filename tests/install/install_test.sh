#!/usr/bin/env bash
# Installs the build into a temporary prefix with `cmake --install`, checks
# that nothing lands outside the expected places and that the CMake package
# does not name the build or source tree, moves the prefix elsewhere (an
# installed tree must not depend on where it was installed), then checks it
# with check_prefix.sh.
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

cmake --install "$build" --prefix "$tmp/staged" >/dev/null
while IFS= read -r f; do
    case $f in
    bin/orsolan-cli | share/man/man1/orsolan-cli.1 | share/bash-completion/completions/orsolan-cli) ;;
    share/zsh/vendor-completions/_orsolan-cli | share/fish/vendor_completions.d/orsolan-cli.fish) ;;
    include/orsolan/*.hpp | lib/liborsolan*.a | lib/cmake/orsolan/*.cmake) ;;
    *) fail "installed where nothing belongs: $f" ;;
    esac
done < <(cd "$tmp/staged" && find . -type f -printf '%P\n' | LC_ALL=C sort)
[[ -x $tmp/staged/bin/orsolan-cli ]] || fail "bin/orsolan-cli is not executable"

if grep -rlF -e "$build" -e "$source" "$tmp/staged/lib/cmake/orsolan"; then
    fail "the CMake package names the build or source tree"
fi

mv "$tmp/staged" "$tmp/moved"
bash "$source/tests/install/check_prefix.sh" "$tmp/moved" "$source" "$@"
