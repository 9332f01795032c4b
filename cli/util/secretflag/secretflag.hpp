// The program's secret flags, declared once. A flag named here takes a
// secret as its value (a seed, a mnemonic), and so:
//   - its registration must be a text flag with an empty default
//     (cli/util/cliflag refuses anything else);
//   - its values are scrubbed from the process's arguments before any other
//     code of the program runs (cli/util/argvscrub, cli/early.cpp);
//   - the completion scripts never hand its value to the program (they are
//     generated from this table at build time, completion/);
//   - the dispatch fuzz target holds every message free of its values.
// A new secret flag is one more entry in kNames, and nothing else.
//
// The table is compile-time data, readable before any static initialiser
// has run, so the earliest code of the process may read it.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace orsolan::cli::util::secretflag {

// A seed in hexadecimal, or "-" for a line of standard input.
inline constexpr std::string_view kSeed = "seed";
// A mnemonic, or "-" for a line of standard input.
inline constexpr std::string_view kWords = "words";

inline constexpr std::array kNames = {kSeed, kWords};

// Whether `name` (without dashes) is a secret flag's.
[[nodiscard]] constexpr bool IsSecret(std::string_view name) noexcept {
  return std::ranges::find(kNames, name) != kNames.end();
}

}  // namespace orsolan::cli::util::secretflag
