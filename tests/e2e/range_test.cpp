// `portfolio account pubkey`, `--count` on `portfolio account create` and
// `--version` through the real binary: every line of a range is what the
// single index gives, bad ranges are refused before anything is read, and a
// write that fails in the middle of a range ends it at once with the usual
// write error.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lib/hex/hex.hpp"
#include "orsolan.hpp"
#include "tests/e2e/e2e.hpp"
#include "tests/support/args.hpp"
#include "tests/support/hex.hpp"

namespace orsolan::tests::e2e {
namespace {

const std::string kSeed = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";

// The lines the vault core gives for indexes first .. first + count - 1.
std::string CoreLines(bool publicKeys, std::int64_t first, std::int64_t count) {
  static const bool ready = initBLS().has_value();
  EXPECT_TRUE(ready);
  const std::vector<std::uint8_t> seed = BytesFromHex(kSeed);
  std::string lines;
  for (std::int64_t index = first; index < first + count; ++index) {
    if (publicKeys) {
      const auto pk = AccountPublicKey(std::span<const std::uint8_t>(seed), index);
      EXPECT_TRUE(pk.has_value());
      if (pk) lines += HexOf(*pk) + "\n";
    } else {
      const auto key = CreateAccount(std::span<const std::uint8_t>(seed), index);
      EXPECT_TRUE(key.has_value());
      if (key) lines += HexOf(key->span()) + "\n";
    }
  }
  return lines;
}

TEST(AccountRange, EveryLineIsTheSingleIndexsAnswer) {
  struct Row {
    const char* name;
    bool publicKeys;
    std::vector<std::string> flags;
    std::int64_t first;
    std::int64_t count;
  };
  for (const Row& r : {
           Row{"one public key", true, {"--seed", kSeed, "--index", "0"}, 0, 1},
           Row{"public keys of a range", true, {"--seed", kSeed, "--index", "5", "--count", "12"}, 5, 12},
           Row{"public keys up to the last index",
               true,
               {"--seed", kSeed, "--index", "2147483645", "--count", "3"},
               2147483645,
               3},
           Row{"secret keys of a range", false, {"--seed", kSeed, "--index", "5", "--count", "12"}, 5, 12},
           Row{"a count of 1 is the single key", false, {"--seed", kSeed, "--index", "7", "--count", "1"}, 7, 1},
           Row{"the count before the index", false, {"--count=0x3", "--seed", kSeed, "--index", "0"}, 0, 3},
       }) {
    SCOPED_TRACE(r.name);
    const ProcessResult got = RunProgram(r.publicKeys ? PubkeyArgs(r.flags) : CreateArgs(r.flags));
    EXPECT_EQ(got.out, CoreLines(r.publicKeys, r.first, r.count));
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.exitStatus, 0);
  }
  // And the single index of create, without --count, gives the same line.
  EXPECT_EQ(RunProgram(CreateArgs({"--seed", kSeed, "--index", "7"})).out, CoreLines(false, 7, 1));
}

TEST(AccountRange, TheSeedFromStandardInput) {
  for (const bool publicKeys : {true, false}) {
    SCOPED_TRACE(publicKeys ? "pubkey" : "create");
    const std::vector<std::string> flags = {"--seed", "-", "--index", "3", "--count", "4"};
    const ProcessResult got =
        RunProcess(kProgram, publicKeys ? PubkeyArgs(flags) : CreateArgs(flags), PipedInput{kSeed + "\n"});
    EXPECT_EQ(got.out, CoreLines(publicKeys, 3, 4));
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.exitStatus, 0);
  }
}

std::vector<Case> Cases() {
  const std::string kCount = "count must be at least 1";
  const std::string kPast = "index + count - 1 must be at most 2147483647";
  // 19 digits in a row: withheld in the message as any long hex run is.
  const std::string kOverflow =
      "invalid argument \"xxxxxxxxxxxxxxxxxxx\" for \"--count\" flag: parsing \"xxxxxxxxxxxxxxxxxxx\": value out of "
      "range";
  return {
      {"pubkey help", PubkeyArgs({"--help"}), kPubkeyHelp, "", 0},
      {"--version", {"--version"}, "orsolan-cli version " ORSOLAN_VERSION "\n", "", 0},
      {"-v", {"-v"}, "orsolan-cli version " ORSOLAN_VERSION "\n", "", 0},
      {"help wins over --version", {"--version", "--help"}, kRootHelp, "", 0},
      Failure("--version below the root", {"portfolio", "--version"}, "unknown flag: --version", kPortfolioUsage),
      Failure("count 0", PubkeyArgs({"--seed", kSeed, "--index", "0", "--count", "0"}), kCount, kPubkeyUsage),
      Failure("count 0 on create", CreateArgs({"--seed", kSeed, "--index", "0", "--count", "0"}), kCount, kCreateUsage),
      Failure("a negative count", PubkeyArgs({"--seed", kSeed, "--index", "0", "--count", "-1"}), kCount, kPubkeyUsage),
      Failure("the most negative count",
              CreateArgs({"--seed", kSeed, "--index", "9", "--count", "-9223372036854775808"}), kCount, kCreateUsage),
      Failure("a count past 64 bits", PubkeyArgs({"--seed", kSeed, "--index", "0", "--count", "9223372036854775808"}),
              kOverflow, kPubkeyUsage),
      Failure("one past the last index", PubkeyArgs({"--seed", kSeed, "--index", "2147483647", "--count", "2"}), kPast,
              kPubkeyUsage),
      Failure("past the last index on create", CreateArgs({"--seed", kSeed, "--index", "2147483000", "--count", "649"}),
              kPast, kCreateUsage),
      Failure("a huge count", PubkeyArgs({"--seed", kSeed, "--index", "1", "--count", "9223372036854775807"}), kPast,
              kPubkeyUsage),
      Failure("a public key of index 2^31", PubkeyArgs({"--seed", kSeed, "--index", "2147483648"}), kPast,
              kPubkeyUsage),
      Failure("a negative index with a count", CreateArgs({"--seed", kSeed, "--index", "-1", "--count", "2"}),
              "index must be at least 0", kCreateUsage),
      Failure("a public key of index -1", PubkeyArgs({"--seed", kSeed, "--index", "-1"}), "index must be at least 0",
              kPubkeyUsage),
      Failure("a bad range before a bad seed", PubkeyArgs({"--seed", "zz", "--index", "0", "--count", "0"}), kCount,
              kPubkeyUsage),
      Failure("a bad seed of pubkey", PubkeyArgs({"--seed", "zz", "--index", "0"}),
              "failed to HEX decode seed: invalid hex character U+007A 'z'", kPubkeyUsage),
      Failure("a short seed of pubkey", PubkeyArgs({"--seed", "00ff", "--index", "0", "--count", "2"}),
              "failed to derive public key: seed must be at least 128 bits", kPubkeyUsage),
      Failure("a short seed of a create range", CreateArgs({"--seed", "00ff", "--index", "0", "--count", "2"}),
              "failed to create account: seed must be at least 128 bits", kCreateUsage),
      Failure("pubkey needs its flags", PubkeyArgs({"--count", "2"}), "required flag(s) \"index\", \"seed\" not set",
              kPubkeyUsage),
  };
}

class RangeOutcomes : public ::testing::TestWithParam<Case> {};
TEST_P(RangeOutcomes, PrintsExactly) { ExpectRun(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, RangeOutcomes, ::testing::ValuesIn(Cases()));

TEST(AccountRange, ABadRangeIsRefusedBeforeTheSeedIsRead) {
  // Standard input is closed: reading it would fail with another error.
  const ProcessResult got =
      RunProcess(kProgram, PubkeyArgs({"--seed", "-", "--index", "0", "--count", "0"}), ClosedInput{});
  EXPECT_EQ(got.out, "count must be at least 1\n");
  EXPECT_EQ(got.exitStatus, 1);
}

// A range far longer than the test waits for: only a stop at the first
// failed write lets it end in time.
const std::vector<std::string> kLongRange = {"--seed", kSeed, "--index", "0", "--count", "100000000"};

TEST(AccountRange, AFailedWriteStopsTheRangeAtOnce) {
  for (const bool publicKeys : {true, false}) {
    SCOPED_TRACE(publicKeys ? "pubkey" : "create");
    const auto start = std::chrono::steady_clock::now();
    ProcessSetup full;
    full.out = ChildStdout::DevFull;
    const ProcessResult got =
        RunProcessWith(kProgram, publicKeys ? PubkeyArgs(kLongRange) : CreateArgs(kLongRange), full);
    EXPECT_EQ(got.err, "Error: write error: No space left on device\n");
    EXPECT_EQ(got.exitStatus, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  }
}

TEST(AccountRange, AReaderThatGoesAwayInTheMiddleStopsTheRange) {
  // The reader takes three lines and leaves; with SIGPIPE ignored the next
  // write that finds the pipe closed fails with EPIPE.
  std::vector<std::string> words = {"-c", "trap '' PIPE; \"$@\" | head -n 3; echo \"status ${PIPESTATUS[0]}\" >&2",
                                    "bash"};
  for (const std::string& word : BuiltProgramCommand(kProgram)) words.push_back(word);
  for (const std::string& word : PubkeyArgs(kLongRange)) words.push_back(word);
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult got = RunHostProcess("/bin/bash", words);
  EXPECT_EQ(got.out, CoreLines(true, 0, 3));
  EXPECT_EQ(got.err, "Error: write error: Broken pipe\nstatus 1\n");
  EXPECT_EQ(got.exitStatus, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

}  // namespace
}  // namespace orsolan::tests::e2e
