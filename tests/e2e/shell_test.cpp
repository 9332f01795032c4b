// The command shell through the real binary: help on every level, word
// matching, flag syntax, every parser message and the exit status.
#include <string>
#include <vector>

#include "tests/e2e/e2e.hpp"

namespace orsolan::tests::e2e {
namespace {

const std::string kSuggestPortfolio = "\n\nDid you mean this?\n\tportfolio\n";

std::vector<Case> HelpCases() {
  return {
      {"no words shows the root help", {}, kRootHelp, "", 0},
      {"root --help", {"--help"}, kRootHelp, "", 0},
      {"help alone shows the root help", {"help"}, kRootHelp, "", 0},
      {"-h swallows the next word and shows the root help", {"-h", "portfolio"}, kRootHelp, "", 0},
      {"-- ends matching, so the root help shows", {"--", "portfolio"}, kRootHelp, "", 0},
      {"a group alone shows its help", {"portfolio"}, kPortfolioHelp, "", 0},
      {"a group with an unknown word shows its help", {"portfolio", "nothing"}, kPortfolioHelp, "", 0},
      {"portfolio --help", {"portfolio", "--help"}, kPortfolioHelp, "", 0},
      {"portfolio -h", {"portfolio", "-h"}, kPortfolioHelp, "", 0},
      {"seed group", {"portfolio", "seed"}, kSeedGroupHelp, "", 0},
      {"account group", {"portfolio", "account"}, kAccountGroupHelp, "", 0},
      {"leaf help without its required flags", {"portfolio", "account", "create", "--help"}, kCreateHelp, "", 0},
      {"leaf help with -h=true", {"portfolio", "account", "create", "-h=true"}, kCreateHelp, "", 0},
      {"generate help", {"portfolio", "seed", "generate", "-h"}, kGenerateHelp, "", 0},
      {"help of a group", {"help", "portfolio"}, kPortfolioHelp, "", 0},
      {"help with an unknown deeper word", {"help", "portfolio", "nothing"}, kPortfolioHelp, "", 0},
      {"help of a leaf", {"help", "portfolio", "account", "create"}, kCreateHelp, "", 0},
      {"help of help", {"help", "help"}, kHelpCommandHelp, "", 0},
      {"help --help", {"help", "--help"}, kHelpCommandHelp, "", 0},
      {"unknown help topic", {"help", "nothing"}, "", "Unknown help topic [`nothing`]\n" + kRootUsageWithoutFlags, 0},
      {"unknown help topic lists every word",
       {"help", "nothing", "at all"},
       "",
       "Unknown help topic [`nothing` `at all`]\n" + kRootUsageWithoutFlags,
       0},
      {"unknown help topic with a control character is quoted",
       {"help", "bad\x1b[31m"},
       "",
       "Unknown help topic [\"bad\\x1b[31m\"]\n" + kRootUsageWithoutFlags,
       0},
      {"unknown help topic with a back quote is quoted",
       {"help", "a`b"},
       "",
       "Unknown help topic [\"a`b\"]\n" + kRootUsageWithoutFlags,
       0},
      {"unknown help topic with invalid UTF-8 is quoted",
       {"help", "\xff"},
       "",
       "Unknown help topic [\"\\xff\"]\n" + kRootUsageWithoutFlags,
       0},
  };
}

std::vector<Case> ErrorCases() {
  return {
      UnknownCommandCase("one letter short of portfolio is suggested", {"portflio"},
                         UnknownCommand("\"portflio\"", kSuggestPortfolio)),
      UnknownCommandCase("a prefix in any case is suggested", {"PORT"}, UnknownCommand("\"PORT\"", kSuggestPortfolio)),
      UnknownCommandCase("a word unlike any child has no suggestions", {"wallet"}, UnknownCommand("\"wallet\"")),
      UnknownCommandCase("help is never suggested", {"hepl"}, UnknownCommand("\"hepl\"")),
      UnknownCommandCase("a bool flag before the words swallows portfolio",
                         {"--mnemonic", "portfolio", "seed", "generate"}, UnknownCommand("\"seed\"")),
      UnknownCommandCase("invalid UTF-8 in a command word is escaped", {"\xc3\x28"},
                         UnknownCommand("\"\\xc3(\"")),
      UnknownCommandCase("control characters in a command word are escaped", {"a\tb\x7f\xc2\x85"},
                         UnknownCommand("\"a\\tb\\x7f\\u0085\"")),
      Failure("a flag the root does not know", {"--index", "5"}, "unknown flag: --index", kRootUsage),
      Failure("required flags are named in name order", {"portfolio", "account", "create"},
              "required flag(s) \"index\", \"seed\" not set", kCreateUsage),
      Failure("one missing required flag", {"portfolio", "account", "create", "--seed", ""},
              "required flag(s) \"index\" not set", kCreateUsage),
      Failure("help=false does not ask for help", {"portfolio", "account", "create", "--help=false"},
              "required flag(s) \"index\", \"seed\" not set", kCreateUsage),
      Failure("a bad flag fails even with -h", {"portfolio", "account", "create", "-h", "--index", "08"},
              "invalid argument \"08\" for \"--index\" flag: parsing \"08\": invalid syntax", kCreateUsage),
      Failure("an index beyond 64 bits", {"portfolio", "account", "create", "--index=9223372036854775808"},
              "invalid argument \"xxxxxxxxxxxxxxxxxxx\" for \"--index\" flag: parsing \"xxxxxxxxxxxxxxxxxxx\": "
              "value out of range",
              kCreateUsage),
      Failure("a value flag without its value", {"portfolio", "account", "create", "--index"},
              "flag needs an argument: --index", kCreateUsage),
      Failure("three dashes", {"portfolio", "account", "create", "---index", "1"}, "bad flag syntax: ---index",
              kCreateUsage),
      Failure("a flag name starting with =", {"portfolio", "account", "create", "--=1"}, "bad flag syntax: --=",
              kCreateUsage),
      Failure("an unknown long flag", {"portfolio", "seed", "generate", "--seeds", "x"}, "unknown flag: --seeds",
              kGenerateUsage),
      Failure("an unknown letter", {"portfolio", "seed", "generate", "-x"}, "unknown shorthand flag: 'x' in -x",
              kGenerateUsage),
      Failure("an unknown letter after h", {"portfolio", "seed", "generate", "-hq"},
              "unknown shorthand flag: 'q' in -q", kGenerateUsage),
      Failure("the help letter with an empty value", {"portfolio", "seed", "generate", "-h="},
              "unknown shorthand flag: '=' in -=", kGenerateUsage),
      Failure("an unknown letter that is a quote", {"portfolio", "seed", "generate", "-'"},
              "unknown shorthand flag: '\\'' in -'", kGenerateUsage),
      Failure("a bool flag with a word it cannot read", {"portfolio", "seed", "generate", "--mnemonic=maybe"},
              "invalid argument \"maybe\" for \"--mnemonic\" flag: parsing \"maybe\": invalid syntax",
              kGenerateUsage),
      Failure("the help flag with a word it cannot read", {"portfolio", "seed", "generate", "--help=yes"},
              "invalid argument \"yes\" for \"-h, --help\" flag: parsing \"yes\": invalid syntax", kGenerateUsage),
      Failure("help takes no flags of the program", {"help", "--seed", "x"}, "unknown flag: --seed",
              "Usage:\n  orsolan-cli help [command] [flags]\n\nFlags:\n  -h, --help   help for help\n"),
  };
}

class ShellHelp : public ::testing::TestWithParam<Case> {};
TEST_P(ShellHelp, PrintsExactly) { ExpectRun(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, ShellHelp, ::testing::ValuesIn(HelpCases()));

class ShellErrors : public ::testing::TestWithParam<Case> {};
TEST_P(ShellErrors, PrintsExactly) { ExpectRun(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, ShellErrors, ::testing::ValuesIn(ErrorCases()));

// The longest single argument Linux accepts, as a command word and as a flag.
TEST(ShellBadInput, LongestArgumentAsCommandWord) {
  const std::string word(128 * 1024 - 1, 'p');
  ExpectRun(UnknownCommandCase("128 KiB command word", {word}, UnknownCommand("\"" + word + "\"")));
}

TEST(ShellBadInput, LongestArgumentAsFlagName) {
  const std::string name(128 * 1024 - 3, 'n');
  ExpectRun(Failure("128 KiB flag name", {"portfolio", "seed", "generate", "--" + name}, "unknown flag: --" + name,
                    kGenerateUsage));
}

TEST(ShellBadInput, ThousandsOfArguments) {
  std::vector<std::string> args = {"portfolio", "seed", "generate", "--seed", "not hex"};
  args.insert(args.end(), 10000, "positional");
  ExpectRun({"10,000 positional words are ignored", args, "not hex\n", "", 0});
}

TEST(ShellBadInput, EmptyWordsArePositional) {
  ExpectRun({"empty words", {"", "portfolio", "", "seed", "generate", "--seed", "abc", ""}, "abc\n", "", 0});
}

}  // namespace
}  // namespace orsolan::tests::e2e
