// Flag registration and typed reads, and how a command's own, persistent and
// inherited flags combine.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/lib/command/tree.hpp"

namespace orsolan::lib::command::testing {
namespace {

Status noop(Command&, const std::vector<std::string>&) { return {}; }

TEST(FlagSet, RefusesBadRegistrations) {
  Command c({.use = "c", .shortText = "", .longText = "", .run = noop});
  FlagSet& set = c.PersistentFlags();
  ASSERT_TRUE(set.AddString("name", "", "", 'n'));
  struct Case {
    std::string name;
    Status status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"same name", set.AddInt("name", 0, ""), "flag redefined: name"},
      {"same name, other kind", set.AddBool("name", false, ""), "flag redefined: name"},
      {"same letter", set.AddBool("other", false, "", 'n'), "shorthand n of flag other is already used by flag name"},
      {"empty name", set.AddBool("", false, ""), "bad flag name: \"\""},
      {"leading dash", set.AddBool("-x", false, ""), "bad flag name: \"-x\""},
      {"an = in the name", set.AddBool("a=b", false, ""), "bad flag name: \"a=b\""},
      {"a dash letter", set.AddBool("dash", false, "", '-'), "bad shorthand for flag dash"},
      {"a space letter", set.AddBool("space", false, "", ' '), "bad shorthand for flag space"},
      {"a non-ASCII letter", set.AddBool("high", false, "", '\xc3'), "bad shorthand for flag high"},
      {"required, not defined", set.MarkRequired("nope"), "no such flag -nope"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_FALSE(k.status.has_value());
    EXPECT_EQ(k.status.error().Text(), k.message);
  }
  EXPECT_EQ(set.Sorted().size(), 1U);
}

TEST(FlagSet, TypedReads) {
  Command c({.use = "c", .shortText = "", .longText = "", .run = noop});
  FlagSet& set = c.PersistentFlags();
  ASSERT_TRUE(set.AddString("s", "dflt", ""));
  ASSERT_TRUE(set.AddInt("i", -5, ""));
  ASSERT_TRUE(set.AddBool("b", true, ""));
  EXPECT_EQ(set.GetString("s"), "dflt");
  EXPECT_EQ(set.GetInt("i"), -5);
  EXPECT_EQ(set.GetBool("b"), true);
  EXPECT_EQ(set.Lookup("i")->defaultText, "-5");
  EXPECT_EQ(set.Lookup("b")->defaultText, "true");
  EXPECT_EQ(set.GetInt("s").error().Text(), "trying to get int value of flag of type string");
  EXPECT_EQ(set.GetBool("i").error().Text(), "trying to get bool value of flag of type int");
  EXPECT_EQ(set.GetString("b").error().Text(), "trying to get string value of flag of type bool");
  EXPECT_EQ(set.GetString("nope").error().Text(), "flag accessed but not defined: nope");
  // Sorted is in byte order of the names.
  std::vector<std::string> names;
  for (const Flag* f : set.Sorted()) names.push_back(f->name);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "i", "s"}));
}

TEST(Flags, OwnPersistentAndInheritedCombine) {
  Command root({.use = "r", .shortText = "", .longText = "", .run = {}});
  std::vector<std::string> seen;
  Command leaf({.use = "leaf", .shortText = "", .longText = "", .run = [&seen](Command& c, const std::vector<std::string>&) -> Status {
                  seen.push_back(*c.Flags().GetString("mode") + "/" + std::to_string(*c.Flags().GetInt("depth")));
                  return {};
                }});
  root.AddCommand(leaf);
  ASSERT_TRUE(root.PersistentFlags().AddString("mode", "inherited", "from the root"));
  ASSERT_TRUE(root.PersistentFlags().AddInt("depth", 1, "from the root"));
  ASSERT_TRUE(root.PersistentFlags().MarkRequired("depth"));
  // The leaf's own flag of the same name shadows the inherited one.
  ASSERT_TRUE(leaf.Flags().AddString("mode", "own", "the leaf's"));

  std::vector<std::string> calls;
  // A required flag inherited from an ancestor is required on the leaf.
  EXPECT_EQ(ExecuteOn(root, {"leaf"}, calls).error, "required flag(s) \"depth\" not set");
  EXPECT_TRUE(ExecuteOn(root, {"leaf", "--depth=2"}, calls).error == std::nullopt);
  EXPECT_TRUE(ExecuteOn(root, {"leaf", "--depth=2", "--mode", "x"}, calls).error == std::nullopt);
  EXPECT_EQ(seen, (std::vector<std::string>{"own/2", "x/2"}));
  EXPECT_EQ(*root.Flags().GetString("mode"), "inherited");  // untouched by the leaf's --mode
  EXPECT_EQ(ExecuteOn(root, {"leaf", "--help"}, calls).out,
            "Usage:\n  r leaf [flags]\n\nFlags:\n  -h, --help          help for leaf\n"
            "      --mode string   the leaf's (default \"own\")\n\nGlobal Flags:\n"
            "      --depth int   from the root (default 1)\n");
}

TEST(Flags, TheHelpFlagGivesWayToTheProgramsOwn) {
  Command root({.use = "r", .shortText = "", .longText = "", .run = {}});
  std::vector<std::string> seen;
  Command leaf({.use = "leaf", .shortText = "", .longText = "", .run = [&seen](Command& c, const std::vector<std::string>&) -> Status {
                  seen.push_back(*c.Flags().GetString("host"));
                  return {};
                }});
  root.AddCommand(leaf);
  ASSERT_TRUE(leaf.Flags().AddString("host", "", "host name", 'h'));
  std::vector<std::string> calls;
  // -h is the program's letter; help keeps its long form only.
  EXPECT_EQ(ExecuteOn(root, {"leaf", "-h", "example"}, calls).error, std::nullopt);
  EXPECT_EQ(seen, std::vector<std::string>{"example"});
  const Outcome help = ExecuteOn(root, {"leaf", "--help"}, calls);
  EXPECT_EQ(help.out, "Usage:\n  r leaf [flags]\n\nFlags:\n      --help          help for leaf\n"
                      "  -h, --host string   host name\n");
  EXPECT_EQ(ExecuteOn(root, {"leaf", "--help=x"}, calls).error,
            "invalid argument \"x\" for \"--help\" flag: parsing \"x\": invalid syntax");
}

TEST(Flags, ARequiredFlagWithAnAlternative) {
  // "seed" is required unless "words" is given; "index" is required outright.
  Command root({.use = "r", .shortText = "", .longText = "", .run = {}});
  Command leaf(
      {.use = "leaf", .shortText = "", .longText = "", .run = [](Command&, const std::vector<std::string>&) -> Status {
         return {};
       }});
  root.AddCommand(leaf);
  ASSERT_TRUE(root.PersistentFlags().AddString("seed", "", "a seed"));
  ASSERT_TRUE(root.PersistentFlags().AddString("words", "", "words"));
  ASSERT_TRUE(root.PersistentFlags().AddInt("index", 0, "an index"));
  ASSERT_TRUE(root.PersistentFlags().MarkRequiredUnless("seed", "words"));
  ASSERT_TRUE(root.PersistentFlags().MarkRequired("index"));
  EXPECT_EQ(root.PersistentFlags().MarkRequiredUnless("nope", "words").error().Text(), "no such flag -nope");

  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> error;
  };
  for (const Case& c : {
           Case{{"leaf"}, R"(required flag(s) "index", "seed" not set)"},
           Case{{"leaf", "--index=1"}, R"(required flag(s) "seed" not set)"},
           Case{{"leaf", "--words", "-"}, R"(required flag(s) "index" not set)"},
           Case{{"leaf", "--index=1", "--words="}, std::nullopt}, Case{{"leaf", "--index=1", "--seed="}, std::nullopt},
           Case{{"leaf", "--index=1", "--seed=a", "--words=-"}, std::nullopt},  // exclusion is the command's
       }) {
    std::vector<std::string> calls;
    std::vector<std::string> words = c.args;
    EXPECT_EQ(ExecuteOn(root, words, calls).error, c.error) << words.back();
  }
}

}  // namespace
}  // namespace orsolan::lib::command::testing
