// The program's entry into the tree: the whole tree run
// in-process copes with words of a mebibyte, and a run whose output cannot be
// written fails.
#include "cli/cmd/root.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/startup.hpp"
#include "cli/util/argvscrub/argvscrub.hpp"
#include "lib/hex/hex.hpp"
#include "lib/output/output.hpp"
#include "orsolan.hpp"
#include "tests/support/argv.hpp"
#include "tests/support/captured_file.hpp"
#include "tests/support/captured_output.hpp"
#include "tests/support/help_texts.hpp"

namespace orsolan::cli::cmd {
namespace {

// The whole tree in-process, with what ResultPrinter writes captured as well.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class InProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startUp(); }

  static Outcome Execute(const std::vector<std::string>& args) {
    tests::CapturedOutput out;
    tests::CapturedFile err;
    Outcome r;
    r.status = ExecuteWith(args, {.out = out.File(), .err = err.File()});
    r.out = out.Text();
    r.err = err.Text();
    return r;
  }

  static std::string KeyHex(const std::vector<std::uint8_t>& seed, std::int64_t index) {
    const auto key = CreateAccount(std::span<const std::uint8_t>(seed), index);
    EXPECT_TRUE(key.has_value());
    return key ? lib::hex::EncodeToString(key->span()) : std::string();
  }
};

using tests::help_texts::kCreateUsage;

constexpr std::size_t kMebibyte = std::size_t{1} << 20U;

TEST_F(InProcess, AMebibyteSeedGivesItsKey) {
  std::vector<std::uint8_t> seed(kMebibyte / 2);
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9U));
  const std::string text = lib::hex::EncodeToString(seed);
  ASSERT_EQ(text.size(), kMebibyte);
  const Outcome r = Execute({"portfolio", "account", "create", "--index", "9", "--seed", text});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, KeyHex(seed, 9) + "\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(InProcess, AMebibyteOfBadInputFailsWithTheExactMessage) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const std::string digits(kMebibyte, '9');
  std::string badSeed(kMebibyte, 'a');
  badSeed.back() = 'g';
  const std::string oddSeed(kMebibyte - 1, 'b');
  const std::vector<Row> rows = {
      {"an index of a mebibyte of digits", {"portfolio", "account", "create", "--seed", "00", "--index", digits},
       "invalid argument \"" + std::string(kMebibyte, 'x') + "\" for \"--index\" flag: parsing \"" +
           std::string(kMebibyte, 'x') + "\": value out of range"},
      {"a mebibyte seed whose last character is bad", {"portfolio", "account", "create", "--index=1", "--seed", badSeed},
       "failed to HEX decode seed: invalid hex character U+0067 'g'"},
      {"a mebibyte seed of odd length", {"portfolio", "account", "create", "--index=1", "--seed=" + oddSeed},
       "failed to HEX decode seed: odd length hex string"},
      {"a mebibyte mnemonic seed", {"portfolio", "seed", "generate", "--mnemonic", "--seed", std::string(kMebibyte, 'c')},
       "failed to generate mnemonic from seed: Entropy length must be [128, 256] and a multiple of 32"},
  };
  const std::string generateUsage =
      "Usage:\n"
      "  orsolan-cli portfolio seed generate [flags]\n"
      "\n"
      "Flags:\n"
      "  -h, --help            help for generate\n"
      "      --mnemonic        Generate mnemonic phrase\n"
      "      --output string   write the result to this new file (mode 0600) instead of standard output\n"
      "      --seed string     Seed to mnemonic phrase\n";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome r = Execute(row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, row.message + "\n");
    const std::string& usage = row.args[1] == "seed" ? generateUsage : kCreateUsage;
    EXPECT_EQ(r.err, "Error: " + row.message + "\n" + usage + "\n");
  }
}

// What the parser takes as the seed, the scrub blanks: every command line of
// `portfolio seed generate` with two words before it and two after, drawn
// from the seed flag in all its spellings, "--", an on/off flag and plain
// words. A run that echoes a seed text shows which word the parser took;
// that word must be one the scrub turned into x's.
TEST_F(InProcess, TheScrubBlanksEveryWordTheParserTakesAsTheSeed) {
  const std::vector<std::string> shapes = {"--seed", "-seed", "---seed", "--seed=", "--", "--mnemonic", "word"};
  const std::size_t n = shapes.size();
  // Each value-like word carries its own position, so an echo names its word.
  const auto wordAt = [&](std::size_t shape, std::size_t at) {
    const std::string tag = std::to_string(at);
    if (shapes[shape] == "word") return "s" + tag;
    if (shapes[shape] == "--seed=") return "--seed=t" + tag;
    return shapes[shape];
  };
  std::size_t echoes = 0;
  for (std::size_t line = 0; line < n * n * n * n; ++line) {
    const std::vector<std::string> words = {wordAt(line % n, 0),     wordAt(line / n % n, 1), "portfolio", "seed",
                                            "generate",              wordAt(line / n / n % n, 5),
                                            wordAt(line / n / n / n % n, 6)};
    const Outcome r = Execute(words);
    if (r.status != 0) continue;
    std::size_t source = words.size();
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (r.out == words[i] + "\n" && words[i].starts_with('s')) source = i;
      if (words[i].starts_with("--seed=t") && r.out == words[i].substr(7) + "\n") source = i;
    }
    if (source == words.size()) continue;  // a new seed or mnemonic, or help
    ++echoes;
    tests::Argv argv(words);
    util::argvscrub::ScrubSecretValues(argv.argc(), argv.argv());
    const std::string scrubbed = argv.Words()[source];
    const std::string value = words[source].starts_with("--seed=") ? scrubbed.substr(7) : scrubbed;
    std::string shown;
    for (const auto& w : words) shown += "[" + w + "]";
    EXPECT_EQ(value, std::string(value.size(), 'x')) << shown << " echoed " << r.out;
  }
  EXPECT_GT(echoes, 0U);
}

TEST_F(InProcess, AMebibyteTextIsEchoed) {
  const std::string text(kMebibyte, '\x7f');
  const Outcome r = Execute({"portfolio", "seed", "generate", "--seed", text});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text + "\n");
  EXPECT_EQ(r.err, "");
}

// ExecuteWith on an output stream that fails: the run fails whatever it
// wrote, with the error of the write, on the error stream.
class FailingOutput : public InProcess {
 protected:
  enum class Sink { CheckedFullDevice, CheckedBrokenPipe, PlainFullDevice };

  static Outcome ExecuteOn(Sink sink, const std::vector<std::string>& args) {
    int fds[2] = {-1, -1};
    if (sink == Sink::CheckedBrokenPipe) {
      EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
      close(fds[0]);
    } else {
      fds[1] = open("/dev/full", O_WRONLY | O_CLOEXEC);
    }
    EXPECT_GE(fds[1], 0);
    const lib::output::CheckedStream checked(fds[1]);
    std::FILE* plain = sink == Sink::PlainFullDevice ? fdopen(fds[1], "w") : nullptr;
    std::FILE* out = plain != nullptr ? plain : checked.File();

    std::unique_ptr<util::printer::Printer> printer = std::make_unique<util::printer::StandardPrinter>(out);
    std::swap(ResultPrinter, printer);
    tests::CapturedFile err;
    Outcome r;
    r.status = ExecuteWith(args, {.out = out, .err = err.File()});
    r.err = err.Text();
    std::swap(ResultPrinter, printer);
    if (plain != nullptr) {
      std::fclose(plain);
    } else {
      close(fds[1]);
    }
    return r;
  }
};

TEST_F(FailingOutput, FailsWithTheErrorOfTheWrite) {
  const std::string seed = "000102030405060708090a0b0c0d0e0f";
  const std::string noSpace = "Error: write error: No space left on device\n";
  const std::string missing = "required flag(s) \"index\", \"seed\" not set";
  struct Row {
    const char* name;
    Sink sink;
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Row> rows = {
      {"a key", Sink::CheckedFullDevice, {"portfolio", "account", "create", "--index", "1", "--seed", seed}, noSpace},
      {"a new seed", Sink::CheckedFullDevice, {"portfolio", "seed", "generate"}, noSpace},
      {"help", Sink::CheckedFullDevice, {"help"}, noSpace},
      {"an error text", Sink::CheckedFullDevice, {"portfolio", "account", "create"},
       "Error: " + missing + "\n" + kCreateUsage + "\n" + noSpace},
      {"a completion", Sink::CheckedFullDevice, {"__complete", ""}, noSpace},
      {"a mnemonic into a broken pipe", Sink::CheckedBrokenPipe,
       {"portfolio", "seed", "generate", "--mnemonic", "--seed", seed}, "Error: write error: Broken pipe\n"},
      {"a key to a plain stdio stream", Sink::PlainFullDevice,
       {"portfolio", "account", "create", "--index", "1", "--seed", seed}, noSpace},
  };
  // A write to the broken pipe must fail with EPIPE, not end the test.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previous), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome r = ExecuteOn(row.sink, row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, row.err);
  }
  sigaction(SIGPIPE, &previous, nullptr);
  // The tree is in order for the next invocation.
  const Outcome after = Execute({"portfolio", "seed", "generate", "--seed", "text"});
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.out, "text\n");
}

}  // namespace
}  // namespace orsolan::cli::cmd
