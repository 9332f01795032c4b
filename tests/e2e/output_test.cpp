// The program at the edges of its process: a standard output that refuses
// what is written to it, and an address space too small for its arguments.
// A run whose output did not arrive must fail, and say why.
#include <signal.h>

#include <cctype>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e.hpp"

namespace orsolan::tests::e2e {
namespace {

const std::string kSeed = "000102030405060708090a0b0c0d0e0f";

struct OutputCase {
  std::string name;
  std::vector<std::string> args;
  ProcessSetup setup;
  std::string err;
  int exitStatus = 1;
  int termSignal = 0;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

std::string WriteError(const std::string& text) { return "Error: write error: " + text + "\n"; }

const std::string kNoSpace = WriteError("No space left on device");
const std::string kMissingFlags = "required flag(s) \"index\", \"seed\" not set";

class FailingOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(FailingOutput, FailsAndSaysWhy) {
  const OutputCase& c = GetParam();
  if (c.setup.out == ChildStdout::Closed && RunsUnderWrapper()) {
    GTEST_SKIP() << "a memory checker opens its log file on the free descriptor 1";
  }
  const ProcessResult r = RunProcessWith(kProgram, c.args, c.setup);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.exitStatus, c.termSignal == 0 ? c.exitStatus : -1);
  EXPECT_EQ(r.termSignal, c.termSignal);
}

ProcessSetup Stdout(ChildStdout out, bool ignoreSigpipe = false) {
  ProcessSetup setup;
  setup.out = out;
  setup.ignoreSigpipe = ignoreSigpipe;
  return setup;
}

const ProcessSetup kFull = Stdout(ChildStdout::DevFull);

INSTANTIATE_TEST_SUITE_P(
    Program, FailingOutput,
    testing::Values(
        OutputCase{"new seed to a full device", {"portfolio", "seed", "generate"}, kFull, kNoSpace},
        OutputCase{"new mnemonic to a full device", {"portfolio", "seed", "generate", "--mnemonic"}, kFull, kNoSpace},
        OutputCase{"mnemonic of a given seed to a full device",
                   {"portfolio", "seed", "generate", "--mnemonic", "--seed", kSeed},
                   kFull,
                   kNoSpace},
        OutputCase{"account key to a full device",
                   {"portfolio", "account", "create", "--index", "0", "--seed", kSeed},
                   kFull,
                   kNoSpace},
        OutputCase{"help to a full device", {"--help"}, kFull, kNoSpace},
        OutputCase{"help command to a full device", {"help", "portfolio"}, kFull, kNoSpace},
        OutputCase{"error text to a full device",
                   {"portfolio", "account", "create"},
                   kFull,
                   "Error: " + kMissingFlags + "\n" + kCreateUsage + "\n" + kNoSpace},
        OutputCase{"completion to a full device", {"__complete", "portfolio", ""}, kFull, kNoSpace},
        OutputCase{"new seed to a closed standard output",
                   {"portfolio", "seed", "generate"},
                   Stdout(ChildStdout::Closed),
                   WriteError("Bad file descriptor")},
        OutputCase{"account key to a broken pipe, SIGPIPE ignored",
                   {"portfolio", "account", "create", "--index", "0", "--seed", kSeed},
                   Stdout(ChildStdout::BrokenPipe, true),
                   WriteError("Broken pipe")},
        OutputCase{"new seed to a broken pipe, SIGPIPE ignored",
                   {"portfolio", "seed", "generate"},
                   Stdout(ChildStdout::BrokenPipe, true),
                   WriteError("Broken pipe")},
        OutputCase{"new seed to a broken pipe, SIGPIPE at its default",
                   {"portfolio", "seed", "generate"},
                   Stdout(ChildStdout::BrokenPipe),
                   "",
                   -1,
                   SIGPIPE}),
    [](const testing::TestParamInfo<OutputCase>& row) {
      std::string name;
      for (const char ch : row.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// With only a little more address space than the arguments take on the
// stack, copying them must end in an error, not in std::terminate. The limit
// is found by raising it until the program gets as far as running at all:
// below it the kernel cannot even start it.
TEST(OutOfMemory, CopyingHugeArgumentsIsAnError) {
#ifdef ORSOLAN_PROGRAM_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than any limit here";
#endif
  if (RunsUnderWrapper()) GTEST_SKIP() << "a memory checker needs more address space than any limit here";
  if (BuiltProgramsAreEmulated()) {
    GTEST_SKIP() << "the program runs under an emulator: the limit is the emulator's, which lays out the "
                    "program's memory its own way, and the program never meets it";
  }
  std::vector<std::string> args = {"portfolio", "seed", "generate", "--seed"};
  for (int i = 0; i < 15; ++i) args.emplace_back(120000, 'a');

  constexpr rlim_t kMiB = 1024 * 1024;
  ProcessSetup setup;
  for (rlim_t limit = 2 * kMiB; limit <= 128 * kMiB; limit += kMiB) {
    setup.addressSpaceLimit = limit;
    const ProcessResult r = RunProcessWith(kProgram, args, setup);
    const bool started = r.termSignal == 0 && r.exitStatus != 127;
    if (!started) continue;
    SCOPED_TRACE(std::to_string(limit / kMiB) + " MiB");
    EXPECT_EQ(r.out, "out of memory\n");
    EXPECT_EQ(r.err, "Error: out of memory\n");
    EXPECT_EQ(r.exitStatus, 1);
    return;
  }
  FAIL() << "the program did not start under any limit";
}

// Near the least address space the program starts in at all, every limit
// must end a run with its result or an error, never in std::terminate
// (SIGABRT): running out of memory while the C++ library loads can leave it
// without the emergency pool a first std::bad_alloc is thrown from, and the
// command tree, built in main, must still report it. Each command line is
// run under every limit from the least one it starts with to 768 KiB above,
// in steps of 4 KiB.
TEST(OutOfMemory, NoLimitNearTheStartAborts) {
#ifdef ORSOLAN_PROGRAM_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than any limit here";
#endif
  if (RunsUnderWrapper()) GTEST_SKIP() << "a memory checker needs more address space than any limit here";
  if (BuiltProgramsAreEmulated()) GTEST_SKIP() << "the limit is the emulator's, which the program never meets";
  const std::string seed = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";
  const std::vector<std::vector<std::string>> lines = {
      {"portfolio", "account", "create", "--seed", seed, "--index", "0"},
      {"portfolio", "seed", "generate", "--mnemonic"},
      {"--help"},
      {"nosuch"},
      {"__complete", "portfolio", ""},
  };
  constexpr rlim_t kKiB = 1024;
  for (const auto& args : lines) {
    SCOPED_TRACE(args.front());
    ProcessSetup setup;
    rlim_t least = 0;
    for (rlim_t limit = 1024 * kKiB; limit <= 64 * 1024 * kKiB && least == 0; limit += 64 * kKiB) {
      setup.addressSpaceLimit = limit;
      const ProcessResult r = RunProcessWith(kProgram, args, setup);
      if (r.termSignal == 0 && (r.exitStatus == 0 || r.exitStatus == 1)) least = limit;
    }
    ASSERT_NE(least, 0U) << "the program did not run under any limit";
    for (rlim_t limit = least - 64 * kKiB; limit <= least + 768 * kKiB; limit += 4 * kKiB) {
      setup.addressSpaceLimit = limit;
      const ProcessResult r = RunProcessWith(kProgram, args, setup);
      EXPECT_NE(r.termSignal, SIGABRT) << limit << " bytes: " << r.err;
      EXPECT_NE(r.exitStatus, 134) << limit << " bytes: " << r.err;
      if (r.exitStatus == 1 && r.err.find("out of memory") != std::string::npos) {
        EXPECT_EQ(r.err, "Error: out of memory\n") << limit << " bytes";
      }
    }
  }
}

}  // namespace
}  // namespace orsolan::tests::e2e
