#!/usr/bin/env bash
# Checks an installed orsolan-cli the way its users meet it: every file in
# its place, the program, its manual page found by man, each shell's
# completion loaded from its standard folder, and the library, by building
# the consumer project here against it twice: with CMake's
# find_package(orsolan), and with the compiler alone and pkg-config.
#
#   check_prefix.sh PREFIX LIBDIR SOURCE_DIR [CMAKE_ARG...]
#
# PREFIX is where it is installed (/usr for the packages, or any other
# prefix), LIBDIR the libraries' folder under it (lib, or lib/<multiarch>);
# CMAKE_ARGs go to the consumer's configure step, and its
# CMAKE_CXX_COMPILER and CMAKE_EXE_LINKER_FLAGS to the pkg-config build.
set -euo pipefail
prefix=$1
libdir=$2
source=$(cd "$3" && pwd)
shift 3

fail() {
    echo "FAIL ($prefix): $*" >&2
    exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for f in bin/orsolan-cli share/man/man1/orsolan-cli.1.gz share/bash-completion/completions/orsolan-cli \
    share/zsh/vendor-completions/_orsolan-cli share/fish/vendor_completions.d/orsolan-cli.fish \
    include/orsolan/orsolan.hpp include/orsolan/lib/error/error.hpp include/orsolan/lib/secret/secret.hpp \
    "$libdir"/liborsolan.a "$libdir"/cmake/orsolan/orsolanConfig.cmake \
    "$libdir"/cmake/orsolan/orsolanConfigVersion.cmake "$libdir"/cmake/orsolan/orsolanTargets.cmake \
    "$libdir"/pkgconfig/orsolan.pc; do
    [[ -f $prefix/$f ]] || fail "not installed: $f"
done

seed=d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3
key=01c43275c1e2d81e2a00588822c614bbc7c274c53559ca6fde51fd3150e90f5c

# The program, found on PATH.
got=$(env -i PATH="$prefix/bin:/usr/bin:/bin" orsolan-cli portfolio account create --seed "$seed" --index 0) ||
    fail "orsolan-cli failed"
[[ $got == "$key" ]] || fail "orsolan-cli gave the key [$got]"
words=$(env -i PATH="$prefix/bin:/usr/bin:/bin" orsolan-cli portfolio seed generate --mnemonic --seed "$seed")

# The manual page, found by man in the prefix's man folder.
page=$(env -i PATH=/usr/bin:/bin MANPATH="$prefix/share/man" man -w orsolan-cli) ||
    fail "man does not find orsolan-cli under $prefix/share/man"
[[ $page == "$prefix/share/man/man1/orsolan-cli.1.gz" ]] || fail "man found $page"
env -i PATH=/usr/bin:/bin MANPATH="$prefix/share/man" MANWIDTH=80 man orsolan-cli 2>&1 | grep -q "^NAME" ||
    fail "man does not show the page"

# Completion, each shell loading the script from its standard folder.
drivers=$source/tests/completion
mkdir -p "$tmp/home"
complete_in() {
    env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$tmp/home" XDG_DATA_DIRS="$prefix/share" LC_ALL=C.UTF-8 \
        timeout 60 "$@"
}
got=$(complete_in bash --norc --noprofile "$drivers/complete.bash" "$prefix/share" "orsolan-cli por") ||
    fail "bash completion: $got"
[[ $got == portfolio ]] || fail "bash completion offered [$got]"
got=$(complete_in zsh -f "$drivers/complete.zsh" "$prefix/share" "orsolan-cli por") || fail "zsh completion: $got"
[[ $got == portfolio ]] || fail "zsh completion offered [$got]"
got=$(complete_in fish "$drivers/complete.fish" "orsolan-cli por") || fail "fish completion: $got"
[[ $got == $'portfolio\tManage portfolio' ]] || fail "fish completion offered [$got]"

# The library, from a project of its own.
expected="key $key
mnemonic $words
new seed 32 bytes, fresh
without a seed: no seed was provided"
check_consumer() {
    local how=$1 program=$2 got
    got=$("$program" "$seed") || fail "the consumer built with $how failed: $got"
    [[ $got == "$expected" ]] || fail "the consumer built with $how printed:
$got
expected:
$expected"
}

cmake -S "$source/tests/install/consumer" -B "$tmp/consumer" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$tmp/consumer.log" 2>&1 ||
    { cat "$tmp/consumer.log" >&2; fail "the consumer does not configure against the installed package"; }
found=$(sed -n 's/^orsolan_DIR:PATH=//p' "$tmp/consumer/CMakeCache.txt")
[[ $found == "$prefix/$libdir/cmake/orsolan" ]] || fail "find_package(orsolan) found [$found]"
cmake --build "$tmp/consumer" >"$tmp/consumer.log" 2>&1 ||
    { cat "$tmp/consumer.log" >&2; fail "the consumer does not build against the installed library"; }
check_consumer CMake "$tmp/consumer/consumer"

# Without CMake: /usr is on pkg-config's own path, any other prefix is named.
cxx=c++
ldflags=""
for arg in "$@"; do
    case $arg in
    -DCMAKE_CXX_COMPILER=*) cxx=${arg#*=} ;;
    -DCMAKE_EXE_LINKER_FLAGS=*) ldflags=${arg#*=} ;;
    esac
done
pkg_config=(env PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config)
if [[ $prefix == /usr ]]; then pkg_config=(env -u PKG_CONFIG_PATH pkg-config); fi
found=$("${pkg_config[@]}" --variable=pcfiledir orsolan) || fail "pkg-config does not find orsolan"
[[ $found == "$prefix/$libdir/pkgconfig" ]] || fail "pkg-config found orsolan in [$found]"
# shellcheck disable=SC2046,SC2086  # the flags are words
"$cxx" -std=c++23 -O2 -o "$tmp/consumer-pc" "$source/tests/install/consumer/main.cpp" \
    $("${pkg_config[@]}" --cflags orsolan) $ldflags $("${pkg_config[@]}" --libs orsolan) >"$tmp/pc.log" 2>&1 ||
    { cat "$tmp/pc.log" >&2; fail "the consumer does not build with pkg-config's flags"; }
check_consumer pkg-config "$tmp/consumer-pc"
echo "$prefix: program, manual page, completion and library (CMake and pkg-config): ok"
