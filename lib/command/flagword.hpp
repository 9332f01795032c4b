// The flag-word grammar: how one command-line word reads as a flag, and
// where a flag's value comes from. Parsing a command's flags, matching
// command words, completion and the program's scrub of secret values from
// its arguments all read words through here, so they cannot disagree on
// what a word is or which word is a value.
//
// The reader only splits words; it looks nothing up. Callers find the flag a
// word names in whatever set they know and ask ValueOf with its kind.
// Nothing here allocates; every view points into the word given.
#pragma once

#include <cstddef>
#include <string_view>

#include "lib/command/flag.hpp"

namespace orsolan::lib::command {

enum class WordForm {
  Positional,  // "", "-", or a word that does not start with "-"
  Terminator,  // "--": every later word is positional
  Long,        // two dashes and a name: "--name", "--name=value"
  Letters,     // one dash and one-letter flags: "-h", "-hv", "-i5", "-i=5"
};

struct FlagWord {
  WordForm form = WordForm::Positional;
  // Long: the text after "--"; Letters: the text after "-" (read it with ReadFlagLetter).
  std::string_view body;
  // Long: the body up to its first "=". A name that starts with "-" or is
  // empty is bad syntax (see BadSyntax).
  std::string_view name;
  // The text after every leading dash, up to the first "=": the name the
  // word spells whatever its number of dashes ("seed" for -seed, ---seed=x).
  std::string_view spelled;
  bool hasValue = false;   // an "=" follows the leading dashes
  std::string_view value;  // the text after that first "="

  // A long word whose name starts with "-" or "=" ("---x", "--=x").
  [[nodiscard]] bool BadSyntax() const noexcept;
  // A word that spells a name of more than one letter with one dash, or any
  // name with three dashes or more: "-seed", "---seed". Such a word is a
  // slip for "--" + spelled.
  [[nodiscard]] bool Misdashed() const noexcept;
};

[[nodiscard]] FlagWord ReadFlagWord(std::string_view word) noexcept;

// Where a flag's value comes from.
enum class ValueFrom {
  Word,      // the word itself: the text after "=", or the letters after a value letter
  On,        // no value given: an on/off flag is switched on
  NextWord,  // the word that follows, whatever it looks like
};

// The value of the flag a long word names, given that flag's kind.
[[nodiscard]] ValueFrom ValueOf(const FlagWord& word, FlagKind kind) noexcept;

// The first letter of a run of one-letter flags, split from the rest.
struct FlagLetter {
  std::string_view letter;  // one UTF-8 character; an invalid byte stands alone
  std::string_view rest;    // the letters after it
};

// Splits the first letter off letters, which must not be empty.
[[nodiscard]] FlagLetter ReadFlagLetter(std::string_view letters) noexcept;

struct LetterValue {
  ValueFrom from = ValueFrom::On;
  std::string_view value;      // for ValueFrom::Word
  std::string_view remaining;  // the letters still to read: only after an on/off letter
};

// The value of the flag a letter names, given that flag's kind: "=value"
// after the letter (at least one character after the "="), else on for an
// on/off flag, else the rest of the word, else the next word.
[[nodiscard]] LetterValue ValueOf(const FlagLetter& letter, FlagKind kind) noexcept;

}  // namespace orsolan::lib::command
