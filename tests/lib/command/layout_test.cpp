// Help and usage layout on a second tree that uses what the first does not:
// a runnable root with children, one-letter flags, persistent flags inherited
// by a child (the "Global Flags" section), non-zero defaults, a multi-line
// usage and a child that is not listed but still widens the name column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lib/command/tree.hpp"

namespace orsolan::lib::command::testing {
namespace {

class Letters : public ::testing::Test {
 protected:
  Letters() {
    EXPECT_TRUE(app.PersistentFlags().AddBool("verbose", false, "say more", 'v'));
    EXPECT_TRUE(app.PersistentFlags().AddString("name", "anon", "who", 'n'));
    EXPECT_TRUE(app.PersistentFlags().AddInt("count", 3, "how many", 'c'));
    EXPECT_TRUE(run.Flags().AddString("mode", "", "how to run\nin detail"));
    app.AddCommand(run);
    app.AddCommand(placeholder);
  }

  Outcome Execute(const std::vector<std::string>& args) { return ExecuteOn(app, args, calls); }

  Status Record(Command& cmd, const std::vector<std::string>& args) {
    const auto verbose = cmd.Flags().GetBool("verbose");
    const auto name = cmd.Flags().GetString("name");
    const auto count = cmd.Flags().GetInt("count");
    if (!verbose || !name || !count) return error::Fail("flags unreadable");
    calls.push_back(std::string(cmd.Name()) + " v=" + (*verbose ? "1" : "0") + " n=" + *name +
                    " c=" + std::to_string(*count) + " args=" + Joined(args));
    return {};
  }

  std::vector<std::string> calls;
  Command app{{.use = "app",
               .shortText = "App of the tests  \t\n",
               .longText = "",
               .run = [this](Command& c, const std::vector<std::string>& a) { return Record(c, a); }}};
  Command run{{.use = "run [args]",
               .shortText = "Runs it.",
               .longText = "",
               .run = [this](Command& c, const std::vector<std::string>& a) { return Record(c, a); }}};
  // Not runnable and without children: not listed, but its name still counts for the column.
  Command placeholder{{.use = "placeholder-group", .shortText = "Nothing here", .longText = "", .run = {}}};
};

const std::string kAppUsage =
    "Usage:\n"
    "  app [flags]\n"
    "  app [command]\n"
    "\n"
    "Available Commands:\n"
    "  help              Help about any command\n"
    "  run               Runs it.\n"
    "\n"
    "Flags:\n"
    "  -c, --count int     how many (default 3)\n"
    "  -h, --help          help for app\n"
    "  -n, --name string   who (default \"anon\")\n"
    "  -v, --verbose       say more\n"
    "\n"
    "Use \"app [command] --help\" for more information about a command.\n";

const std::string kRunUsage =
    "Usage:\n"
    "  app run [args] [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help          help for run\n"
    "      --mode string   how to run\n"
    "                      in detail\n"
    "\n"
    "Global Flags:\n"
    "  -c, --count int     how many (default 3)\n"
    "  -n, --name string   who (default \"anon\")\n"
    "  -v, --verbose       say more\n";

std::string Usage() { return kAppUsage; }

Outcome UnknownCommandFor(const std::string& word, const std::string& suggestions) {
  const std::string message = "unknown command \"" + word + "\" for \"app\"" + suggestions;
  return {"", "Error: " + message + "\nRun 'app --help' for usage.\n", message, {}};
}

TEST_F(Letters, Layouts) {
  const std::vector<Row> rows = {
      {"a runnable root with children, short text trimmed", {"-h"}, Shown("App of the tests\n\n" + kAppUsage)},
      {"a child with inherited flags", {"run", "--help"}, Shown("Runs it.\n\n" + kRunUsage)},
      {"help of the unlisted child", {"help", "placeholder-group"},
       Shown("Nothing here\n\nUsage:\n\nFlags:\n  -h, --help   help for placeholder-group\n\nGlobal Flags:\n"
             "  -c, --count int     how many (default 3)\n  -n, --name string   who (default \"anon\")\n"
             "  -v, --verbose       say more\n")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome got = Execute(row.args);
    EXPECT_EQ(got.out, row.expected.out);
    EXPECT_EQ(got.err, row.expected.err);
  }
}

TEST_F(Letters, ParsesLetters) {
  const std::vector<Row> rows = {
      {"defaults", {}, Ran({"app v=0 n=anon c=3 args=[]"})},
      {"a run of on/off letters then a value letter", {"run", "-vn", "bob"}, Ran({"run v=1 n=bob c=3 args=[]"})},
      {"while matching, a run of letters carries no value", {"-vn", "bob"}, UnknownCommandFor("bob", "")},
      {"the rest of the word is the value", {"-vnbob"}, Ran({"app v=1 n=bob c=3 args=[]"})},
      {"=value after a value letter", {"-n=bob"}, Ran({"app v=0 n=bob c=3 args=[]"})},
      {"= alone after a value letter is the value", {"-n="}, Ran({"app v=0 n== c=3 args=[]"})},
      {"=value after an on/off letter", {"-v=false", "-c=0x1f"}, Ran({"app v=0 n=anon c=31 args=[]"})},
      {"=value ends the word", {"-v=1c"}, Failed("invalid argument \"1c\" for \"-v, --verbose\" flag: parsing \"1c\": invalid syntax", Usage())},
      {"a value letter takes a dash word", {"-n", "-v"}, Ran({"app v=0 n=-v c=3 args=[]"})},
      {"letters and long forms mix", {"-c", "5", "--count=6", "-vv"}, Ran({"app v=1 n=anon c=6 args=[]"})},
      {"a value letter at the end", {"-vn"}, Failed("flag needs an argument: 'n' in -n", Usage())},
      {"a value letter alone at the end", {"-c"}, Failed("flag needs an argument: 'c' in -c", Usage())},
      {"a letter value that does not convert", {"-c", "three"},
       Failed("invalid argument \"three\" for \"-c, --count\" flag: parsing \"three\": invalid syntax", Usage())},
      {"an unknown letter names the rest of the word", {"-vxn", "--", "bob"},
       Failed("unknown shorthand flag: 'x' in -xn", Usage())},
      {"a known on/off letter does not swallow a command word", {"-v", "run", "a"},
       Ran({"run v=1 n=anon c=3 args=[a]"})},
      {"a known value letter carries the next word", {"-n", "run"}, Ran({"app v=0 n=run c=3 args=[]"})},
      {"a known on/off long flag does not swallow either", {"--verbose", "run"}, Ran({"run v=1 n=anon c=3 args=[]"})},
      {"inherited flags after the child's name", {"run", "-c", "2", "x"}, Ran({"run v=0 n=anon c=2 args=[x]"})},
      {"a word no child has is an error even at a runnable root", {"walk"},
       UnknownCommandFor("walk", "")},
      {"suggestions skip children that are not listed", {"placeholder"},
       UnknownCommandFor("placeholder", "")},
      {"the run child is suggested", {"rn"}, UnknownCommandFor("rn", "\n\nDid you mean this?\n\trun\n")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome got = Execute(row.args);
    EXPECT_EQ(got.out, row.expected.out);
    EXPECT_EQ(got.err, row.expected.err);
    EXPECT_EQ(got.error, row.expected.error);
    EXPECT_EQ(got.calls, row.expected.calls);
  }
}

}  // namespace
}  // namespace orsolan::lib::command::testing
