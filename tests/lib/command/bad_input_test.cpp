// Hostile command lines: huge words, thousands of words, invalid UTF-8, and
// random mixtures of the words the parser treats specially. Nothing may
// crash, hang or break the rules every outcome follows.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/lib/command/tree.hpp"
#include "tests/support/terminal_safe.hpp"
#include "tests/support/cpu_time.hpp"

namespace orsolan::lib::command::testing {
namespace {

constexpr std::size_t kHuge = std::size_t{1} << 20;

// A parse that is linear in its words takes well under a second in a release
// build and a few seconds under the sanitizers on a busy machine; one that is
// quadratic in a 1 MiB word does about 10^12 steps and takes many minutes. The
// bound lies far from both, so load on the machine cannot reach it.
constexpr auto kLinearTimeBound = std::chrono::seconds(120);

class BadInput : public Tree {};

TEST_F(BadInput, HugeWords) {
  const auto start = tests::ThreadCpuTime();
  const std::string word(kHuge, 's');
  EXPECT_EQ(Run({word}).error, "unknown command \"" + word + "\" for \"tool\"");

  const std::string name(kHuge, 'n');
  EXPECT_EQ(Run({"store", "note", "write", "--" + name}).error, "unknown flag: --" + name);
  EXPECT_EQ(Run({"store", "note", "write", "--" + name + "=v"}).error, "unknown flag: --" + name);

  std::string letters(kHuge + 1, 'h');
  letters.front() = '-';
  EXPECT_EQ(Run({"store", "note", "write", letters}).out, kWriteHelp);
  EXPECT_EQ(Run({"store", "note", "write", letters + "x"}).error, "unknown shorthand flag: 'x' in -x");
  EXPECT_EQ(Run({"store", "note", "write", "-h" + std::string(kHuge, 'q')}).error,
            "unknown shorthand flag: 'q' in -" + std::string(kHuge, 'q'));

  const std::string value(kHuge, '\xff');
  EXPECT_EQ(Run({"store", "note", "write", "--text", value}).calls,
            std::vector<std::string>{"write loud=false text=" + value + " args=[]"});
  const std::string digits(kHuge, '7');
  EXPECT_EQ(Run({"store", "key", "create", "--secret=", "--index", digits}).error,
            "invalid argument \"" + std::string(kHuge, 'x') + "\" for \"--index\" flag: parsing \"" +
                std::string(kHuge, 'x') + "\": value out of range");
  std::string quoted;
  for (std::size_t i = 0; i < kHuge; ++i) quoted += "\\xff";
  EXPECT_EQ(Run({"help", value}).err, "Unknown help topic [\"" + quoted + "\"]\n" + kRootUsageWithoutFlags);
  EXPECT_EQ(Run({"__complete", value}).out, "");
  EXPECT_LT(tests::ThreadCpuTime() - start, kLinearTimeBound);
}

TEST_F(BadInput, ThousandsOfWords) {
  const auto start = tests::ThreadCpuTime();
  std::vector<std::string> args = {"store", "note", "write", "--text", "t"};
  args.insert(args.end(), 10000, "word");
  const Outcome got = Run(args);
  ASSERT_EQ(got.calls.size(), 1U);
  EXPECT_EQ(got.calls[0].size(), std::string("write loud=false text=t args=[]").size() + 10000 * 5 - 1);

  // Words before the command words are skipped over at every level.
  std::vector<std::string> flagsFirst;
  for (int i = 0; i < 10000; ++i) flagsFirst.push_back(i % 2 == 0 ? "-x" : "value");
  flagsFirst.insert(flagsFirst.end(), {"store", "note", "write"});
  EXPECT_EQ(Run(flagsFirst).error, "unknown shorthand flag: 'x' in -x");

  std::vector<std::string> empties(10000, "");
  EXPECT_EQ(Run(empties).out, kRootHelp);
  std::vector<std::string> helps(10000, "-h");
  EXPECT_EQ(Run(helps).out, kRootHelp);
  std::vector<std::string> dashes(10000, "--");
  EXPECT_EQ(Run(dashes).out, kRootHelp);
  EXPECT_LT(tests::ThreadCpuTime() - start, kLinearTimeBound);
}

TEST_F(BadInput, TruncatedAndInvalidUtf8) {
  const std::vector<Row> rows = {
      {"a truncated sequence in a letter run", {"store", "note", "write", "-\xe2\x82"},
       Failed("unknown shorthand flag: '\\xe2' in -\"\\xe2\\x82\"", kWriteUsage)},
      {"an overlong form", {"store", "note", "write", "-\xc0\xaf"},
       Failed("unknown shorthand flag: '\\xc0' in -\"\\xc0\\xaf\"", kWriteUsage)},
      {"a surrogate", {"\xed\xa0\x80"}, UnknownCommand("unknown command \"\\xed\\xa0\\x80\" for \"tool\"")},
      {"a lone continuation byte as the flag name", {"store", "note", "write", "--\x80"},
       Failed("unknown flag: --\"\\x80\"", kWriteUsage)},
      {"invalid bytes as a positional word", {"store", "note", "write", "\xfe\xff"},
       Ran({"write loud=false text= args=[\xfe\xff]"})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome got = Run(row.args);
    EXPECT_EQ(got, row.expected);
  }
}

// Words the parser gives meaning to, and a few it does not.
const std::vector<std::string> kAlphabet = {
    "store", "key",   "create", "note",  "write", "help", "__complete", "",     "-",      "--",
    "-h",    "--help", "-h=",   "-hh",   "--index", "--index=1", "--secret", "--secret=", "--loud", "--loud=false",
    "--text", "1",    "08",     "0x",    "x",     "=",    "-=",        "---x", "--=",    "\xff",
    "-\xc3\xa9", "fail", "--text=fail", "-x", "--nope",
    // Characters a terminal would act on or show in another's place.
    "-\x1b[2J", "--\xe2\x80\xae", "---x=\x01", "--a\tb", "\xef\xbb\xbf", "-x=\x07", "a\tb", "`",
};

TEST_F(BadInput, RandomWordsKeepTheRules) {
  std::mt19937 rng(12381);
  std::uniform_int_distribution<std::size_t> count(0, 8);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> args(count(rng));
    for (auto& a : args) a = kAlphabet[pick(rng)];
    SCOPED_TRACE(Joined(args));
    const Outcome first = Run(args);
    EXPECT_TRUE(orsolan::tests::IsTerminalSafe(first.out)) << first.out;
    EXPECT_TRUE(orsolan::tests::IsTerminalSafe(first.err)) << first.err;
    if (first.error) {
      // An error writes its line to err and nothing to out.
      EXPECT_EQ(first.out, "");
      EXPECT_EQ(first.err.rfind("Error: " + *first.error + "\n", 0), 0U);
    } else if (!args.empty() && args[0] == "__complete") {
      EXPECT_EQ(first.err, "");
      EXPECT_TRUE(first.calls.empty());
    } else {
      // Success is exactly one of: help on out, a run, or an unknown help topic on err.
      const bool shown = !first.out.empty();
      const bool ran = !first.calls.empty();
      const bool topic = first.err.starts_with("Unknown help topic ");
      EXPECT_EQ(int{shown} + int{ran} + int{topic}, 1);
      if (!topic) {
        EXPECT_EQ(first.err, "");
      }
    }
    // The same words give the same outcome again.
    ASSERT_EQ(Run(args), first);
    ASSERT_EQ(root.Children().size(), 1U);
  }
}

TEST(RunOperations, AnEscapingExceptionEndsTheInvocationCleanly) {
  Command root({.use = "r", .shortText = "", .longText = "", .run = {}});
  Command leaf({.use = "leaf", .shortText = "", .longText = "", .run = [](Command&, const std::vector<std::string>&) -> Status {
                  throw std::runtime_error("kaput");
                }});
  root.AddCommand(leaf);
  std::vector<std::string> calls;
  const Outcome got = ExecuteOn(root, {"leaf"}, calls);
  EXPECT_EQ(got.error, "kaput");
  EXPECT_EQ(got.err, "Error: kaput\n");
  EXPECT_EQ(got.out, "");
  ASSERT_EQ(root.Children().size(), 1U);
  EXPECT_EQ(ExecuteOn(root, {"leaf", "-h"}, calls).out, "Usage:\n  r leaf [flags]\n\nFlags:\n  -h, --help   help for leaf\n");
}

}  // namespace
}  // namespace orsolan::lib::command::testing
