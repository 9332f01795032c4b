#!/usr/bin/env bash
# Fails when cli/hot-symbols.txt names a function the linked program does not
# define: the link skips such names silently, so a stale list would only show
# as a higher peak memory. cli/hot-symbols.sh remakes the list.
#
#   hot_symbols_test.sh LIST PROGRAM
set -euo pipefail
list=$1
program=$2

missing=$(LC_ALL=C comm -23 <(LC_ALL=C sort -u "$list") \
  <(nm --defined-only "$program" | awk '{print $3}' | LC_ALL=C sort -u))
if [ -n "$missing" ]; then
  echo "$list names $(wc -l <<<"$missing") functions that $program does not define:" >&2
  echo "$missing" >&2
  echo "remake the list with cli/hot-symbols.sh" >&2
  exit 1
fi
echo "all $(wc -l <"$list") functions of $list are defined in $program"
