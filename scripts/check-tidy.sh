#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy: every finding is an error) over the C++
# sources of the repository, with the headers they include: the program, the
# vault core, lib/, the manual page generator, the tests, the benchmarks and
# the fuzz targets. The compile commands come from a build directory
# configured (not built) for it with clang 19, the fuzz targets and the
# benchmarks included; each source is checked once, as its first target
# compiles it. The probes of tests/lib/layering that must fail to compile
# are left out. Files run side by side, one per core.
#
#   scripts/check-tidy.sh [build directory, default build-tidy] [file...]
#
# With files, only those are checked.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-tidy}
shift $(($# > 0 ? 1 : 0))
tidy=${ORSOLAN_CLANG_TIDY:-clang-tidy-22}

cmake --preset tidy -B "$dir" >/dev/null
src=$PWD
mkdir -p "$dir/tidy"
# One compile command per source file of the repository.
python3 - "$dir/compile_commands.json" "$dir/tidy/compile_commands.json" "$src" <<'PY'
import json, sys
entries, out, src = json.load(open(sys.argv[1])), sys.argv[2], sys.argv[3] + "/"
seen, kept = set(), []
for e in entries:
    f = e["file"]
    if f in seen or not f.startswith(src) or f[len(src):].startswith("build"):
        continue
    if "/tests/lib/layering/reaches_" in f:
        continue
    seen.add(f)
    kept.append(e)
json.dump(kept, open(out, "w"), indent=1)
PY
if (($#)); then
  files=()
  for f in "$@"; do files+=("$(realpath "$f")"); done
else
  mapfile -t files < <(python3 -c 'import json, sys; print("\n".join(e["file"] for e in json.load(open(sys.argv[1]))))' \
    "$dir/tidy/compile_commands.json")
fi

logs=$dir/tidy/logs
rm -rf "$logs"
mkdir -p "$logs"
check() {
  local f=$1 log
  log=$logs/$(echo "${f#"$src"/}" | tr / _).log
  "$tidy" -p "$dir/tidy" --quiet "$f" >"$log" 2>&1 || touch "$log.failed"
}
export -f check
export tidy dir src logs
# shellcheck disable=SC2016  # the file name is expanded by the inner shell
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 1 bash -c 'check "$0"'

failed=$(find "$logs" -name '*.failed' | wc -l)
if ((failed)); then
  for f in "$logs"/*.failed; do
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Error while processing' \
      "${f%.failed}" || true
  done
  echo "check-tidy: clang-tidy finds faults in $failed of ${#files[@]} files" >&2
  exit 1
fi
echo "check-tidy: clang-tidy finds nothing in ${#files[@]} files and the headers they include"
