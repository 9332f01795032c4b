// The flag-word grammar every reader of the command line shares: the form of
// a word, the name it spells whatever its dashes, where its value stands,
// and what a run of letters takes.
#include "lib/command/flagword.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orsolan::lib::command {
namespace {

TEST(FlagWord, Reads) {
  struct Row {
    std::string word;
    WordForm form;
    std::string name;
    std::string spelled;
    bool hasValue;
    std::string value;
    bool badSyntax;
    bool misdashed;
  };
  const std::vector<Row> rows = {
      {"", WordForm::Positional, "", "", false, "", false, false},
      {"-", WordForm::Positional, "", "", false, "", false, false},
      {"seed=x", WordForm::Positional, "", "", false, "", false, false},
      {"--", WordForm::Terminator, "", "", false, "", false, false},
      {"--seed", WordForm::Long, "seed", "seed", false, "", false, false},
      {"--seed=", WordForm::Long, "seed", "seed", true, "", false, false},
      {"--seed=a=b", WordForm::Long, "seed", "seed", true, "a=b", false, false},
      {"--=x", WordForm::Long, "", "", true, "x", true, false},
      {"---seed", WordForm::Long, "-seed", "seed", false, "", true, true},
      {"----seed=ab", WordForm::Long, "--seed", "seed", true, "ab", true, true},
      {"---", WordForm::Long, "-", "", false, "", true, false},
      {"-seed", WordForm::Letters, "", "seed", false, "", false, true},
      {"-seed=ab", WordForm::Letters, "", "seed", true, "ab", false, true},
      {"-s", WordForm::Letters, "", "s", false, "", false, false},
      {"-s=ab", WordForm::Letters, "", "s", true, "ab", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    const FlagWord w = ReadFlagWord(row.word);
    EXPECT_EQ(w.form, row.form);
    EXPECT_EQ(w.name, row.name);
    EXPECT_EQ(w.spelled, row.spelled);
    EXPECT_EQ(w.hasValue, row.hasValue);
    EXPECT_EQ(w.value, row.value);
    EXPECT_EQ(w.BadSyntax(), row.badSyntax);
    EXPECT_EQ(w.Misdashed(), row.misdashed);
  }
}

TEST(FlagWord, LettersOneAtATime) {
  struct Row {
    std::string letters;
    FlagKind kind;  // of the first letter's flag
    std::string letter;
    ValueFrom from;
    std::string value;
    std::string remaining;
  };
  const std::vector<Row> rows = {
      {"h", FlagKind::Bool, "h", ValueFrom::On, "", ""},
      {"hv", FlagKind::Bool, "h", ValueFrom::On, "", "v"},
      {"h=false", FlagKind::Bool, "h", ValueFrom::Word, "false", ""},
      // A lone "=" is no value: it is read as the next letter.
      {"h=", FlagKind::Bool, "h", ValueFrom::On, "", "="},
      {"i", FlagKind::Int, "i", ValueFrom::NextWord, "", ""},
      {"i5", FlagKind::Int, "i", ValueFrom::Word, "5", ""},
      {"i=5", FlagKind::Int, "i", ValueFrom::Word, "5", ""},
      {"i=", FlagKind::Int, "i", ValueFrom::Word, "=", ""},
      {"\xc3\xa9x", FlagKind::Bool, "\xc3\xa9", ValueFrom::On, "", "x"},
      {"\xff\xfe", FlagKind::Bool, "\xff", ValueFrom::On, "", "\xfe"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.letters);
    const FlagLetter letter = ReadFlagLetter(row.letters);
    EXPECT_EQ(letter.letter, row.letter);
    const LetterValue taken = ValueOf(letter, row.kind);
    EXPECT_EQ(taken.from, row.from);
    EXPECT_EQ(taken.value, row.value);
    EXPECT_EQ(taken.remaining, row.remaining);
  }
}

}  // namespace
}  // namespace orsolan::lib::command
