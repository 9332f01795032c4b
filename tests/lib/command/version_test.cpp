// The version flag of a root that has a version: what it prints, where it
// applies, how it stands beside help, and where it shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lib/command/tree.hpp"

namespace orsolan::lib::command::testing {
namespace {

class Versioned : public ::testing::Test {
 protected:
  Versioned() {
    root.SetVersion("1.2.3");
    root.AddCommand(group);
    group.AddCommand(leaf);
  }
  Outcome Run(const std::vector<std::string>& args) { return ExecuteOn(root, args, calls); }

  std::vector<std::string> calls;
  Command root{{.use = "tool", .shortText = "", .longText = "tool has a version.", .run = {}}};
  Command group{{.use = "group", .shortText = "A group", .longText = "", .run = {}}};
  Command leaf{{.use = "leaf",
                .shortText = "A leaf",
                .longText = "",
                .run = [this](Command&, const std::vector<std::string>&) -> Status {
                  calls.emplace_back("leaf");
                  return {};
                }}};
};

const std::string kUsageBody =
    "Usage:\n  tool [command]\n\nAvailable Commands:\n  group       A group\n  help        Help about any command\n";
const std::string kUseLine = "\nUse \"tool [command] --help\" for more information about a command.\n";
const std::string kFlags = "\nFlags:\n  -h, --help      help for tool\n  -v, --version   version for tool\n";
const std::string kHelp = "tool has a version.\n\n" + kUsageBody + kFlags + kUseLine;
const std::string kGroupUsage =
    "Usage:\n  tool group [command]\n\nAvailable Commands:\n  leaf        A leaf\n\nFlags:\n  -h, --help   help for "
    "group\n\nUse \"tool group [command] --help\" for more information about a command.\n";

TEST_F(Versioned, PrintsTheVersionAtTheRootOnly) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Outcome expected;
  };
  const Outcome version = Shown("tool version 1.2.3\n");
  for (const Case& c : {
           Case{"--version", {"--version"}, version},
           Case{"-v", {"-v"}, version},
           Case{"--version=true", {"--version=true"}, version},
           Case{"--version=false is no request", {"--version=false"}, Shown(kHelp)},
           Case{"help first", {"--help", "--version"}, Shown(kHelp)},
           Case{"help after", {"-v", "-h"}, Shown(kHelp)},
           Case{"the help command lists the flag", {"help"}, Shown(kHelp)},
           Case{"not below the root", {"group", "--version"}, Failed("unknown flag: --version", kGroupUsage)},
           Case{"nor on a leaf",
                {"group", "leaf", "-v"},
                Failed("unknown shorthand flag: 'v' in -v",
                       "Usage:\n  tool group leaf [flags]\n\nFlags:\n  -h, --help   help for leaf\n")},
           Case{"a leaf still runs", {"group", "leaf"}, Ran({"leaf"})},
       }) {
    SCOPED_TRACE(c.name);
    const Outcome got = Run(c.args);
    EXPECT_EQ(got.out, c.expected.out);
    EXPECT_EQ(got.err, c.expected.err);
    EXPECT_EQ(got.error, c.expected.error);
    EXPECT_EQ(got.calls, c.expected.calls);
  }
}

TEST_F(Versioned, CompletionOffersTheFlagAtTheRoot) {
  EXPECT_EQ(Run({"__completeNoDesc", "--"}).out, "--help\n--version\n");
  EXPECT_EQ(Run({"__completeNoDesc", "group", "--"}).out, "--help\n");
}

TEST_F(Versioned, ATakenLetterIsLeftToItsFlag) {
  ASSERT_TRUE(root.PersistentFlags().AddBool("verbose", false, "Talk more", 'v'));
  EXPECT_EQ(Run({"--version"}).out, "tool version 1.2.3\n");
  EXPECT_EQ(Run({"--help"}).out,
            "tool has a version.\n\n" + kUsageBody +
                "\nFlags:\n  -h, --help      help for tool\n  -v, --verbose   Talk more\n      --version   version for "
                "tool\n" +
                kUseLine);
}

}  // namespace
}  // namespace orsolan::lib::command::testing
