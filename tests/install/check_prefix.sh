#!/usr/bin/env bash
# Checks an installed orsolan-cli the way its users meet it: every file in
# its place, the program, its manual page found by man, each shell's
# completion loaded from its standard folder, and the library, by building
# the consumer project here against it with find_package(orsolan).
#
#   check_prefix.sh PREFIX SOURCE_DIR [CMAKE_ARG...]
#
# PREFIX is where it is installed (/usr for the package, or any other
# prefix); CMAKE_ARGs go to the consumer's configure step. With
# ORSOLAN_TEST_WRAPPER set (words separated by spaces, as the build sets it
# to its emulator in a cross build), the installed program and the consumer
# run under that command, and the program the shells find on PATH is a
# script that runs the installed one under it.
set -euo pipefail
prefix=$1
source=$(cd "$2" && pwd)
shift 2

fail() {
    echo "FAIL ($prefix): $*" >&2
    exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

read -r -a wrapper <<<"${ORSOLAN_TEST_WRAPPER:-}"
bin=$prefix/bin
if ((${#wrapper[@]})); then
    bin=$tmp/bin
    mkdir "$bin"
    printf '#!/bin/sh\nexec %s "$@"\n' "$(printf '%q ' "${wrapper[@]}" "$prefix/bin/orsolan-cli")" >"$bin/orsolan-cli"
    chmod +x "$bin/orsolan-cli"
fi

for f in bin/orsolan-cli share/man/man1/orsolan-cli.1 share/bash-completion/completions/orsolan-cli \
    share/zsh/vendor-completions/_orsolan-cli share/fish/vendor_completions.d/orsolan-cli.fish \
    include/orsolan/orsolan.hpp include/orsolan/lib/error/error.hpp include/orsolan/lib/secret/secret.hpp \
    lib/liborsolan.a lib/cmake/orsolan/orsolanConfig.cmake lib/cmake/orsolan/orsolanConfigVersion.cmake \
    lib/cmake/orsolan/orsolanTargets.cmake; do
    [[ -f $prefix/$f ]] || fail "not installed: $f"
done

seed=d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3
key=01c43275c1e2d81e2a00588822c614bbc7c274c53559ca6fde51fd3150e90f5c

# The program, found on PATH.
[[ $(env -i PATH="$prefix/bin:/usr/bin:/bin" sh -c 'command -v orsolan-cli') == "$prefix/bin/orsolan-cli" ]] ||
    fail "orsolan-cli is not found on PATH in $prefix/bin"
got=$(env -i PATH="$bin:/usr/bin:/bin" orsolan-cli portfolio account create --seed "$seed" --index 0) ||
    fail "orsolan-cli failed"
[[ $got == "$key" ]] || fail "orsolan-cli gave the key [$got]"
words=$(env -i PATH="$bin:/usr/bin:/bin" orsolan-cli portfolio seed generate --mnemonic --seed "$seed")

# The manual page, found by man in the prefix's man folder.
page=$(env -i PATH=/usr/bin:/bin MANPATH="$prefix/share/man" man -w orsolan-cli) ||
    fail "man does not find orsolan-cli under $prefix/share/man"
[[ $page == "$prefix/share/man/man1/orsolan-cli.1" ]] || fail "man found $page"

# Completion, each shell loading the script from its standard folder.
drivers=$source/tests/completion
mkdir -p "$tmp/home"
complete_in() {
    env -i PATH="$bin:/usr/bin:/bin" HOME="$tmp/home" XDG_DATA_DIRS="$prefix/share" LC_ALL=C.UTF-8 \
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
cmake -S "$source/tests/install/consumer" -B "$tmp/consumer" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$tmp/consumer.log" 2>&1 ||
    { cat "$tmp/consumer.log" >&2; fail "the consumer does not configure against the installed package"; }
found=$(sed -n 's/^orsolan_DIR:PATH=//p' "$tmp/consumer/CMakeCache.txt")
[[ $found == "$prefix/lib/cmake/orsolan" ]] || fail "find_package(orsolan) found [$found]"
cmake --build "$tmp/consumer" >"$tmp/consumer.log" 2>&1 ||
    { cat "$tmp/consumer.log" >&2; fail "the consumer does not build against the installed library"; }
got=$("${wrapper[@]}" "$tmp/consumer/consumer" "$seed") || fail "the consumer failed: $got"
expected="key $key
mnemonic $words
new seed 32 bytes, fresh
without a seed: no seed was provided"
[[ $got == "$expected" ]] || fail "the consumer printed:
$got
expected:
$expected"
echo "$prefix: program, manual page, completion and library: ok"
