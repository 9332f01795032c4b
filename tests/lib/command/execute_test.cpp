// One invocation from words to outcome on a program-shaped tree: which
// command is selected, how flags are read, every parser message, the help
// command, and the streams and result each path ends with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lib/command/tree.hpp"

namespace orsolan::lib::command::testing {
namespace {

void ExpectOutcome(const Outcome& got, const Outcome& want) {
  EXPECT_EQ(got.out, want.out) << "stdout";
  EXPECT_EQ(got.err, want.err) << "stderr";
  EXPECT_EQ(got.error, want.error) << "returned error";
  EXPECT_EQ(got.calls, want.calls) << "run operations";
}

class Dispatch : public Tree {
 protected:
  void RunRows(const std::vector<Row>& rows) {
    // The rows run one after another on one tree: each must be unaffected
    // by the ones before it.
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      ExpectOutcome(Run(row.args), row.expected);
    }
  }
};

const std::string kCreate = "create index=1 secret=s args=[]";

TEST_F(Dispatch, SelectsTheCommand) {
  RunRows({
      {"no words shows the root help", {}, Shown(kRootHelp)},
      {"--help at the root", {"--help"}, Shown(kRootHelp)},
      {"-h at the root", {"-h"}, Shown(kRootHelp)},
      {"-h swallows the next word while matching", {"-h", "store"}, Shown(kRootHelp)},
      {"-- ends matching", {"--", "store"}, Shown(kRootHelp)},
      {"an empty word is no command word", {""}, Shown(kRootHelp)},
      {"a group alone shows its help", {"store"}, Shown(kStoreHelp)},
      {"a group with an unknown word shows its help", {"store", "nothing"}, Shown(kStoreHelp)},
      {"a group with an unknown word before a child name", {"store", "nothing", "key"}, Shown(kStoreHelp)},
      {"a group --help", {"store", "--help"}, Shown(kStoreHelp)},
      {"a group -h before its child swallows the child", {"store", "-h", "key"}, Shown(kStoreHelp)},
      {"a sub-group", {"store", "key"}, Shown(kKeyHelp)},
      {"a leaf runs", {"store", "key", "create", "--index", "1", "--secret", "s"}, Ran({kCreate})},
      {"a value flag before the command words", {"--secret", "s", "store", "key", "create", "--index", "1"},
       Ran({kCreate})},
      {"value flags between the command words", {"store", "--index", "1", "key", "--secret", "s", "create"},
       Ran({kCreate})},
      {"flags with = before the words carry no next word",
       {"--index=1", "store", "--secret=s", "key", "create"},
       Ran({kCreate})},
      {"empty words between the command words", {"", "store", "", "key", "create", "--index=1", "--secret=s", ""},
       Ran({"create index=1 secret=s args=[,,]"})},
      {"a value flag with only its value after it ends matching", {"--secret", "store"},
       Failed("unknown flag: --secret", kRootUsage)},
      {"one dash before a value flag's name takes its value along", {"-secret", "s", "store", "key", "create", "--index", "1"},
       Failed("unknown shorthand flag: 's' in -secret", kCreateUsage)},
      {"so do three", {"store", "---secret", "s", "key", "create", "--index", "1"},
       Failed("bad flag syntax: ---secret", kCreateUsage)},
      {"a name of another leaf's value flag counts too", {"-index", "1", "store", "note", "write"},
       Failed("unknown shorthand flag: 'i' in -index", kWriteUsage)},
      {"one dash before an on/off flag's name takes nothing", {"-loud", "store", "note", "write"},
       Failed("unknown shorthand flag: 'l' in -loud", kWriteUsage)},
      {"a one-dash word that is no flag's name takes nothing", {"-sec", "store"},
       Failed("unknown shorthand flag: 's' in -sec", kStoreUsage)},
      {"an on/off flag unknown above the leaf swallows a command word",
       {"--loud", "store", "note", "write"},
       UnknownCommand("unknown command \"note\" for \"tool\"")},
      {"a leaf's own on/off flag does not swallow at its own level",
       {"store", "note", "write", "--loud", "x"},
       Ran({"write loud=true(given) text= args=[x]"})},
      {"names are matched case-sensitively", {"Store"}, UnknownCommand("unknown command \"Store\" for \"tool\"\n\nDid you mean this?\n\tstore\n")},
      {"a command word after -- is positional", {"store", "note", "write", "--", "more"},
       Ran({"write loud=false text= args=[more]"})},
      {"the command word is removed where it stands, not where it recurs",
       {"store", "note", "write", "--text", "write", "write"},
       Ran({"write loud=false text=write args=[write]"})},
  });
}

TEST_F(Dispatch, ParsesFlags) {
  RunRows({
      {"a bare on/off flag is on; false after it is a positional word",
       {"store", "note", "write", "--loud", "false"},
       Ran({"write loud=true(given) text= args=[false]"})},
      {"=false switches off and counts as given", {"store", "note", "write", "--loud=false"},
       Ran({"write loud=false(given) text= args=[]"})},
      {"every on word", {"store", "note", "write", "--loud=T"}, Ran({"write loud=true(given) text= args=[]"})},
      {"an empty value after =", {"store", "note", "write", "--text="}, Ran({"write loud=false text= args=[]"})},
      {"a value with = in it", {"store", "note", "write", "--text=a=b"}, Ran({"write loud=false text=a=b args=[]"})},
      {"the next word is the value whatever it looks like", {"store", "note", "write", "--text", "--loud"},
       Ran({"write loud=false text=--loud args=[]"})},
      {"even --", {"store", "note", "write", "--text", "--"}, Ran({"write loud=false text=-- args=[]"})},
      {"a flag given twice keeps the last value", {"store", "note", "write", "--text", "a", "--text=b"},
       Ran({"write loud=false text=b args=[]"})},
      {"positional words keep their order", {"store", "note", "write", "b", "-", "", "a", "--", "--loud", "-h"},
       Ran({"write loud=false text= args=[b,-,,a,--loud,-h]"})},
      {"integer forms", {"store", "key", "create", "--index", "0x10", "--secret", ""},
       Ran({"create index=16 secret= args=[]"})},
      {"a leading 0 is octal", {"store", "key", "create", "--index=010", "--secret=s"},
       Ran({"create index=8 secret=s args=[]"})},
      {"the lowest index", {"store", "key", "create", "--index=-9223372036854775808", "--secret=s"},
       Ran({"create index=-9223372036854775808 secret=s args=[]"})},
      {"-h=true asks for help", {"store", "key", "create", "-h=true"}, Shown(kCreateHelp)},
      {"help without the required flags", {"store", "key", "create", "--help"}, Shown(kCreateHelp)},
      {"-h among other letters", {"store", "note", "write", "-hh"}, Shown(kWriteHelp)},
      {"--help=false does not ask for help", {"store", "note", "write", "--help=false"},
       Ran({"write loud=false text= args=[]"})},
      {"the last help flag wins", {"store", "note", "write", "-h", "--help=0"}, Ran({"write loud=false text= args=[]"})},
  });
}

TEST_F(Dispatch, ReportsFlagErrors) {
  RunRows({
      {"required flags are named in name order", {"store", "key", "create"},
       Failed("required flag(s) \"index\", \"secret\" not set", kCreateUsage)},
      {"an empty value counts as given", {"store", "key", "create", "--secret", ""},
       Failed("required flag(s) \"index\" not set", kCreateUsage)},
      {"--help=false checks the required flags", {"store", "key", "create", "--help=false"},
       Failed("required flag(s) \"index\", \"secret\" not set", kCreateUsage)},
      {"a bad flag fails even with -h", {"store", "key", "create", "-h", "--index", "08"},
       Failed("invalid argument \"08\" for \"--index\" flag: parsing \"08\": invalid syntax", kCreateUsage)},
      {"an out of range index, withheld for its 19 digits in a row",
       {"store", "key", "create", "--index=9223372036854775808"},
       Failed("invalid argument \"xxxxxxxxxxxxxxxxxxx\" for \"--index\" flag: parsing \"xxxxxxxxxxxxxxxxxxx\": "
              "value out of range",
              kCreateUsage)},
      {"an invalid value is quoted with escapes", {"store", "key", "create", "--index", "1\n\xff"},
       Failed("invalid argument \"1\\n\\xff\" for \"--index\" flag: parsing \"1\\n\\xff\": invalid syntax",
              kCreateUsage)},
      {"an on/off value", {"store", "note", "write", "--loud=yes"},
       Failed("invalid argument \"yes\" for \"--loud\" flag: parsing \"yes\": invalid syntax", kWriteUsage)},
      {"the help flag is named with its letter", {"store", "note", "write", "--help=maybe"},
       Failed("invalid argument \"maybe\" for \"-h, --help\" flag: parsing \"maybe\": invalid syntax", kWriteUsage)},
      {"-h=value is named the same way", {"store", "note", "write", "-h=no"},
       Failed("invalid argument \"no\" for \"-h, --help\" flag: parsing \"no\": invalid syntax", kWriteUsage)},
      {"the first error stops parsing", {"store", "key", "create", "--index=x", "--nope"},
       Failed("invalid argument \"x\" for \"--index\" flag: parsing \"x\": invalid syntax", kCreateUsage)},
      {"a value flag at the end", {"store", "key", "create", "--index"},
       Failed("flag needs an argument: --index", kCreateUsage)},
      {"three dashes", {"store", "key", "create", "---index", "1"}, Failed("bad flag syntax: ---index", kCreateUsage)},
      {"a name starting with =", {"store", "key", "create", "--=1"}, Failed("bad flag syntax: --=", kCreateUsage)},
      {"an unknown long flag", {"store", "note", "write", "--texts", "x"}, Failed("unknown flag: --texts", kWriteUsage)},
      {"an unknown long flag with a value", {"store", "note", "write", "--texts=x"},
       Failed("unknown flag: --texts", kWriteUsage)},
      {"a flag of another leaf", {"store", "note", "write", "--index=1"}, Failed("unknown flag: --index", kWriteUsage)},
      {"a leaf's flag at its group", {"store", "--index=1"}, Failed("unknown flag: --index", kStoreUsage)},
      {"at the root the usage has the help flag", {"--index", "5"}, Failed("unknown flag: --index", kRootUsage)},
      {"an unknown letter", {"store", "note", "write", "-x"}, Failed("unknown shorthand flag: 'x' in -x", kWriteUsage)},
      {"an unknown letter after h", {"store", "note", "write", "-hqz"},
       Failed("unknown shorthand flag: 'q' in -qz", kWriteUsage)},
      {"-h= is help then an unknown =", {"store", "note", "write", "-h="},
       Failed("unknown shorthand flag: '=' in -=", kWriteUsage)},
      {"a quote letter is escaped", {"store", "note", "write", "-'"},
       Failed("unknown shorthand flag: '\\'' in -'", kWriteUsage)},
      {"a double quote letter is not", {"store", "note", "write", "-\""},
       Failed("unknown shorthand flag: '\"' in -\"", kWriteUsage)},
      {"a letter is one UTF-8 character", {"store", "note", "write", "-\xc3\xa9x"},
       Failed("unknown shorthand flag: '\xc3\xa9' in -\xc3\xa9x", kWriteUsage)},
      {"an invalid byte is a letter by itself", {"store", "note", "write", "-h\xff\xfe"},
       Failed("unknown shorthand flag: '\\xff' in -\"\\xff\\xfe\"", kWriteUsage)},
      {"a control letter", {"store", "note", "write", "-\x1b"},
       Failed("unknown shorthand flag: '\\x1b' in -\"\\x1b\"", kWriteUsage)},
  });
}

// A malformed flag word is echoed up to its first "=": what follows may be a
// value, and values may be secrets. A word a terminal would not show as it is
// (controls, format characters, separators, invalid UTF-8) is echoed quoted;
// only " and \ among the characters Quote escapes leave a word bare.
TEST_F(Dispatch, EchoesFlagWordsWithoutValuesOrRawControls) {
  RunRows({
      {"three dashes and a value", {"store", "key", "create", "---secret=c0ffee"},
       Failed("bad flag syntax: ---secret=", kCreateUsage)},
      {"a value after --= goes too", {"store", "key", "create", "--=c0ffee=1"}, Failed("bad flag syntax: --=", kCreateUsage)},
      {"one dash and a value", {"store", "key", "create", "-secret=c0ffee"},
       Failed("unknown shorthand flag: 's' in -secret=", kCreateUsage)},
      {"one dash after a known letter", {"store", "note", "write", "-hs=c0ffee"},
       Failed("unknown shorthand flag: 's' in -s=", kWriteUsage)},
      {"an unknown long flag keeps only its name", {"store", "key", "create", "--Secret=c0ffee"},
       Failed("unknown flag: --Secret", kCreateUsage)},
      {"an escape sequence in a name", {"store", "note", "write", "--a\x1b[2J"},
       Failed("unknown flag: --\"a\\x1b[2J\"", kWriteUsage)},
      {"an escape sequence before the =", {"store", "note", "write", "---a\x1b[2J=c0ffee"},
       Failed("bad flag syntax: \"---a\\x1b[2J=\"", kWriteUsage)},
      {"an escape sequence after the = is cut off", {"store", "note", "write", "---a=\x1b[2J"},
       Failed("bad flag syntax: ---a=", kWriteUsage)},
      {"a right-to-left override", {"store", "note", "write", "--\xe2\x80\xae" "dlrow"},
       Failed("unknown flag: --\"\\u202edlrow\"", kWriteUsage)},
      {"a byte order mark as a letter", {"store", "note", "write", "-\xef\xbb\xbf"},
       Failed("unknown shorthand flag: '\\ufeff' in -\"\\ufeff\"", kWriteUsage)},
      {"a no-break space", {"store", "note", "write", "--a\xc2\xa0" "b"}, Failed("unknown flag: --\"a\\u00a0b\"", kWriteUsage)},
      {"a private-use character beyond U+FFFF", {"store", "note", "write", "--\xf3\xb0\x80\x80"},
       Failed("unknown flag: --\"\\U000f0000\"", kWriteUsage)},
      {"a tab", {"store", "note", "write", "--a\tb"}, Failed("unknown flag: --\"a\\tb\"", kWriteUsage)},
      {"a non-ASCII letter stays bare", {"store", "note", "write", "--caf\xc3\xa9"},
       Failed("unknown flag: --caf\xc3\xa9", kWriteUsage)},
      {"quotes and backslashes stay bare", {"store", "note", "write", "---\"a\\b'"},
       Failed("bad flag syntax: ---\"a\\b'", kWriteUsage)},
  });
}

// A word that holds 16 hex digits in a row may be a secret typed in the wrong
// place: every message that echoes a word shows it as one x per character.
TEST_F(Dispatch, WithholdsWordsWithLongHexRuns) {
  const std::string hex = "00112233445566778899aabbccddeeff";
  const std::string x32(32, 'x');
  RunRows({
      {"a command word", {hex}, UnknownCommand("unknown command \"" + x32 + "\" for \"tool\"")},
      {"a command word with a slip", {"0011223344556677g8899aabbccddeef"},
       UnknownCommand("unknown command \"" + x32 + "\" for \"tool\"")},
      {"a help topic, each word on its own", {"help", hex, "store"},
       {"", "Unknown help topic [`" + x32 + "` `store`]\n" + kRootUsageWithoutFlags, std::nullopt, {}}},
      {"a help topic that needs quotes is withheld all the same", {"help", hex + "\x1b"},
       {"", "Unknown help topic [`" + std::string(33, 'x') + "`]\n" + kRootUsageWithoutFlags, std::nullopt, {}}},
      {"an integer value", {"store", "key", "create", "--index", hex},
       Failed("invalid argument \"" + x32 + "\" for \"--index\" flag: parsing \"" + x32 + "\": invalid syntax",
              kCreateUsage)},
      {"an on/off value", {"store", "note", "write", "--loud=" + hex},
       Failed("invalid argument \"" + x32 + "\" for \"--loud\" flag: parsing \"" + x32 + "\": invalid syntax",
              kWriteUsage)},
      {"a flag name", {"store", "note", "write", "--" + hex}, Failed("unknown flag: --" + x32, kWriteUsage)},
      {"a letter run, its first letter too", {"store", "note", "write", "-h" + hex},
       Failed("unknown shorthand flag: 'x' in -" + x32, kWriteUsage)},
      {"bad flag syntax", {"store", "note", "write", "---" + hex}, Failed("bad flag syntax: " + std::string(35, 'x'),
                                                                          kWriteUsage)},
      {"the part after = is cut off before anything is withheld", {"store", "note", "write", "---a=" + hex},
       Failed("bad flag syntax: ---a=", kWriteUsage)},
      {"a letter run cut at =", {"store", "note", "write", "-q=" + hex},
       Failed("unknown shorthand flag: 'q' in -q=", kWriteUsage)},
      {"15 digits in a row are shown", {"store", "key", "create", "--index", "0x923456789abcdef_0"},
       Failed("invalid argument \"0x923456789abcdef_0\" for \"--index\" flag: parsing \"0x923456789abcdef_0\": "
              "value out of range",
              kCreateUsage)},
      {"a value that converts is no message", {"store", "key", "create", "--secret=s", "--index", "0x000000000000000001"},
       Ran({"create index=1 secret=s args=[]"})},
      {"a value flag's value is never echoed", {"store", "note", "write", "--text", hex}, Ran({"write loud=false text=" +
                                                                                          hex + " args=[]"})},
  });
}

TEST_F(Dispatch, ReportsUnknownCommands) {
  RunRows({
      {"a word unlike any child", {"wallet"}, UnknownCommand("unknown command \"wallet\" for \"tool\"")},
      {"one letter short is suggested", {"stor"},
       UnknownCommand("unknown command \"stor\" for \"tool\"\n\nDid you mean this?\n\tstore\n")},
      {"a prefix in any case is suggested", {"ST"},
       UnknownCommand("unknown command \"ST\" for \"tool\"\n\nDid you mean this?\n\tstore\n")},
      {"distance two", {"sotre"}, UnknownCommand("unknown command \"sotre\" for \"tool\"\n\nDid you mean this?\n\tstore\n")},
      {"distance three", {"sxxxe"}, UnknownCommand("unknown command \"sxxxe\" for \"tool\"")},
      {"help is never suggested", {"hel"}, UnknownCommand("unknown command \"hel\" for \"tool\"")},
      {"a deeper name at the root", {"key"}, UnknownCommand("unknown command \"key\" for \"tool\"")},
      {"the first command word is named, after flags", {"-x", "y", "wallet", "more"},
       UnknownCommand("unknown command \"wallet\" for \"tool\"")},
      {"the word is quoted with escapes", {"a\tb\x7f\xc2\x85\xc3\x28"},
       UnknownCommand("unknown command \"a\\tb\\x7f\\u0085\\xc3(\" for \"tool\"")},
      {"a NUL byte", {std::string("a\0b", 3)}, UnknownCommand("unknown command \"a\\x00b\" for \"tool\"")},
  });
}

TEST_F(Dispatch, HelpCommand) {
  RunRows({
      {"help alone", {"help"}, Shown(kRootHelp)},
      {"help of a group", {"help", "store"}, Shown(kStoreHelp)},
      {"help of a leaf without its required flags", {"help", "store", "key", "create"}, Shown(kCreateHelp)},
      {"an unknown deeper word shows the deepest match", {"help", "store", "nothing", "key"}, Shown(kStoreHelp)},
      {"help of help", {"help", "help"}, Shown(kHelpHelp)},
      {"help --help", {"help", "--help"}, Shown(kHelpHelp)},
      {"help of a topic then --help", {"help", "store", "-h"}, Shown(kHelpHelp)},
      {"an unknown topic", {"help", "nothing"},
       {"", "Unknown help topic [`nothing`]\n" + kRootUsageWithoutFlags, std::nullopt, {}}},
      {"every word of the topic is listed", {"help", "nothing", "at all"},
       {"", "Unknown help topic [`nothing` `at all`]\n" + kRootUsageWithoutFlags, std::nullopt, {}}},
      {"words that cannot stand in back quotes", {"help", "a`b", "c\x1b", "\xff"},
       {"", "Unknown help topic [\"a`b\" \"c\\x1b\" \"\\xff\"]\n" + kRootUsageWithoutFlags, std::nullopt, {}}},
      {"words after -- are topics too", {"help", "--", "nothing"},
       {"", "Unknown help topic [`nothing`]\n" + kRootUsageWithoutFlags, std::nullopt, {}}},
      {"help knows none of the program's flags", {"help", "--secret", "x"}, Failed("unknown flag: --secret", kHelpUsage)},
      {"the help command is no topic of its own suggestion", {"hlp"}, UnknownCommand("unknown command \"hlp\" for \"tool\"")},
  });
}

TEST_F(Dispatch, RunErrorsShowTheUsage) {
  RunRows({
      {"a run operation's error", {"store", "note", "write", "--text", "fail"},
       Failed("failed to write note: the note is full", kWriteUsage)},
  });
}

TEST_F(Dispatch, RepeatedInvocationsAreIndependent) {
  const std::vector<std::string> run = {"store", "key", "create", "--index", "3", "--secret", "s"};
  const Outcome first = Run(run);
  ExpectOutcome(first, Ran({"create index=3 secret=s args=[]"}));
  // Values and "given" marks from the first run are gone.
  ExpectOutcome(Run({"store", "key", "create"}), Failed("required flag(s) \"index\", \"secret\" not set", kCreateUsage));
  ExpectOutcome(Run(run), first);
  // The root's help flag from an earlier run does not show in the unknown-topic usage.
  ExpectOutcome(Run({"--help"}), Shown(kRootHelp));
  ExpectOutcome(Run({"help", "nothing"}), {"", "Unknown help topic [`nothing`]\n" + kRootUsageWithoutFlags, std::nullopt, {}});
  // Nor is it known while matching: -h still swallows the next word.
  ExpectOutcome(Run({"store", "-h", "key"}), Shown(kStoreHelp));
  ExpectOutcome(Run({"store", "-h", "key"}), Shown(kStoreHelp));
}

TEST_F(Dispatch, LeavesTheTreeAsItFoundIt) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"help"}, {"nothing"}, {"store", "key", "create", "--index=1", "--secret=s"}, {"__complete", ""}}) {
    SCOPED_TRACE(Joined(args));
    (void)Run(args);
    ASSERT_EQ(root.Children().size(), 1U);
    EXPECT_EQ(root.Children().front(), &store);
  }
  EXPECT_EQ(root.Parent(), nullptr);
}

TEST_F(Dispatch, TextsOutsideAnInvocation) {
  EXPECT_EQ(create.CommandPath(), "tool store key create");
  EXPECT_EQ(create.Name(), "create");
  // Before any invocation there is no help flag and no help command.
  EXPECT_EQ(create.UsageText(),
            "Usage:\n  tool store key create [flags]\n\nFlags:\n      --index int       key index (required)\n"
            "      --secret string   key secret (required)\n");
  EXPECT_EQ(root.HelpText(),
            "tool runs the commands of the tests.\n\nUsage:\n  tool [command]\n\nAvailable Commands:\n"
            "  store       Manage the store\n\nUse \"tool [command] --help\" for more information about a command.\n");
}

}  // namespace
}  // namespace orsolan::lib::command::testing

namespace orsolan::lib::command::testing {
namespace {

Status noop(Command&, const std::vector<std::string>&) { return {}; }

TEST(Suggestions, InTheOrderAddedAndOnlyForListedChildren) {
  Command root({.use = "r", .shortText = "", .longText = "", .run = {}});
  Command zeta({.use = "zeta", .shortText = "", .longText = "", .run = noop});
  Command alpha({.use = "alpha", .shortText = "", .longText = "", .run = noop});
  Command zest({.use = "zest", .shortText = "", .longText = "", .run = noop});
  Command zone({.use = "zone", .shortText = "", .longText = "", .run = {}});  // no run, no children
  Command zoo({.use = "zoo", .shortText = "", .longText = "", .run = {}});     // listed through its child
  Command leaf({.use = "leaf", .shortText = "", .longText = "", .run = noop});
  zoo.AddCommand(leaf);
  for (Command* c : {&zeta, &alpha, &zest, &zone, &zoo}) root.AddCommand(*c);

  std::vector<std::string> calls;
  const Outcome got = ExecuteOn(root, {"ze"}, calls);
  EXPECT_EQ(got.error, "unknown command \"ze\" for \"r\"\n\nDid you mean this?\n\tzeta\n\tzest\n\tzoo\n");
  const Outcome near = ExecuteOn(root, {"zon"}, calls);
  // zone is one edit away but not listed.
  EXPECT_EQ(near.error, "unknown command \"zon\" for \"r\"\n\nDid you mean this?\n\tzoo\n");
  // The empty-prefix rule never applies: an empty word is no command word.
  EXPECT_EQ(ExecuteOn(root, {""}, calls).error, std::nullopt);
}

TEST(Suggestions, AHugeWordIsQuick) {
  Command root({.use = "r", .shortText = "", .longText = "", .run = {}});
  // Letters that are no hex digits, so that the word is echoed.
  Command child({.use = std::string(1 << 20, 'g'), .shortText = "", .longText = "", .run = noop});
  root.AddCommand(child);
  std::string word(1 << 20, 'g');
  word[5] = 'h';
  std::vector<std::string> calls;
  const Outcome got = ExecuteOn(root, {word}, calls);
  EXPECT_EQ(got.error, "unknown command \"" + word + "\" for \"r\"\n\nDid you mean this?\n\t" + child.Use() + "\n");
}

}  // namespace
}  // namespace orsolan::lib::command::testing
