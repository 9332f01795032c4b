#!/usr/bin/env bash
# Measures what a /proc scanner and an early crash catch of a seed given on
# the command line (see bench/exposure.c):
#   bench/exposure.sh PROGRAM [SCAN_RUNS [CRASH_RUNS]]   (default 1000 and 300)
set -euo pipefail
program=$(realpath "$1")
scans=${2:-1000}
crashes=${3:-300}
tool=$(mktemp)
trap 'rm -f "$tool"' EXIT
cc -O2 -pthread -o "$tool" "$(dirname "$0")/exposure.c"
"$tool" scan "$program" "$scans"
"$tool" crash "$program" "$crashes"
