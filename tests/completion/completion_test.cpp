// The shell completion scripts in their real shells: bash with
// bash-completion, an interactive zsh with compinit, and fish. Each script is
// loaded from a data directory laid out as installed, the way its shell finds
// it on first use; the program on PATH is the built binary behind a wrapper
// that records the arguments it is called with. The working directory holds
// files whose names would match the lines below, so a script that fell back
// to file names would be caught.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/process.hpp"

namespace orsolan::tests {
namespace {

namespace fs = std::filesystem;

const fs::path kProgram = ORSOLAN_CLI_PATH;
const fs::path kScripts = ORSOLAN_COMPLETION_DIR;
const fs::path kDrivers = ORSOLAN_COMPLETION_DRIVER_DIR;

enum class Shell { Bash, Zsh, Fish };

std::string ShellName(Shell shell) {
  switch (shell) {
    case Shell::Bash: return "bash";
    case Shell::Zsh: return "zsh";
    case Shell::Fish: return "fish";
  }
  return "?";
}

void PrintTo(Shell shell, std::ostream* os) { *os << ShellName(shell); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Candidates without their descriptions (fish prints "candidate\tdescription").
std::vector<std::string> Names(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& line : lines) names.push_back(line.substr(0, line.find('\t')));
  return names;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// A scratch home for the shells: the installed layout, the wrapper, a
// working directory with decoy files. One per test process.
class Completion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "orsolan-completion-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* dir : {"share/bash-completion/completions", "share/zsh/vendor-completions",
                            "share/fish/vendor_completions.d", "bin", "home", "work"}) {
      fs::create_directories(root_ / dir);
    }
    fs::copy_file(kScripts / "orsolan-cli.bash", root_ / "share/bash-completion/completions/orsolan-cli");
    fs::copy_file(kScripts / "_orsolan-cli", root_ / "share/zsh/vendor-completions/_orsolan-cli");
    fs::copy_file(kScripts / "orsolan-cli.fish", root_ / "share/fish/vendor_completions.d/orsolan-cli.fish");

    const fs::path wrapper = root_ / "bin/orsolan-cli";
    std::string exec = "exec";
    for (const std::string& word : BuiltProgramCommand(kProgram.string())) exec += " '" + word + "'";
    WriteFile(wrapper, "#!/bin/sh\nprintf '%s\\n' \"$*\" >>'" + ArgsLog().string() + "'\n" + exec + " \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    for (const char* decoy : {"portfolio.txt", "seed.hex", "00ff.hex", "--decoy"}) WriteFile(root_ / "work" / decoy, "");
  }

  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void SetUp() override { fs::remove(ArgsLog()); }

  static fs::path ArgsLog() { return root_ / "args.log"; }

  // The lines the shell's completion of `line` offers, sorted.
  static std::vector<std::string> Complete(Shell shell, const std::string& line) {
    const std::string share = (root_ / "share").string();
    std::vector<std::string> args = {"-C",
                                     (root_ / "work").string(),
                                     "PATH=" + (root_ / "bin").string() + ":/usr/bin:/bin",
                                     "HOME=" + (root_ / "home").string(),
                                     "XDG_DATA_DIRS=" + share,
                                     "LC_ALL=C.UTF-8",
                                     "timeout",
                                     "60"};
    switch (shell) {
      case Shell::Bash:
        args.insert(args.end(), {"bash", "--norc", "--noprofile", (kDrivers / "complete.bash").string(), share, line});
        break;
      case Shell::Zsh:
        args.insert(args.end(), {"zsh", "-f", (kDrivers / "complete.zsh").string(), share, line});
        break;
      case Shell::Fish:
        args.insert(args.end(), {"fish", (kDrivers / "complete.fish").string(), line});
        break;
    }
    const ProcessResult r = RunHostProcess("/usr/bin/env", args);
    if (r.exitStatus == 127) {
      ADD_FAILURE() << ShellName(shell) << " is not installed (scripts/install-deps.sh --test installs it): " << r.err;
      return {};
    }
    EXPECT_EQ(r.exitStatus, 0) << ShellName(shell) << " on [" << line << "]: " << r.err;
    EXPECT_EQ(r.err, "") << ShellName(shell) << " on [" << line << "]";
    return Lines(r.out);
  }

  static inline fs::path root_;
};

struct Case {
  std::string name;
  std::string line;
  std::vector<std::string> offered;  // sorted as in the C locale
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kCreate = "orsolan-cli portfolio account create ";
const std::string kGenerate = "orsolan-cli portfolio seed generate ";

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"RootWordPrefix", "orsolan-cli por", {"portfolio"}},
      {"RootWords", "orsolan-cli ", {"help", "portfolio"}},
      {"GroupWords", "orsolan-cli portfolio ", {"account", "seed"}},
      {"GroupWordPrefix", "orsolan-cli portfolio s", {"seed"}},
      {"NestedGroupWords", "orsolan-cli portfolio account ", {"create"}},
      {"NoMatchingWord", "orsolan-cli portfolio x", {}},
      {"UnknownWordThenNothing", "orsolan-cli nosuch ", {}},
      {"LeafLongFlags", kCreate + "--", {"--help", "--index", "--seed"}},
      {"LeafShortAndLongFlags", kCreate + "-", {"--help", "--index", "--seed", "-h"}},
      {"LeafFlagPrefix", kCreate + "--s", {"--seed"}},
      {"GivenFlagIsNotOfferedAgain", kCreate + "--index 3 --", {"--help", "--seed"}},
      {"FlagsAfterTheSeedValue", kCreate + "--seed 00ff --", {"--help", "--index"}},
      {"FlagsAfterAJoinedSeedValue", kCreate + "--seed=00ff --", {"--help", "--index"}},
      {"FlagsAfterAnOnOffFlag", kGenerate + "--mnemonic --", {"--help", "--seed"}},
      {"NothingForTheSeedValue", kCreate + "--seed ", {}},
      {"NothingForAPartialSeedValue", kCreate + "--seed 00", {}},
      {"NothingForAJoinedSeedValue", kCreate + "--seed=", {}},
      {"NothingForAPartialJoinedSeedValue", kCreate + "--seed=00", {}},
      {"NothingForTheGenerateSeedValue", kGenerate + "--seed ", {}},
      {"NothingForTheIndexValue", kCreate + "--index ", {}},
      {"NothingForALeafWord", kCreate, {}},
      {"NothingAfterTheTerminator", kCreate + "-- ", {}},
  };
  return cases;
}

class CompletionTable : public Completion, public ::testing::WithParamInterface<std::tuple<Shell, Case>> {};

TEST_P(CompletionTable, OffersExactly) {
  const auto& [shell, c] = GetParam();
  EXPECT_EQ(Names(Complete(shell, c.line)), c.offered) << ShellName(shell) << " on [" << c.line << "]";
}

INSTANTIATE_TEST_SUITE_P(Lines, CompletionTable,
                         ::testing::Combine(::testing::Values(Shell::Bash, Shell::Zsh, Shell::Fish),
                                            ::testing::ValuesIn(Cases())),
                         [](const ::testing::TestParamInfo<std::tuple<Shell, Case>>& p) {
                           return ShellName(std::get<0>(p.param)) + "_" + std::get<1>(p.param).name;
                         });

// A seed typed earlier on the line must not become an argument of the
// completion request: other local users can read a process's arguments.
class SeedMasking : public Completion, public ::testing::WithParamInterface<Shell> {};

TEST_P(SeedMasking, TypedSeedIsNeverPassedToTheProgram) {
  const std::string seed = "c0ffee11c0ffee11c0ffee11c0ffee11";
  const struct {
    std::string line;
    std::vector<std::string> offered;
  } rows[] = {
      {kCreate + "--seed " + seed + " --", {"--help", "--index"}},
      {kCreate + "--seed=" + seed + " --", {"--help", "--index"}},
      {kCreate + "--index 1 --seed " + seed + " ", {}},
      {kGenerate + "--seed " + seed + " --", {"--help", "--mnemonic"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    fs::remove(ArgsLog());
    EXPECT_EQ(Names(Complete(GetParam(), row.line)), row.offered);
    const std::string log = ReadFile(ArgsLog());
    EXPECT_NE(log.find("__complete"), std::string::npos) << "the program was not asked: " << log;
    EXPECT_EQ(log.find(seed), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, SeedMasking, ::testing::Values(Shell::Bash, Shell::Zsh, Shell::Fish),
                         [](const ::testing::TestParamInfo<Shell>& p) { return ShellName(p.param); });

// bash shows candidates alone and asks for no descriptions; zsh and fish show
// each with the command's short text or the flag's usage.
TEST_F(Completion, EachShellAsksForWhatItShows) {
  const struct {
    Shell shell;
    std::string request;
  } rows[] = {
      {Shell::Bash, "__completeNoDesc portfolio \n"},
      {Shell::Zsh, "__complete portfolio \n"},
      {Shell::Fish, "__complete portfolio \n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(ShellName(row.shell));
    fs::remove(ArgsLog());
    EXPECT_EQ(Names(Complete(row.shell, "orsolan-cli portfolio ")), (std::vector<std::string>{"account", "seed"}));
    EXPECT_EQ(ReadFile(ArgsLog()), row.request);
  }
}

TEST_F(Completion, FishShowsDescriptions) {
  EXPECT_EQ(Complete(Shell::Fish, "orsolan-cli portfolio "),
            (std::vector<std::string>{"account\tManage portfolio account", "seed\tManage portfolio seed"}));
  EXPECT_EQ(Complete(Shell::Fish, kCreate + "--i"), (std::vector<std::string>{"--index\taccount index (required)"}));
}

}  // namespace
}  // namespace orsolan::tests
