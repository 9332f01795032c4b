// The shapes of a secret that a message never echoes: hexadecimal counted
// over any separators, and runs of BIP-39 words; and the ordinary words that
// stay exactly as they were.
#include "lib/withhold/withhold.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orsolan::lib::withhold {
namespace {

const std::string kSeed = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";
std::string X(std::size_t n) { return std::string(n, 'x'); }

// The seed in groups of `size` digits joined by `separator`.
std::string Grouped(std::size_t size, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < kSeed.size(); i += size) {
    if (i != 0) out += separator;
    out += kSeed.substr(i, size);
  }
  return out;
}

struct WordCase {
  const char* name;
  std::string word;
  bool withheld;
};

TEST(Withhold, OneWord) {
  const std::vector<WordCase> cases = {
      {"an empty word", "", false},
      {"a command word", "portfolio", false},
      {"a flag word", "--index=12", false},
      {"15 digits", "0123456789abcde", false},
      {"16 digits", "0123456789abcdef", true},
      {"the seed", kSeed, true},
      {"groups of four joined by dashes", Grouped(4, "-"), true},
      {"groups of eight joined by spaces", Grouped(8, " "), true},
      {"groups of two joined by colons", Grouped(2, ":"), true},
      {"digits apart by a zero-width space", Grouped(3, "\u200b"), true},
      {"digits apart by a no-break space", Grouped(5, "\u00a0"), true},
      {"digits apart by an ideographic space and a word joiner", Grouped(4, "\u3000\u2060"), true},
      {"digits apart by combining marks", Grouped(6, "\u0301"), true},
      {"digits apart by invalid bytes", Grouped(7, "\xff"), true},
      {"digits apart by runs of punctuation", Grouped(4, " -- ./ "), true},
      {"15 digits in groups", "0123-4567-89ab-cde", false},
      {"a letter ends the count", "0123456g789abcdef", false},
      {"16 in a row withhold a word with other letters", "0123456789abcdefg", true},
      {"a letter of another script ends it", "01234567\u0436789abcdef", false},
      {"a digit of another script ends it", "01234567\u0663789abcdef", false},
      {"an integer in groups of the integer grammar", "1_000_000_000_000_000_000", false},
      {"a date and time", "2024-01-31T12:30:45", false},
      {"an address", "192.168.1.20:443", false},
      {"three list words", "abandon ability able", true},
      {"twelve list words", "legal winner thank year wave sausage worth useful legal winner thank yellow", true},
      {"list words in capitals", "ABANDON Ability ABLE", true},
      {"list words apart by other separators", "abandon,ability\u200bable", true},
      {"list words after a flag's name", "--words=abandon ability able", true},
      {"two list words", "abandon ability", false},
      {"a word not on the list ends a run", "abandon ability portfolio able about", false},
      {"flag names are passed over", "--account-seed-index", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shown = Withhold(c.word);
    if (c.withheld) {
      EXPECT_EQ(shown.find_first_not_of('x'), std::string::npos) << shown;
      EXPECT_NE(shown, c.word);
    } else {
      EXPECT_EQ(shown, c.word);
    }
  }
}

// One 'x' per character, so the word keeps its width on a terminal.
TEST(Withhold, OneXPerCharacter) {
  EXPECT_EQ(Withhold(Grouped(4, "\u200b")), X(64 + 15));
  EXPECT_EQ(Withhold("\xff" + kSeed), X(65));
  EXPECT_EQ(Withhold("\xc3\xa9" + Grouped(8, " ")), X(1 + 64 + 7));
}

struct ListCase {
  const char* name;
  std::vector<std::string> words;
  std::vector<std::string> shown;
};

// A list of words is read as one text: a secret spread over several words
// withholds each of them, and only them.
TEST(Withhold, WordsReadTogether) {
  const std::vector<ListCase> cases = {
      {"ordinary words", {"portfolio", "account", "create"}, {"portfolio", "account", "create"}},
      {"a seed in eight-digit words", {"4f2a1c9e", "8b7d6e5f", "0a1b2c3d", "4e5f6a7b"}, {X(8), X(8), X(8), X(8)}},
      {"only the words of the run", {"portfolio", "4f2a1c9e", "8b7d6e5f", "seed"}, {"portfolio", X(8), X(8), "seed"}},
      {"a command word between ends the run",
       {"4f2a1c9e", "portfolio", "8b7d6e5f"},
       {"4f2a1c9e", "portfolio", "8b7d6e5f"}},
      {"a word that starts with hex letters is not a group",
       {"4f2a1c9e8b7d6e5f0a1b", "account", "cafe"},
       {X(20), "account", "cafe"}},
      {"a mnemonic typed as words", {"abandon", "ability", "able", "portfolio"}, {X(7), X(7), X(4), "portfolio"}},
      {"two list words are kept", {"account", "seed", "portfolio"}, {"account", "seed", "portfolio"}},
      {"flag names between list words pass", {"abandon", "--index", "ability", "able"}, {X(7), "--index", X(7), X(4)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithholdWords(c.words), c.shown);
  }
}

struct WithholdCase {
  std::string name;
  std::string word;
  std::string shown;
};

// The single words every message withheld before digits were counted over
// separators: each is still withheld, or still shown, by the same rule.
TEST(Withhold, HidesEveryWordWithALongHexRun) {
  const std::string seed = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";
  const std::string half = seed.substr(0, 32);
  const auto x = [](std::size_t n) { return std::string(n, 'x'); };
  const std::vector<WithholdCase> cases = {
      {"an empty word", "", ""},
      {"an ordinary word", "portfolio", "portfolio"},
      {"15 digits in a row are shown", "0123456789abcde", "0123456789abcde"},
      {"16 digits in a row are not", "0123456789abcdef", x(16)},
      {"upper-case digits count", "0123456789ABCDEF", x(16)},
      {"15 and 15 digits apart are one grouped number", "0123456789abcde-0123456789abcde", x(31)},
      {"a whole seed", seed, x(64)},
      {"the shortest seed with one character changed in its middle", half.substr(0, 15) + "g" + half.substr(16), x(32)},
      {"the shortest seed with one character put in its middle", half.substr(0, 16) + "g" + half.substr(16), x(33)},
      {"the word around the digits goes too", "--seed:" + seed, x(71)},
      {"an out-of-range integer in hexadecimal", "0x8000000000000000", x(18)},
      {"a long decimal number", "18446744073709551615", x(20)},
      // One x per character, not per byte, so the word keeps its length on a terminal.
      {"a letter of two bytes is one character", "\xc3\xa9" + seed, x(65)},
      {"an invalid byte is one character", "\xff" + seed, x(65)},
      {"a control character is withheld with the rest", "\x1b[2J" + seed, x(68)},
      {"a long run of other letters is shown", std::string(100, 'g'), std::string(100, 'g')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Withhold(c.word), c.shown);
  }
}

}  // namespace
}  // namespace orsolan::lib::withhold
