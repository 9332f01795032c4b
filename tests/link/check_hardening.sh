#!/usr/bin/env bash
# check_hardening.sh READELF LINK FORTIFY CF PROGRAM ARCHIVES -- BINARY...
#
# Fails unless the program and every BINARY have a read-only-after-relocation
# segment (PT_GNU_RELRO) and are bound at start: a dynamic binary carries
# BIND_NOW (or the NOW flag); a static one without a dynamic section has no
# interpreter either, so no symbol is bound later.
#
# The program, linked as LINK says (static or dynamic), must moreover be
# position-independent (ELF type DYN, the PIE flag); static means static-PIE:
# no interpreter and no shared library. Its own code, the project's static
# libraries ARCHIVES (a ;-separated list, as CMake passes one), must call the
# stack protector's __stack_chk_fail, must call the checked __*_chk forms of
# the C library's functions when FORTIFY is ON, and every object of theirs
# must carry the x86 IBT and SHSTK marks of -fcf-protection when CF is ON. The
# program must hold __stack_chk_fail and, with FORTIFY, __*_chk functions:
# what lintian looks for in a package's program.
set -euo pipefail
readelf=$1 link=$2 fortify=$3 cf=$4 program=$5 archives=$6
shift 6
[[ ${1:-} == -- ]] && shift
status=0
fail() {
  echo "$1"
  status=1
}

bound_at_start() {
  local binary=$1 headers dynamic
  headers=$("$readelf" -lW "$binary")
  dynamic=$("$readelf" -dW "$binary")
  grep -q 'GNU_RELRO' <<<"$headers" || fail "$binary: no GNU_RELRO segment (link with -z relro)"
  if grep -q 'There is no dynamic section' <<<"$dynamic"; then
    if grep -q 'INTERP' <<<"$headers"; then fail "$binary: an interpreter but no dynamic section"; fi
    echo "$binary: static, relro"
  elif grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic"; then
    echo "$binary: bind now, relro"
  else
    fail "$binary: dynamic and bound lazily (link with -z now)"
  fi
}

for binary in "$program" "$@"; do bound_at_start "$binary"; done

# The program: position-independent, linked as configured.
header=$("$readelf" -hW "$program")
headers=$("$readelf" -lW "$program")
dynamic=$("$readelf" -dW "$program")
pie=0
if grep -Eq 'Type:[[:space:]]+DYN' <<<"$header" && grep -Eq '\(FLAGS_1\).*\bPIE\b' <<<"$dynamic"; then
  pie=1
  echo "$program: position-independent"
else
  fail "$program: not position-independent (ELF type $(sed -n 's/.*Type:[[:space:]]*//p' <<<"$header"))"
fi
if [[ $link == static ]]; then
  if grep -q 'INTERP' <<<"$headers" || grep -q '(NEEDED)' <<<"$dynamic"; then
    fail "$program: meant to be static, but it has an interpreter or shared libraries"
  elif ((pie)); then
    echo "$program: static-PIE"
  fi
fi
symbols=$("$readelf" -sW "$program")
grep -Eq ' __stack_chk_fail(@.*)?$' <<<"$symbols" || fail "$program: no __stack_chk_fail"
if [[ $fortify == ON ]]; then
  grep -Eq ' __[a-z0-9_]+_chk(@.*)?$' <<<"$symbols" || fail "$program: no __*_chk function"
fi

# The project's own code, as compiled.
IFS=';' read -r -a archive_list <<<"$archives"
calls=$(for archive in "${archive_list[@]}"; do "$readelf" -sW "$archive"; done | awk '$7 == "UND" {print $8}' | sort -u)
grep -qx '__stack_chk_fail' <<<"$calls" || fail "the project's code calls no __stack_chk_fail (-fstack-protector-strong)"
if [[ $fortify == ON ]]; then
  checked=$(grep -Ex '__[a-z0-9_]+_chk' <<<"$calls" | grep -vx '__stack_chk_fail' | paste -sd' ' || true)
  if [[ -n $checked ]]; then
    echo "the project's code calls $checked"
  else
    fail "the project's code calls no __*_chk function (_FORTIFY_SOURCE)"
  fi
fi
if [[ $cf == ON ]]; then
  unmarked=$(for archive in "${archive_list[@]}"; do "$readelf" -nW "$archive"; done |
    awk '/^File: / {if (file != "" && !marked) print file; file = $2; marked = 0}
         /x86 feature: .*IBT.*SHSTK/ {marked = 1}
         END {if (file != "" && !marked) print file}')
  if [[ -n $unmarked ]]; then
    fail "$(wc -l <<<"$unmarked") objects without the IBT and SHSTK marks (-fcf-protection), such as $(head -3 <<<"$unmarked" | paste -sd' ')"
  else
    echo "every object of the project's code is marked for IBT and SHSTK"
  fi
fi
exit $status
