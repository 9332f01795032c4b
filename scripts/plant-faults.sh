#!/usr/bin/env bash
# Proves that the tests and the fuzz targets catch wrong answers, not only
# crashes: plants one fault at a time in a scratch copy of the tree, rebuilds,
# and requires that the unit tests named for the fault fail and that its fuzz
# targets, run from their seed corpora for at most the given time, report a
# finding. Before any fault, the same tests and targets must pass on the
# unchanged copy, so a failure is the fault's doing.
#
# A unit test binary may be named with a GoogleTest filter after a colon
# (e2e_terminal_test:OnTerminal.AStop*): then only the tests it selects run
# for that fault, and before any fault the filter must select at least one.
# Each fault rebuilds only the binaries and fuzz targets it names, in one
# release build and one fuzz build configured once; a fuzz target stops at
# its first finding, and the targets of one fault run side by side.
#
# Each fault is a sed substitution, tried on every C++ file under a folder so
# that it survives code moving between files there. It must change exactly
# one line: a pattern that no longer matches (the code changed) or matches
# more than once stops the script, so a stale fault is an error, never a
# silent pass.
#
#   scripts/plant-faults.sh [fuzz seconds per fault and target, default 60] [scratch directory, default build-faults]
#
# The fuzz targets are built with ${ORSOLAN_FUZZ_CXX:-clang++-19} under the
# sanitizers, as scripts/fuzz.sh builds them; the unit tests in a release
# build with the default compiler, as the test suite builds them.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scratch=${2:-build-faults}
cxx=${ORSOLAN_FUZZ_CXX:-clang++-19}
jobs=$(nproc)

# name | folder | sed substitution | unit test binaries that must fail | fuzz targets that must find it
faults=(
  "account index off by one where the account commands read it|cli/cmd/portfolio/cmd/account/flag|s/{ return c.Flags().GetInt(kIndexFlag); }/{ auto i = c.Flags().GetInt(kIndexFlag); if (i) ++*i; return i; }/|e2e_account_test|dispatch"
  "one character of the key-generation salt changed|lib/eip2333|s/= \"BLS-SIG-KEYGEN-SALT-\";/= \"BLS-SIG-KEYGEN-SALT_\";/|eip2333_test|path dispatch"
  "last mnemonic word shifted by one|lib/bip39|s/mnemonic\.append(list\[index\]);/mnemonic.append(list[w + 1 == words ? (index + 1) % kWordCount : index]);/|bip39_test|dispatch mnemonic"
  "checksum taken over all but the last entropy byte|lib/bip39|s/sha256::Sha256::Hash(entropy, /sha256::Sha256::Hash(entropy.first(entropy.size() - 1), /|bip39_test|mnemonic"
  "padding takes a second block one byte too early|lib/sha256|s/if (buffered_ > detail::kLengthOffset) {/if (buffered_ >= detail::kLengthOffset) {/|sha256_test|sha256 sha256_openssl"
  "every lane of the OpenSSL kernel compresses the first lane's block|lib/sha256|s/SHA256_Transform(lanes\[n\].state, lanes\[n\].block);/SHA256_Transform(lanes[n].state, lanes[0].block);/|sha256_compress_test eip2333_test_openssl|sha256_openssl path_openssl"
  "the larger-y bit of a compressed public key inverted|lib/bls|s/BN_cmp(y.get(), otherY.get()) > 0)/BN_cmp(y.get(), otherY.get()) < 0)/|bls_public_key_test|path"
  "final subtraction of r left out of the reduction|lib/eip2333|s/const std::uint32_t keepValue = 0U - static_cast<std::uint32_t>(top >> 63U);/const std::uint32_t keepValue = 0xFFFFFFFFU + 0U * static_cast<std::uint32_t>(top);/|mod_r_test|mod_r"
  "a failed write to standard output taken for success|cli/cmd|s/const int failure = lib::output::FlushAndCheck(streams.out);/const int failure = 0 * lib::output::FlushAndCheck(streams.out);/|cli_root_test e2e_output_test|dispatch"
  "SIGINT at the seed prompt not handled: echo stays off|cli/util/secretinput|s/SIGINT, *//|e2e_terminal_test:OnTerminal.AnEndingSignalRestoresTheTerminalAndEndsTheProcess|"
  "SIGQUIT at the seed prompt not handled: echo stays off|cli/util/secretinput|s/SIGQUIT, *//|e2e_terminal_test:OnTerminal.AnEndingSignalRestoresTheTerminalAndEndsTheProcess|"
  "SIGHUP at the seed prompt not handled: echo stays off|cli/util/secretinput|s/{SIGHUP, */{/|e2e_terminal_test:OnTerminal.AnEndingSignalRestoresTheTerminalAndEndsTheProcess|"
  "SIGTERM at the seed prompt not handled: echo stays off|cli/util/secretinput|s/SIGTERM, *//|e2e_terminal_test:OnTerminal.AnEndingSignalRestoresTheTerminalAndEndsTheProcess|"
  "Ctrl-Z at the seed prompt not handled: the terminal is not given back|cli/util/secretinput|s/^  install(SIGTSTP, onJobControlSignal);$/  {}/|e2e_terminal_test:OnTerminal.AStopIsFollowedByAFreshPrompt|"
  "a seed typed as a command word echoed in the unknown-command error|lib/command|s/\"unknown command \" + text::Quote(withhold::Withhold(words\[at\]))/\"unknown command \" + text::Quote(words[at])/|command_test e2e_bad_input_test|dispatch"
  "the keystore checksum taken over the first half of the derived key|lib/keystore|s/std::copy(key.data() + 16, key.data() + 32, input.data());/std::copy(key.data(), key.data() + 16, input.data());/|lib_keystore_test e2e_keystore_test|"
  "keystore hex fields shorter than their size accepted|lib/keystore|s/if (text.size() != 2 \\* out.size()) {/if (text.size() > 2 * out.size()) {/|lib_keystore_test|"
)

src="$scratch/src"
build="$scratch/build-test"
fuzz_build="$scratch/build-fuzz"
log="$scratch/log"
case "$scratch" in "" | / | . | ..) echo "refusing scratch directory '$scratch'"; exit 2 ;; esac
# A fresh copy and fresh builds every time: objects left from an interrupted
# run could still hold a fault.
rm -rf "$scratch"
mkdir -p "$src" "$log"
# The working tree as it is, uncommitted files included, without build output.
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$src"

field() { echo "$1" | cut -d'|' -f"$2"; }

# The one file under a folder of the copy whose C++ sources a substitution
# changes, if it changes exactly one line there; otherwise an error.
target_of() {
  local where=$1 expr=$2 total=0 hit="" f n
  while IFS= read -r -d '' f; do
    n=$(sed -e "$expr" "$f" | diff "$f" - | grep -c '^>' || true)
    if [ "$n" -gt 0 ]; then
      total=$((total + n))
      hit=$f
    fi
  done < <(find "$src/$where" -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0)
  if [ "$total" -ne 1 ]; then
    echo "STALE FAULT: the substitution changes $total lines under $where, not one: $expr" >&2
    return 1
  fi
  echo "$hit"
}

# Every fault must still apply before anything is built.
for f in "${faults[@]}"; do target_of "$(field "$f" 2)" "$(field "$f" 3)" >/dev/null; done

# A test field's binary (the part before any filter) and its filter.
binary_of() { echo "${1%%:*}"; }
filter_of() { if [[ $1 == *:* ]]; then echo "${1#*:}"; fi; }

all_tests=()
all_filtered=()
all_fuzz=()
for f in "${faults[@]}"; do
  read -r -a fault_tests <<<"$(field "$f" 4)"
  read -r -a fault_fuzz <<<"$(field "$f" 5)"
  for t in "${fault_tests[@]}"; do
    all_tests+=("$(binary_of "$t")")
    if [[ $t == *:* ]]; then all_filtered+=("$t"); fi
  done
  for x in "${fault_fuzz[@]}"; do all_fuzz+=("fuzz_$x"); done
done
mapfile -t all_tests < <(printf '%s\n' "${all_tests[@]}" | sort -u)
mapfile -t all_fuzz < <(printf '%s\n' "${all_fuzz[@]}" | grep . | sort -u)

{
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORSOLAN_WERROR=ON &&
    cmake -S "$src" -B "$fuzz_build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORSOLAN_FUZZ=ON \
      -DORSOLAN_BUILD_TESTS=OFF -DORSOLAN_WERROR=ON
} >"$log/configure" 2>&1 || { cat "$log/configure"; exit 1; }

# Builds the unit test binaries and the fuzz targets (fuzz_<name>) given,
# only those: a binary no fault names is left as the last build made it.
rebuild() {
  local tests=() fuzz=() x
  for x in "$@"; do
    if [[ $x == fuzz_* ]]; then fuzz+=("$x"); else tests+=("$x"); fi
  done
  {
    if ((${#tests[@]})); then cmake --build "$build" -j "$jobs" --target "${tests[@]}"; fi &&
      if ((${#fuzz[@]})); then cmake --build "$fuzz_build" -j "$jobs" --target "${fuzz[@]}"; fi
  } >"$log/build" 2>&1 || { tail -n 40 "$log/build"; return 1; }
}

# The tests of one unit-test binary (binary or binary:filter); extra
# arguments go to the binary.
run_tests() {
  local bin filter exe args=(--gtest_brief=1)
  bin=$(binary_of "$1")
  filter=$(filter_of "$1")
  exe=$(find "$build/tests" -type f -name "$bin" -perm -u+x | head -n 1)
  [ -n "$exe" ] || { echo "no test binary $bin"; return 2; }
  if [ -n "$filter" ]; then args+=(--gtest_filter="$filter"); fi
  (cd "$(dirname "$exe")" && "./$bin" "${args[@]}" "${@:2}") >"$log/test-$bin" 2>&1
}

# Runs a fuzz target from its corpus; 0 when it found something.
# A kernel variant (<target>_openssl, <target>_shani) reads its target's
# corpus and dictionary.
run_fuzz() {
  local t=$1 limit=$2 work="$scratch/fuzz/$1" base=${1%_openssl}
  base=${base%_shani}
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  local dict=()
  if [ -f "$src/fuzz/$base.dict" ]; then dict=(-dict="$src/fuzz/$base.dict"); fi
  ASAN_OPTIONS=abort_on_error=0:detect_leaks=0 \
    "$fuzz_build/fuzz/fuzz_$t" -max_total_time="$limit" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "${dict[@]}" "$work/corpus" "$src/fuzz/corpus/$base" >"$work/log" 2>&1 || true
  [ -n "$(ls "$work/artifacts")" ]
}

started=$(date +%s)
echo "== building the unchanged copy in $scratch"
rebuild "${all_tests[@]}" "${all_fuzz[@]}"
for t in "${all_tests[@]}"; do
  run_tests "$t" || { echo "$t fails without a fault:"; tail -n 30 "$log/test-$t"; exit 1; }
done
for t in "${all_filtered[@]}"; do
  run_tests "$t" --gtest_list_tests || { echo "$t cannot list its tests"; exit 1; }
  grep -q '^  ' "$log/test-$(binary_of "$t")" || { echo "STALE FAULT: the filter of $t selects no test" >&2; exit 1; }
done
for z in "${all_fuzz[@]}"; do
  if run_fuzz "${z#fuzz_}" 2; then
    echo "${z} finds something without a fault:"
    tail -n 30 "$scratch/fuzz/${z#fuzz_}/log"
    exit 1
  fi
done
echo "($(($(date +%s) - started)) s) unchanged copy: ${all_tests[*]} pass; ${all_fuzz[*]} find nothing in 2 s"

status=0
for f in "${faults[@]}"; do
  name=$(field "$f" 1)
  where=$(field "$f" 2)
  expr=$(field "$f" 3)
  read -r -a tests <<<"$(field "$f" 4)"
  read -r -a targets <<<"$(field "$f" 5)"
  file=$(target_of "$where" "$expr")
  cp "$file" "$log/pristine"
  sed -i -e "$expr" "$file"
  echo "== fault: $name (${file#"$src"/})"
  needed=()
  for t in "${tests[@]}"; do needed+=("$(binary_of "$t")"); done
  for t in "${targets[@]}"; do needed+=("fuzz_$t"); done
  if ! rebuild "${needed[@]}"; then
    echo "the faulty copy does not build"
    exit 1
  fi

  # The fuzz targets run side by side, in the background, while the unit
  # tests run; each leaves its verdict in its log folder.
  fuzzing=()
  for t in "${targets[@]}"; do
    (
      start=$(date +%s%N)
      if run_fuzz "$t" "$seconds"; then
        took=$((($(date +%s%N) - start) / 1000000))
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/fuzz/$t/log" | tail -n 1)
        rule=$(grep -m1 -E '^contract broken|differs from|^wrong|^HKDF' "$scratch/fuzz/$t/log" || echo 'a finding')
        echo "  caught by fuzz_$t after ${runs:-?} executions, ${took} ms: $rule" >"$scratch/fuzz/$t.verdict"
      else
        echo "  MISSED by fuzz_$t in ${seconds} s" >"$scratch/fuzz/$t.verdict"
        exit 1
      fi
    ) &
    fuzzing+=($!)
  done
  for t in "${tests[@]}"; do
    if run_tests "$t"; then
      echo "  MISSED by $t"
      status=1
    else
      echo "  caught by $t: $(grep -m1 -E '^\[  FAILED  \]' "$log/test-$(binary_of "$t")" || echo 'failed')"
    fi
  done
  for i in "${!fuzzing[@]}"; do
    wait "${fuzzing[$i]}" || status=1
    cat "$scratch/fuzz/${targets[$i]}.verdict"
  done
  cp "$log/pristine" "$file"
done

if [ "$status" -eq 0 ]; then echo "($(($(date +%s) - started)) s) every planted fault was caught"; fi
exit "$status"
