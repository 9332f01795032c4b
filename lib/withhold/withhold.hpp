// What a message may echo of the words a user typed: nothing that has the
// shape of a secret typed where a word was expected. Two shapes count,
// over the whole echoed text (a list of words is read as one text, the
// words apart):
//   - hexadecimal: kHexDigits or more ASCII hex digits in groups with
//     nothing but separators between them: punctuation, symbols, spaces,
//     controls, format characters such as U+200B, space-like characters
//     such as U+00A0, marks and invalid bytes, in any number
//     ("4f2a-1c9e 8b7d…" is one run). A group is a run of letters and
//     numbers between separators; one that holds anything but hex digits
//     (a word such as "account") ends the count, and is itself withheld
//     only when it holds kHexDigits hex digits in a row. "_", the integer
//     grammar's digit separator, is no separator, so that an integer
//     written in groups ("1_000_000_000_000_000_000") is echoed as it was;
//   - a mnemonic: kListWords or more words of the BIP-39 English list in a
//     row, in any letter case, a word being a run of letters and anything
//     else between words. A flag's name (the text of a word that starts with
//     "-", up to its first "=") is passed over: it neither counts nor ends a
//     run, since the program's own flag names are list words ("--index").
// Every word that holds a character of such a run is withheld whole: it
// becomes one 'x' per character (an invalid byte counts as one), so its
// length on a terminal stays. Every other word is kept exactly as it is.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orsolan::lib::withhold {

// A run of this many hex digits is too long for any ordinary word; a seed has
// 32 at least, so half of one is caught too.
inline constexpr std::size_t kHexDigits = 16;
// Three list words in a row are no command line's words, and a mnemonic has
// twelve at least.
inline constexpr std::size_t kListWords = 3;

// For each word, whether it holds a character of a secret-shaped run
// counted over all of them.
[[nodiscard]] std::vector<bool> SecretWords(std::span<const std::string> words);

// The words as a message may show them: each one SecretWords marks withheld.
[[nodiscard]] std::vector<std::string> WithholdWords(std::span<const std::string> words);

// One word as a message may show it (WithholdWords of the word alone).
[[nodiscard]] std::string Withhold(std::string_view word);

}  // namespace orsolan::lib::withhold
