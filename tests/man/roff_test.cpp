// Roff rendering of a command tree: escaping, paragraphs, the page date of
// SOURCE_DATE_EPOCH, and the synopsis and commands section of a small tree.
#include "man/roff.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orsolan::man {
namespace {

using lib::command::Command;

struct TextCase {
  std::string name;
  std::string in;
  std::string out;
};

TEST(Escape, Table) {
  const std::vector<TextCase> cases = {
      {"empty", "", ""},
      {"plain words", "Manage portfolio", "Manage portfolio"},
      {"hyphens become minus signs", "--seed -h", "\\-\\-seed \\-h"},
      {"backslash", "a\\fBb", "a\\(rsfBb"},
      {"double quote", "say \"hi\"", "say \\(dqhi\\(dq"},
      {"leading dot would be a request", ".TH x", "\\&.TH x"},
      {"leading apostrophe would be a request", "'br", "\\&'br"},
      {"leading space would break the line", " x", "\\& x"},
      {"dot inside is plain", "a.b 'c'", "a.b 'c'"},
      {"two-byte character", "caf\xc3\xa9", "caf\\[u00E9]"},
      {"three-byte character", "\xe2\x82\xac", "\\[u20AC]"},
      {"four-byte character", "\xf0\x9f\x98\x80", "\\[u1F600]"},
      {"invalid byte", "a\xff" "b", "a\\[uFFFD]b"},
      {"truncated sequence", "\xe2\x82", "\\[uFFFD]\\[uFFFD]"},
      {"line break and tab become spaces", "a\nb\tc", "a b c"},
      {"escape character becomes a space", "a\x1b[31m", "a [31m"},
      {"C1 control becomes a space", "a\xc2\x85" "b", "a b"},
      {"leading line break is a guarded space", "\n.x", "\\& .x"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Escape(c.in), c.out);
  }
}

TEST(Paragraphs, Table) {
  const std::vector<TextCase> cases = {
      {"empty", "", ""},
      {"blank lines only", "\n \n\t\n", ""},
      {"one line", "One line.", "One line.\n"},
      {"lines of one paragraph are filled together", "first\nsecond", "first\nsecond\n"},
      {"blank line separates paragraphs", "first\n\nsecond", "first\n.PP\nsecond\n"},
      {"several blank lines make one break", "first\n\n \n\nsecond\n", "first\n.PP\nsecond\n"},
      {"leading and trailing blank lines are dropped", "\n\nonly\n\n", "only\n"},
      {"spaces at line ends are trimmed", "  indented  \r\nnext", "indented\nnext\n"},
      {"each line is escaped", ".dot\n-dash", "\\&.dot\n\\-dash\n"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Paragraphs(c.in), c.out);
  }
}

TEST(DateFromSourceDateEpoch, Dates) {
  const std::vector<TextCase> cases = {
      {"the epoch", "0", "1970-01-01"},
      {"last second of the first day", "86399", "1970-01-01"},
      {"first second of the second day", "86400", "1970-01-02"},
      {"leap day", "951782400", "2000-02-29"},
      {"day after a leap day", "951868800", "2000-03-01"},
      {"a recent day", "1797811200", "2026-12-21"},
      {"leading zeros", "00086400", "1970-01-02"},
      {"last second of 9999", "253402300799", "9999-12-31"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto date = DateFromSourceDateEpoch(c.in);
    ASSERT_TRUE(date.has_value()) << date.error().Text();
    EXPECT_EQ(*date, c.out);
  }
}

TEST(DateFromSourceDateEpoch, Errors) {
  const std::string malformed = "SOURCE_DATE_EPOCH is not a number of seconds since 1970: ";
  const std::string tooLate = "SOURCE_DATE_EPOCH is after 9999-12-31: ";
  const std::vector<TextCase> cases = {
      {"empty", "", malformed + "\"\""},
      {"sign", "+5", malformed + "\"+5\""},
      {"negative", "-1", malformed + "\"-1\""},
      {"leading space", " 5", malformed + "\" 5\""},
      {"trailing line break", "5\n", malformed + "\"5\\n\""},
      {"fraction", "1.5", malformed + "\"1.5\""},
      {"exponent", "1e9", malformed + "\"1e9\""},
      {"hexadecimal", "0x10", malformed + "\"0x10\""},
      {"first second of 10000", "253402300800", tooLate + "\"253402300800\""},
      {"beyond 64 bits", "99999999999999999999999", tooLate + "\"99999999999999999999999\""},
      {"long and malformed is malformed", "9999999999999x", malformed + "\"9999999999999x\""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto date = DateFromSourceDateEpoch(c.in);
    ASSERT_FALSE(date.has_value()) << *date;
    EXPECT_EQ(date.error().Text(), c.out);
  }
}

// A root with a group whose children were added out of name order, a
// persistent flag the group hands down, a leaf of every flag kind, a leaf
// without flags or long text, and a group with nothing runnable under it.
class TreeRendering : public ::testing::Test {
 protected:
  TreeRendering() {
    EXPECT_TRUE(group.PersistentFlags().AddBool("verbose", false, "Say more", 'v'));
    EXPECT_TRUE(alpha.PersistentFlags().AddString("key", "", "the key (required)", 'k'));
    EXPECT_TRUE(alpha.PersistentFlags().MarkRequired("key"));
    EXPECT_TRUE(alpha.PersistentFlags().AddInt("count", 3, "how many"));
    EXPECT_TRUE(alpha.PersistentFlags().AddString("label", "a-b", "a label"));
    group.AddCommand(zeta);
    group.AddCommand(alpha);
    root.AddCommand(group);
    root.AddCommand(empty);
  }

  static lib::command::RunFunc Run() {
    return [](Command&, const std::vector<std::string>&) -> lib::error::Status { return {}; };
  }

  Command root{{.use = "tool", .shortText = "A tool", .longText = "", .run = {}}};
  Command group{{.use = "group", .shortText = "Group of things", .longText = "", .run = {}}};
  Command alpha{{.use = "alpha [flags]",
                 .shortText = ".Starts with a dot",
                 .longText = "First line\nsecond line.\n\nAnother \"paragraph\".",
                 .run = Run()}};
  Command zeta{{.use = "zeta", .shortText = "The last", .longText = "The last", .run = Run()}};
  Command empty{{.use = "empty", .shortText = "Nothing runnable", .longText = "", .run = {}}};
};

TEST_F(TreeRendering, SynopsisListsRequiredFlagsThenOptionalOnes) {
  EXPECT_EQ(Synopsis(root),
            ".SY \"tool group alpha\"\n"
            ".B \"\\-\\-key\"\n"
            ".I \"string\"\n"
            ".OP \"\\-\\-count\" \"int\"\n"
            ".OP \"\\-\\-label\" \"string\"\n"
            ".OP \"\\-\\-verbose\"\n"
            ".YS\n"
            ".SY \"tool group zeta\"\n"
            ".OP \"\\-\\-verbose\"\n"
            ".YS\n");
}

TEST_F(TreeRendering, CommandsSectionDescribesEveryRunnableCommand) {
  EXPECT_EQ(CommandsSection(root),
            ".SS \"tool group alpha\"\n"
            "\\&.Starts with a dot\n"
            ".PP\n"
            "First line\n"
            "second line.\n"
            ".PP\n"
            "Another \\(dqparagraph\\(dq.\n"
            ".TP\n"
            "\\fB\\-\\-count\\fR \\fIint\\fR\n"
            "how many\n"
            "(default: 3)\n"
            ".TP\n"
            "\\fB\\-k\\fR, \\fB\\-\\-key\\fR \\fIstring\\fR\n"
            "the key (required)\n"
            ".TP\n"
            "\\fB\\-\\-label\\fR \\fIstring\\fR\n"
            "a label\n"
            "(default: a\\-b)\n"
            ".TP\n"
            "\\fB\\-v\\fR, \\fB\\-\\-verbose\\fR\n"
            "Say more\n"
            ".SS \"tool group zeta\"\n"
            "The last\n"
            ".TP\n"
            "\\fB\\-v\\fR, \\fB\\-\\-verbose\\fR\n"
            "Say more\n");
}

// A manual name shows in the synopsis and the flag list alike and never in
// help; a flag without one keeps help's word there, a valueName included.
TEST_F(TreeRendering, ManualValueNamesShowInThePageAndNotInHelp) {
  lib::command::Flag* key = alpha.PersistentFlags().Lookup("key");
  lib::command::Flag* label = alpha.PersistentFlags().Lookup("label");
  ASSERT_NE(key, nullptr);
  ASSERT_NE(label, nullptr);
  key->manualValueName = "KEY|-";
  label->valueName = "TEXT";

  const std::string synopsis = Synopsis(root);
  EXPECT_EQ(synopsis.substr(0, synopsis.find(".YS\n")),
            ".SY \"tool group alpha\"\n"
            ".B \"\\-\\-key\"\n"
            ".I \"KEY|\\-\"\n"
            ".OP \"\\-\\-count\" \"int\"\n"
            ".OP \"\\-\\-label\" \"TEXT\"\n"
            ".OP \"\\-\\-verbose\"\n");
  const std::string commands = CommandsSection(root);
  for (const char* line : {"\n\\fB\\-k\\fR, \\fB\\-\\-key\\fR \\fIKEY|\\-\\fR\n", "\n\\fB\\-\\-count\\fR \\fIint\\fR\n",
                           "\n\\fB\\-\\-label\\fR \\fITEXT\\fR\n"}) {
    EXPECT_NE(commands.find(line), std::string::npos) << line << "\n" << commands;
  }
  const std::string help = alpha.HelpText();
  EXPECT_NE(help.find("  -k, --key string "), std::string::npos) << help;
  EXPECT_NE(help.find("      --label TEXT "), std::string::npos) << help;
  EXPECT_EQ(help.find("KEY"), std::string::npos) << help;
}

// The words of Use after the command's name end its synopsis line: the
// placeholder in italic, brackets and ellipsis in roman; "[flags]" stands
// for the flags, which are listed already.
TEST(SynopsisPositionalWords, TakenFromUse) {
  const std::vector<TextCase> cases = {
      {"name alone", "verify", ""},
      {"one or more", "verify FILE...", ".IR \"FILE\" \"\\&...\"\n"},
      {"optional", "list [DIR]", ".RI \"[\" \"DIR\" \"]\"\n"},
      {"optional, one or more", "list [DIR...]", ".RI \"[\" \"DIR\" \"\\&...]\"\n"},
      {"two in order", "copy SRC DST", ".I \"SRC\"\n.I \"DST\"\n"},
      {"the flags stand-in is left out", "put [flags] NAME", ".I \"NAME\"\n"},
      {"extra spaces", "put  NAME ", ".I \"NAME\"\n"},
      {"syntax alone is plain text", "more ...", "\\&...\n"},
      {"placeholder is escaped", "get KEY-ID", ".I \"KEY\\-ID\"\n"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    Command cmd{{.use = c.in,
                 .shortText = "",
                 .longText = "",
                 .run = [](Command&, const std::vector<std::string>&) -> lib::error::Status { return {}; }}};
    EXPECT_EQ(Synopsis(cmd), ".SY \"" + std::string(cmd.Name()) + "\"\n" + c.out + ".YS\n");
  }
}

TEST_F(TreeRendering, RunnableRootComesFirst) {
  Command runnableRoot{{.use = "solo", .shortText = "Alone", .longText = "", .run = Run()}};
  EXPECT_EQ(Synopsis(runnableRoot), ".SY \"solo\"\n.YS\n");
  EXPECT_EQ(CommandsSection(runnableRoot), ".SS \"solo\"\nAlone\n");
}

TEST_F(TreeRendering, TreeWithoutRunnableCommandsGivesNothing) {
  EXPECT_EQ(Synopsis(empty), "");
  EXPECT_EQ(CommandsSection(empty), "");
}

}  // namespace
}  // namespace orsolan::man
