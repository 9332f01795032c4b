// The scrub of secret values from the process's arguments, so that ps and
// /proc/PID/cmdline stop showing them. Nothing here allocates, throws or
// calls the C library: the program runs it before any initialiser
// (cli/early.cpp), and Execute runs it again on the words it was given.
#pragma once

#include <cstddef>

namespace orsolan::cli::util::argvscrub {

// Calls visit(i, offset) for every value given to a secret flag
// (cli/util/secretflag) among argv[1..argc): the word after a "--name" word
// (offset 0), the text after "--name=" (offset just past the "="). The same
// goes for the slips "-name", "---name" and any other number of dashes
// before a secret flag's name: such a command line fails, but its value was
// typed as a secret. Words after "--" are positional and are not visited.
// Words are read with the parser's own flag-word grammar
// (lib/command/flagword.hpp), so what counts as a secret value here is what
// the parser and command-word matching take as one. A secret flag's word is
// taken for the flag wherever it stands, as the parser takes it, except as
// the value of another secret flag; taking one word too many as a value
// where another flag's value stood (such a line fails: no other value flag
// takes text) changes nothing, as the program reads its own copy. visit may
// point argv[i] at another copy of the same word.
template <class Visit>
void ForEachSecretValue(int argc, char** argv, Visit&& visit) noexcept;

// Overwrites with 'x', in place, every value ForEachSecretValue visits.
// Word count, word lengths and every other word are kept.
void ScrubSecretValues(int argc, char** argv) noexcept;

// Whether the word spells a secret flag with one or more dashes, with or
// without "=" and a value ("--seed", "-seed=ab"); sets `valueAt` to the
// offset of the value after the "=", or 0 when there is none. Exposed for
// ForEachSecretValue.
[[nodiscard]] bool ReadSecretFlagWord(const char* word, std::size_t& valueAt, bool& terminator) noexcept;

template <class Visit>
void ForEachSecretValue(int argc, char** argv, Visit&& visit) noexcept {
  for (int i = 1; i < argc; ++i) {
    std::size_t valueAt = 0;
    bool terminator = false;
    if (!ReadSecretFlagWord(argv[i], valueAt, terminator)) {
      if (terminator) return;
      continue;
    }
    if (valueAt != 0) {
      visit(i, valueAt);
    } else if (i + 1 < argc) {
      ++i;
      visit(i, std::size_t{0});
    }
  }
}

}  // namespace orsolan::cli::util::argvscrub
