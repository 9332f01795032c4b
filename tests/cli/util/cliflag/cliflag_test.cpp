// The flag-registration functions: long form only, persistent, usage text
// with " (required)" and the required mark.
#include "cli/util/cliflag/cliflag.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orsolan::cli::util::cliflag {
namespace {

using lib::command::FlagKind;

TEST(CliFlag, RegistersPersistentLongFlagsWithTheirUsage) {
  Command c({.use = "leaf", .shortText = "s", .longText = "", .run = {}});
  ASSERT_TRUE(AddPersistentStringFlag(c, "seed", "", "orsolan seed", true));
  ASSERT_TRUE(AddPersistentIntFlag(c, "index", 0, "account index", false));
  ASSERT_TRUE(AddPersistentBoolFlag(c, "mnemonic", false, "Generate mnemonic phrase", false));

  struct Row {
    const char* name;
    FlagKind kind;
    const char* usage;
    bool required;
  };
  for (const Row& row : {Row{"seed", FlagKind::String, "orsolan seed (required)", true},
                         Row{"index", FlagKind::Int, "account index", false},
                         Row{"mnemonic", FlagKind::Bool, "Generate mnemonic phrase", false}}) {
    SCOPED_TRACE(row.name);
    const auto* flag = c.PersistentFlags().Lookup(row.name);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->kind, row.kind);
    EXPECT_EQ(flag->usage, row.usage);
    EXPECT_EQ(flag->required, row.required);
    EXPECT_EQ(flag->shorthand, 0);
  }
}

TEST(CliFlag, DefaultsAreKeptAsGiven) {
  Command c({.use = "leaf", .shortText = "s", .longText = "", .run = {}});
  ASSERT_TRUE(AddPersistentStringFlag(c, "name", "main", "wallet name", false));
  ASSERT_TRUE(AddPersistentIntFlag(c, "count", 3, "how many", false));
  EXPECT_EQ(c.PersistentFlags().Lookup("name")->defaultText, "main");
  EXPECT_EQ(c.PersistentFlags().Lookup("count")->defaultText, "3");
}

TEST(CliFlag, RegisteringANameTwiceFails) {
  Command c({.use = "leaf", .shortText = "s", .longText = "", .run = {}});
  ASSERT_TRUE(AddPersistentStringFlag(c, "seed", "", "a", false));
  EXPECT_FALSE(AddPersistentStringFlag(c, "seed", "", "b", true));
}

// A secret flag of the table holds text that the handler reads and wipes:
// it cannot be registered as another kind, nor with a default.
TEST(CliFlag, ASecretFlagIsTextWithoutADefault) {
  Command c({.use = "leaf", .shortText = "s", .longText = "", .run = {}});
  const auto refused = AddPersistentStringFlag(c, "words", "abandon", "a", false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Text(), "flag --words is secret and cannot be given a default");
  EXPECT_FALSE(AddPersistentIntFlag(c, "seed", 0, "a", false));
  EXPECT_FALSE(AddPersistentBoolFlag(c, "words", false, "a", false));
  EXPECT_EQ(c.PersistentFlags().Lookup("seed"), nullptr);
  EXPECT_EQ(c.PersistentFlags().Lookup("words"), nullptr);
  EXPECT_TRUE(AddPersistentStringFlag(c, "words", "", "a", false));
  // Any other flag may have a default.
  EXPECT_TRUE(AddPersistentStringFlag(c, "name", "main", "a", false));
}

// The manual name is a property of the page alone: help's word stays, and a
// name for a flag the command did not register (a typo, or a flag it only
// inherits) is an error rather than lost.
TEST(CliFlag, ManualValueNameIsSetOnARegisteredFlagOnly) {
  Command parent({.use = "group", .shortText = "s", .longText = "", .run = {}});
  Command c({.use = "leaf", .shortText = "s", .longText = "", .run = {}});
  parent.AddCommand(c);
  ASSERT_TRUE(AddPersistentStringFlag(parent, "out-dir", "", "folder", false));
  ASSERT_TRUE(AddPersistentStringFlag(c, "output", "", "file", false));
  ASSERT_TRUE(SetManualValueName(c, "output", "FILE"));
  const lib::command::Flag* output = c.PersistentFlags().Lookup("output");
  EXPECT_EQ(output->manualValueName, "FILE");
  EXPECT_EQ(lib::command::ValueWord(*output), "string");

  for (const char* name : {"outptu", "out-dir"}) {
    SCOPED_TRACE(name);
    const auto refused = SetManualValueName(c, name, "DIR");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().Text(), "flag --" + std::string(name) + " is not registered");
  }
  EXPECT_EQ(parent.PersistentFlags().Lookup("out-dir")->manualValueName, "");
}

}  // namespace
}  // namespace orsolan::cli::util::cliflag
