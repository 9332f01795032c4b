// Parsing the selected command's flags from its words, and the messages of a
// flag word that cannot be parsed: "bad flag syntax", "unknown flag",
// "unknown shorthand flag", "flag needs an argument".
#include <string>

#include "lib/command/flagword.hpp"
#include "lib/command/internal.hpp"
#include "lib/text/text.hpp"
#include "lib/withhold/withhold.hpp"

namespace orsolan::lib::command {
namespace {

// A malformed flag word as a message shows it: up to its first "=" (kept),
// since what follows may be a value, and a value may be a secret; withheld
// whole when what is left may still hold one. The unknown letter of a letter
// run is the first character of what is shown, so it is withheld with it.
std::string shown(std::string_view word) {
  const std::size_t eq = word.find('=');
  return withhold::Withhold(eq == std::string_view::npos ? word : word.substr(0, eq + 1));
}

// The shown word, quoted when it holds a character a terminal would not show
// as it is.
std::string echoed(std::string_view word) { return text::QuoteUnlessShown(shown(word)); }

// One word of letters after a single dash: consumes the next word from
// words[next] when the last letter needs it.
Status parseLetters(FlagSet& set, std::string_view letters, std::span<const std::string> words, std::size_t& next) {
  while (!letters.empty()) {
    const FlagLetter letter = ReadFlagLetter(letters);
    Flag* f = LookupShorthand(set, letter.letter);
    if (f == nullptr) {
      return error::Fail("unknown shorthand flag: " + text::QuoteLetter(shown(letters)) + " in -" + echoed(letters));
    }
    const LetterValue taken = ValueOf(letter, f->kind);
    std::string_view value = taken.value;
    if (taken.from == ValueFrom::On) {
      value = "true";
    } else if (taken.from == ValueFrom::NextWord) {
      if (next == words.size()) {
        return error::Fail("flag needs an argument: " + text::QuoteLetter(letter.letter) + " in -" +
                           echoed(letter.letter));
      }
      value = words[next++];
    }
    letters = taken.remaining;
    if (auto stored = SetFlagValue(*f, value); !stored) return stored;
  }
  return {};
}

Status parseLong(FlagSet& set, const FlagWord& word, std::string_view whole, std::span<const std::string> words,
                 std::size_t& next) {
  if (word.BadSyntax()) return error::Fail("bad flag syntax: " + echoed(whole));
  Flag* f = set.Lookup(word.name);
  if (f == nullptr) return error::Fail("unknown flag: --" + echoed(word.name));
  std::string_view value;
  switch (ValueOf(word, f->kind)) {
    case ValueFrom::Word:
      value = word.value;
      break;
    case ValueFrom::On:
      value = "true";
      break;
    case ValueFrom::NextWord:
      if (next == words.size()) return error::Fail("flag needs an argument: " + echoed(whole));
      value = words[next++];
      break;
  }
  return SetFlagValue(*f, value);
}

}  // namespace

Result<std::vector<std::string>> ParseFlags(FlagSet& set, std::span<const std::string> words) {
  std::vector<std::string> positional;
  std::size_t next = 0;
  while (next < words.size()) {
    const std::string& word = words[next++];
    const FlagWord read = ReadFlagWord(word);
    Status parsed;
    switch (read.form) {
      case WordForm::Positional:
        positional.push_back(word);
        continue;
      case WordForm::Terminator:
        positional.insert(positional.end(), words.begin() + static_cast<std::ptrdiff_t>(next), words.end());
        return positional;
      case WordForm::Long:
        parsed = parseLong(set, read, word, words, next);
        break;
      case WordForm::Letters:
        parsed = parseLetters(set, read.body, words, next);
        break;
    }
    if (!parsed) return error::Fail(parsed.error());
  }
  return positional;
}

}  // namespace orsolan::lib::command
