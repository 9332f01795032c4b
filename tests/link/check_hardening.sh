#!/usr/bin/env bash
# check_hardening.sh READELF BINARY...
# Fails unless every BINARY has a read-only-after-relocation segment
# (PT_GNU_RELRO) and is bound at start: a dynamic binary carries BIND_NOW (or
# the NOW flag); a static one has no dynamic section and no interpreter, so no
# symbol is bound later.
set -euo pipefail
readelf=$1
shift
status=0
for binary in "$@"; do
  headers=$("$readelf" -lW "$binary")
  dynamic=$("$readelf" -dW "$binary")
  if ! grep -q 'GNU_RELRO' <<<"$headers"; then
    echo "$binary: no GNU_RELRO segment (link with -z relro)"
    status=1
  fi
  if grep -q 'There is no dynamic section' <<<"$dynamic"; then
    if grep -q 'INTERP' <<<"$headers"; then
      echo "$binary: an interpreter but no dynamic section"
      status=1
    fi
    echo "$binary: static, relro"
  elif grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic"; then
    echo "$binary: dynamic, bind now, relro"
  else
    echo "$binary: dynamic and bound lazily (link with -z now)"
    status=1
  fi
done
exit $status
