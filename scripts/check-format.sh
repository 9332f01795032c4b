#!/usr/bin/env bash
# Checks that the C++ lines changed since a base commit are laid out as
# .clang-format says (clang-format 19). Only changed lines are held to it:
# the code before .clang-format was laid out by hand, and reformatting it
# all at once would collide with every branch in flight. The base is
# ORSOLAN_FORMAT_BASE, or else the commit that added .clang-format; the
# working tree is compared with it, uncommitted changes included.
#
#   scripts/check-format.sh            check
#   scripts/check-format.sh --fix      lay out the changed lines in place
set -euo pipefail
cd "$(dirname "$0")/.."
format=${ORSOLAN_CLANG_FORMAT:-clang-format-19}

base=${ORSOLAN_FORMAT_BASE:-$(git log --diff-filter=A --format=%H -- .clang-format | tail -n 1)}
if [[ -z $base ]]; then base=HEAD; fi  # .clang-format not committed yet
if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  echo "check-format: base commit $base is not in this clone (a shallow clone?); set ORSOLAN_FORMAT_BASE" >&2
  exit 2
fi

if [[ ${1:-} == --fix ]]; then
  git "clang-format-${format##*-}" --binary "$format" --extensions cpp,hpp "$base" || true
  exit 0
fi

diff=$(git "clang-format-${format##*-}" --binary "$format" --extensions cpp,hpp --diff "$base" -- || true)
if [[ -n $diff && $diff != "no modified files to format" && $diff != *"did not modify any files"* ]]; then
  echo "$diff"
  echo "check-format: lines changed since ${base:0:12} are not laid out as .clang-format says;" \
    "scripts/check-format.sh --fix lays them out" >&2
  exit 1
fi
echo "check-format: every C++ line changed since ${base:0:12} is laid out as .clang-format says"
