// The shell completion scripts in their real shells: an interactive bash
// with bash-completion and one without it (the script sourced as from
// ~/.bashrc), an interactive zsh with compinit, and fish. Each script is
// loaded from a data directory laid out as installed, the way its shell
// finds it on first use; the program on PATH is the built binary behind a
// wrapper that records the arguments it is called with. The working directory holds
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

enum class Shell { Bash, PlainBash, Zsh, Fish };

const auto kShells = ::testing::Values(Shell::Bash, Shell::PlainBash, Shell::Zsh, Shell::Fish);

std::string ShellName(Shell shell) {
  switch (shell) {
    case Shell::Bash: return "bash";
    case Shell::PlainBash: return "plainbash";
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
    // One line per call, each argument in angle brackets.
    WriteFile(wrapper, "#!/bin/sh\n{ printf '<%s>' \"$@\"; echo; } >>'" + ArgsLog().string() + "'\n" + exec +
                           " \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    for (const char* decoy : {"portfolio.txt", "seed.hex", "00ff.hex", "--decoy"}) WriteFile(root_ / "work" / decoy, "");
  }

  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void SetUp() override { fs::remove(ArgsLog()); }

  static fs::path ArgsLog() { return root_ / "args.log"; }

  // The lines the shell's completion of `line` offers, sorted, with the
  // cursor `left` characters before the end (not for fish, whose
  // `complete -C` completes at the end).
  static std::vector<std::string> Complete(Shell shell, const std::string& line, int left = 0) {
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
        args.insert(args.end(), {"bash", "--norc", "--noprofile", (kDrivers / "complete.bash").string(), share, line,
                                 std::to_string(left)});
        break;
      case Shell::PlainBash:
        args.insert(args.end(), {"bash", "--norc", "--noprofile", (kDrivers / "complete.bash").string(), "--plain",
                                 share, line, std::to_string(left)});
        break;
      case Shell::Zsh:
        args.insert(args.end(), {"zsh", "-f", (kDrivers / "complete.zsh").string(), share, line, std::to_string(left)});
        break;
      case Shell::Fish:
        EXPECT_EQ(left, 0) << "fish completes at the end of the line";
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
      {"GroupWords", "orsolan-cli portfolio ", {"account", "keystore", "seed"}},
      {"GroupWordPrefix", "orsolan-cli portfolio s", {"seed"}},
      {"NestedGroupWords", "orsolan-cli portfolio account ", {"create", "pubkey"}},
      {"NoMatchingWord", "orsolan-cli portfolio x", {}},
      {"HelpTopicWords", "orsolan-cli help ", {"portfolio"}},
      {"HelpTopicGroupWords", "orsolan-cli help portfolio ", {"account", "keystore", "seed"}},
      {"HelpTopicPrefix", "orsolan-cli help portfolio a", {"account"}},
      {"HelpTopicNestedGroupWords", "orsolan-cli help portfolio seed ", {"generate", "recover"}},
      {"NothingAfterAHelpTopicLeaf", "orsolan-cli help portfolio seed generate ", {}},
      {"UnknownWordThenNothing", "orsolan-cli nosuch ", {}},
      {"LeafLongFlags",
       kCreate + "--",
       {"--count", "--help", "--index", "--output", "--passphrase-file", "--seed", "--words"}},
      {"LeafShortAndLongFlags",
       kCreate + "-",
       {"--count", "--help", "--index", "--output", "--passphrase-file", "--seed", "--words", "-h"}},
      {"LeafFlagPrefix", kCreate + "--s", {"--seed"}},
      {"GivenFlagIsNotOfferedAgain",
       kCreate + "--index 3 --",
       {"--count", "--help", "--output", "--passphrase-file", "--seed", "--words"}},
      {"FlagsAfterTheSeedValue",
       kCreate + "--seed 00ff --",
       {"--count", "--help", "--index", "--output", "--passphrase-file", "--words"}},
      {"FlagsAfterAJoinedSeedValue",
       kCreate + "--seed=00ff --",
       {"--count", "--help", "--index", "--output", "--passphrase-file", "--words"}},
      {"FlagsAfterAnOnOffFlag", kGenerate + "--mnemonic --", {"--help", "--output", "--seed"}},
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

INSTANTIATE_TEST_SUITE_P(Lines, CompletionTable, ::testing::Combine(kShells, ::testing::ValuesIn(Cases())),
                         [](const ::testing::TestParamInfo<std::tuple<Shell, Case>>& p) {
                           return ShellName(std::get<0>(p.param)) + "_" + std::get<1>(p.param).name;
                         });

// No seed text, whole or in part, may become an argument of the completion
// request: other local users can read a process's arguments. A seed value,
// typed earlier or under the cursor, goes to the program as the placeholder
// 0, and the candidates are those the real value would give.
struct MaskCase {
  std::string name;
  std::string line;
  std::string seed;  // the seed text as typed on the line, quotes left out
  std::vector<std::string> request;  // the words after the request word
  std::vector<std::string> offered;
  int left = 0;  // the cursor this many characters before the end of the line
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

const std::string kSeed = "c0ffee11c0ffee11c0ffee11c0ffee11";
const std::vector<std::string> kCreateWords = {"portfolio", "account", "create"};

std::vector<std::string> CreateRequest(std::vector<std::string> after) {
  after.insert(after.begin(), kCreateWords.begin(), kCreateWords.end());
  return after;
}

const std::vector<MaskCase>& MaskCases() {
  const std::vector<std::string> createFlagsButSeed = {"--count",           "--help", "--index", "--output",
                                                       "--passphrase-file", "--words"};
  const std::vector<std::string> createFlags = {"--count",           "--help", "--index", "--output",
                                                "--passphrase-file", "--seed", "--words"};
  static const std::vector<MaskCase> cases = {
      // The value under the cursor.
      {"PartialSeed", kCreate + "--seed c0ffee", "c0ffee", CreateRequest({"--seed", "0"}), {}},
      {"PartialJoinedSeed", kCreate + "--seed=c0ffee", "c0ffee", CreateRequest({"--seed=0"}), {}},
      {"PartialGenerateSeed",
       kGenerate + "--seed c0ffee",
       "c0ffee",
       {"portfolio", "seed", "generate", "--seed", "0"},
       {}},
      {"UnclosedQuote", kCreate + "--seed=\"c0ffee", "c0ffee", CreateRequest({"--seed=0"}), {}},
      {"CursorInsideTheSeed",
       kCreate + "--seed " + kSeed + " --index 1",
       kSeed,
       CreateRequest({"--seed", "0"}),
       {},
       10 + 16},
      {"CursorInsideAJoinedSeed",
       kCreate + "--seed=" + kSeed + " --index 1",
       kSeed,
       CreateRequest({"--seed=0"}),
       {},
       10 + 16},
      // A seed typed earlier, another word under the cursor.
      {"SeedThenFlags", kCreate + "--seed " + kSeed + " --", kSeed, CreateRequest({"--seed", "0", "--"}),
       createFlagsButSeed},
      {"JoinedSeedThenFlags", kCreate + "--seed=" + kSeed + " --", kSeed, CreateRequest({"--seed=0", "--"}),
       createFlagsButSeed},
      {"SeedThenTheIndexValue",
       kCreate + "--seed " + kSeed + " --index ",
       kSeed,
       CreateRequest({"--seed", "0", "--index", ""}),
       {}},
      {"IndexThenSeed",
       kCreate + "--index 1 --seed " + kSeed + " ",
       kSeed,
       CreateRequest({"--index", "1", "--seed", "0", ""}),
       {}},
      {"GenerateSeedThenFlags",
       kGenerate + "--seed " + kSeed + " --",
       kSeed,
       {"portfolio", "seed", "generate", "--seed", "0", "--"},
       {"--help", "--mnemonic", "--output"}},
      {"SeedBeforeTheCommandWords",
       "orsolan-cli --seed " + kSeed + " portfolio ",
       kSeed,
       {"--seed", "0", "portfolio", ""},
       {"account", "keystore", "seed"}},
      {"JoinedSeedBeforeTheCommandWords",
       "orsolan-cli --seed=" + kSeed + " portfolio a",
       kSeed,
       {"--seed=0", "portfolio", "a"},
       {"account"}},
      {"SeedBetweenCommandWords",
       "orsolan-cli portfolio --seed " + kSeed + " account ",
       kSeed,
       {"portfolio", "--seed", "0", "account", ""},
       {"create", "pubkey"}},
      // Words after the cursor are never passed.
      {"SeedAfterTheCursor",
       kCreate + "--index 1 -- --seed " + kSeed,
       kSeed,
       CreateRequest({"--index", "1", "--"}),
       {"--count", "--help", "--output", "--passphrase-file", "--seed", "--words"},
       1 + 7 + 32},
      // Values bash splits into several words at = : and, without bash-completion, @.
      {"JoinedSeedInPieces", kCreate + "--seed=c0:ffee=11@c0 --", "c0:ffee=11@c0", CreateRequest({"--seed=0", "--"}),
       createFlagsButSeed},
      {"SeedInPieces", kCreate + "--seed c0:ffee=11@c0 --", "c0:ffee=11@c0", CreateRequest({"--seed", "0", "--"}),
       createFlagsButSeed},
      {"PartialSeedInPieces", kCreate + "--seed=c0ff@ee:11", "c0ff@ee:11", CreateRequest({"--seed=0"}), {}},
      {"JoinedValueStartingWithEquals", kCreate + "--seed==c0ffee --", "c0ffee", CreateRequest({"--seed=0", "--"}),
       createFlagsButSeed},
      // Quoted and escaped forms.
      {"QuotedFlagAndSeed", kCreate + "\"--seed\" '" + kSeed + "' --", kSeed, CreateRequest({"--seed", "0", "--"}),
       createFlagsButSeed},
      {"QuotedJoinedSeed", kCreate + "--seed='c0ff ee11' --", "c0ff ee11", CreateRequest({"--seed=0", "--"}),
       createFlagsButSeed},
      {"EscapedFlagName", kCreate + "--see\\d=" + kSeed + " --", kSeed, CreateRequest({"--seed=0", "--"}),
       createFlagsButSeed},
      // Slips the program rejects, whose value is still a seed.
      {"OneDash", kCreate + "-seed " + kSeed + " --", kSeed, CreateRequest({"-seed", "0", "--"}), createFlags},
      {"OneDashJoined", kCreate + "-seed=" + kSeed + " --", kSeed, CreateRequest({"-seed=0", "--"}), createFlags},
      {"ThreeDashesJoined", kCreate + "---seed=" + kSeed + " --", kSeed, CreateRequest({"---seed=0", "--"}),
       createFlags},
      {"BlankAfterTheEquals", kCreate + "--seed= " + kSeed + " --", kSeed, CreateRequest({"--seed=", "0", "--"}),
       createFlagsButSeed},
      {"BlanksAroundTheEquals", kCreate + "--seed = " + kSeed + " --", kSeed, CreateRequest({"--seed", "0", "0", "--"}),
       createFlagsButSeed},
      {"SeedFlagAsTheSeedValue", kCreate + "--seed --seed " + kSeed + " --", kSeed,
       CreateRequest({"--seed", "0", "0", "--"}), createFlagsButSeed},
      {"AfterTheTerminator", kCreate + "-- --seed " + kSeed + " ", kSeed, CreateRequest({"--", "--seed", "0", ""}), {}},
      // Forms the program takes for no flag, whose value is still a secret.
      {"UpperCaseFlagName", kCreate + "--SEED " + kSeed + " --", kSeed, CreateRequest({"--SEED", "0", "--"}),
       createFlags},
      {"UpperCaseJoinedFlagName", kCreate + "--Seed=" + kSeed + " --", kSeed, CreateRequest({"--Seed=0", "--"}),
       createFlags},
      {"EmDashFlagName", kCreate + "\u2014seed " + kSeed + " --", kSeed, CreateRequest({"\u2014seed", "0", "--"}),
       createFlags},
      {"TheMnemonicFlag",
       kCreate + "--words " + kSeed + " --",
       kSeed,
       CreateRequest({"--words", "0", "--"}),
       {"--count", "--help", "--index", "--output", "--passphrase-file", "--seed"}},
      // A secret's shape anywhere, as the program's messages withhold it.
      {"SeedAsAPlainWord", kCreate + kSeed + " --", kSeed, CreateRequest({"0", "--"}), createFlags},
      // The index's digit joins the seed's run, as the program's messages count.
      {"SeedAsAPlainWordUnderTheCursor",
       kCreate + "--index 1 " + kSeed,
       kSeed,
       CreateRequest({"--index", "0", "0"}),
       {}},
      {"SeedAfterTheTerminator", kCreate + "-- " + kSeed + " ", kSeed, CreateRequest({"--", "0", ""}), {}},
      {"SeedInGroupsOfWords", kCreate + "c0ffee11 c0ffee11 -- ", "c0ffee11", CreateRequest({"0", "0", "--", ""}), {}},
      {"SeedInGroupsJoinedByDashes", kCreate + "c0ff-ee11-c0ff-ee11 --", "c0ff-ee11", CreateRequest({"0", "--"}),
       createFlags},
      {"SeedAsAnotherFlagsValue",
       kCreate + "--index=" + kSeed + " --",
       kSeed,
       CreateRequest({"--index=0", "--"}),
       {"--count", "--help", "--output", "--passphrase-file", "--seed", "--words"}},
      {"MnemonicAsPlainWords",
       kCreate + "legal winner thank year ",
       "legal winner thank year",
       CreateRequest({"0", "0", "0", "0", ""}),
       {}},
      {"QuotedMnemonic", kCreate + "'legal winner thank' --", "legal winner thank", CreateRequest({"0", "--"}),
       createFlags},
  };
  return cases;
}

// Every piece of three characters of `seed` that `log` holds.
std::vector<std::string> SeedPieces(const std::string& log, const std::string& seed) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i + 3 <= seed.size(); ++i) {
    if (log.find(seed.substr(i, 3)) != std::string::npos) found.push_back(seed.substr(i, 3));
  }
  return found;
}

std::string RequestLine(Shell shell, const std::vector<std::string>& words) {
  std::string line = shell == Shell::Bash || shell == Shell::PlainBash ? "<__completeNoDesc>" : "<__complete>";
  for (const std::string& word : words) line += "<" + word + ">";
  return line + "\n";
}

class SeedMasking : public Completion, public ::testing::WithParamInterface<std::tuple<Shell, MaskCase>> {};

TEST_P(SeedMasking, NoSeedTextReachesTheProgram) {
  const auto& [shell, c] = GetParam();
  EXPECT_EQ(Names(Complete(shell, c.line, c.left)), c.offered);
  const std::string log = ReadFile(ArgsLog());
  EXPECT_EQ(SeedPieces(log, c.seed), std::vector<std::string>{}) << log;
  EXPECT_EQ(log, RequestLine(shell, c.request));
}

std::vector<std::tuple<Shell, MaskCase>> MaskParams() {
  std::vector<std::tuple<Shell, MaskCase>> params;
  for (Shell shell : {Shell::Bash, Shell::PlainBash, Shell::Zsh, Shell::Fish}) {
    for (const MaskCase& c : MaskCases()) {
      if (shell != Shell::Fish || c.left == 0) params.emplace_back(shell, c);
    }
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Lines, SeedMasking, ::testing::ValuesIn(MaskParams()),
                         [](const ::testing::TestParamInfo<std::tuple<Shell, MaskCase>>& p) {
                           return ShellName(std::get<0>(p.param)) + "_" + std::get<1>(p.param).name;
                         });

// fish reads `\e` in a word as the escape character: `--se\ed` reaches the
// script as "--se", ESC, "d", a slip for --seed whose value is still a seed.
TEST_F(Completion, FishEscapeInTheFlagName) {
  // A short value, which only the flag's name marks as a secret.
  EXPECT_EQ(
      Names(Complete(Shell::Fish, kCreate + "--se\\ed c0ffee --")),
      (std::vector<std::string>{"--count", "--help", "--index", "--output", "--passphrase-file", "--seed", "--words"}));
  const std::string log = ReadFile(ArgsLog());
  EXPECT_EQ(SeedPieces(log, "c0ffee"), std::vector<std::string>{}) << log;
}

// bash shows candidates alone and asks for no descriptions; zsh and fish show
// each with the command's short text or the flag's usage.
TEST_F(Completion, EachShellAsksForWhatItShows) {
  const struct {
    Shell shell;
    std::string request;
  } rows[] = {
      {Shell::Bash, "<__completeNoDesc><portfolio><>\n"},
      {Shell::PlainBash, "<__completeNoDesc><portfolio><>\n"},
      {Shell::Zsh, "<__complete><portfolio><>\n"},
      {Shell::Fish, "<__complete><portfolio><>\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(ShellName(row.shell));
    fs::remove(ArgsLog());
    EXPECT_EQ(Names(Complete(row.shell, "orsolan-cli portfolio ")),
              (std::vector<std::string>{"account", "keystore", "seed"}));
    EXPECT_EQ(ReadFile(ArgsLog()), row.request);
  }
}

TEST_F(Completion, FishShowsDescriptions) {
  EXPECT_EQ(Complete(Shell::Fish, "orsolan-cli portfolio "),
            (std::vector<std::string>{"account\tManage portfolio account", "keystore\tManage portfolio keystores",
                                      "seed\tManage portfolio seed"}));
  EXPECT_EQ(Complete(Shell::Fish, kCreate + "--i"), (std::vector<std::string>{"--index\taccount index (required)"}));
}

}  // namespace
}  // namespace orsolan::tests
