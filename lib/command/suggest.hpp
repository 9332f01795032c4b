// "Did you mean" matching of a mistyped command word against command names.
// Words come from the command line and may be arbitrarily long, so the edit
// distance is computed only inside a band around the diagonal: the cost is
// linear in the shorter text, never quadratic in the word.
#pragma once

#include <cstddef>
#include <string_view>

namespace orsolan::lib::command {

// True when a can be turned into b with at most limit insertions, deletions
// and substitutions of single bytes.
[[nodiscard]] bool WithinEditDistance(std::string_view a, std::string_view b, std::size_t limit);

// Whether a command named name is offered for the mistyped word: its ASCII
// lower-cased name is within edit distance 2 of the ASCII lower-cased word, or
// starts with it. Only ASCII letters are folded; other bytes compare as they are.
[[nodiscard]] bool IsSuggested(std::string_view name, std::string_view word);

}  // namespace orsolan::lib::command
