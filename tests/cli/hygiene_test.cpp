// A whole invocation in-process leaves no copy of the seed behind: not in the
// flag storage, not in the copies of the words the command library and the
// handlers make, not in anything freed on the way. The real entry point also
// takes the seed out of its own argument memory and wipes its copy.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cmd/portfolio/cmd/account/create.hpp"
#include "cli/cmd/portfolio/cmd/seed/generate.hpp"
#include "cli/cmd/root.hpp"
#include "cli/startup.hpp"
#include "lib/hex/hex.hpp"
#include "orsolan.hpp"
#include "tests/support/captured_output.hpp"
#include "tests/support/captured_file.hpp"
#include "tests/support/heap_watch.hpp"
#include "tests/support/wipe_log.hpp"

namespace orsolan::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kSeed = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";

Bytes Decoded(const std::string& text) {
  const auto d = lib::hex::Decode(text);
  return d ? Bytes(d->span().begin(), d->span().end()) : Bytes();
}

std::string KeyHex(std::int64_t index) {
  const Bytes seed = Decoded(kSeed);
  const auto key = CreateAccount(std::span<const std::uint8_t>(seed), index);
  return key ? lib::hex::EncodeToString(key->span()) : std::string();
}

Bytes KeyBytes(std::int64_t index) { return Decoded(KeyHex(index)); }

std::string SeedFlagValue(lib::command::Command& c) {
  const auto v = c.Flags().GetString("seed");
  return v ? *v : std::string("<unreadable>");
}

struct Row {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;  // checked when not empty
};

class Hygiene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startUp(); }
};

// Halves of the seed text, the seed bytes and the key of index 3, with the
// name of each, built before a heap watch starts and kept until it ends.
struct WatchedSecrets {
  WatchedSecrets() {
    for (const auto& [name, secret] : {std::pair{"seed text", tests::BytesOf(kSeed)},
                                       std::pair{"seed bytes", Decoded(kSeed)}, std::pair{"key bytes", KeyBytes(3)}}) {
      for (auto& half : tests::Halves(secret)) {
        patterns.push_back(std::move(half));
        names.emplace_back(name);
      }
    }
  }
  std::vector<Bytes> patterns;
  std::vector<std::string> names;
};

struct Watched {
  int status = -1;
  std::string out;
  std::string err;
};

// One invocation in-process under the heap watch and the wipe log: no piece
// of a watched secret may be left on the heap, the seed text must have been
// wiped, and every wipe must have left zeros.
Watched RunWatched(const std::vector<std::string>& args, const WatchedSecrets& watched) {
  tests::CapturedOutput out;
  tests::CapturedFile err;
  Watched got;
  {
    const tests::WipeLog log;
    tests::ArmHeapWatch(watched.patterns);
    got.status = cmd::ExecuteWith(args, {.out = out.File(), .err = err.File()});
    const tests::HeapReport heap = tests::DisarmHeapWatch();
    EXPECT_TRUE(heap.findings.empty()) << heap.Describe();
    for (const auto& f : heap.findings) ADD_FAILURE() << "on the heap: " << watched.names[f.pattern];
    EXPECT_TRUE(log.Wiped(kSeed)) << "no copy of the seed text was wiped";
    EXPECT_TRUE(log.AllZeroAfter());
  }
  got.out = out.Text();
  got.err = err.Text();
  return got;
}

TEST_F(Hygiene, AnInvocationLeavesNoCopyOfTheSeed) {
  const std::string key3 = KeyHex(3) + "\n";
  const std::vector<Row> rows = {
      {"a spaced seed value", {"portfolio", "account", "create", "--seed", kSeed, "--index", "3"}, 0, key3},
      {"a joined seed value", {"portfolio", "account", "create", "--index=3", "--seed=" + kSeed}, 0, key3},
      {"a short value replaced by the seed", {"portfolio", "account", "create", "--seed", "00", "--seed", kSeed,
                                              "--index", "3"}, 0, key3},
      {"the seed replaced by a longer value",
       {"portfolio", "account", "create", "--seed", kSeed, "--seed", kSeed + "00", "--index", "3"}, 0, ""},
      {"the seed replaced by a short value",
       {"portfolio", "account", "create", "--seed", kSeed, "--seed", "00", "--index", "3"}, 1, ""},
      {"the seed before the command words", {"--seed", kSeed, "portfolio", "account", "create", "--index", "3"}, 0,
       key3},
      {"a run that fails after decoding", {"portfolio", "account", "create", "--seed", kSeed, "--index", "-1"}, 1, ""},
      {"help with the seed given", {"portfolio", "account", "create", "--seed", kSeed, "--help"}, 0, ""},
      {"a flag error after the seed", {"portfolio", "account", "create", "--seed", kSeed, "--index", "x"}, 1, ""},
      {"an unknown command after the seed", {"--seed", kSeed, "portfolo"}, 1, ""},
      {"the help command given the seed", {"help", "--seed", kSeed}, 1, ""},
      {"the seed to a mnemonic", {"portfolio", "seed", "generate", "--mnemonic", "--seed", kSeed}, 0, ""},
      {"the seed after --", {"portfolio", "account", "create", "--seed=00", "--index=3", "--", kSeed}, 1, ""},
      {"completing after the seed", {"__complete", "portfolio", "account", "create", "--seed", kSeed, ""}, 0, ""},
      {"completing the seed itself", {"__complete", "portfolio", "account", "create", "--seed", kSeed}, 0, ""},
  };
  const WatchedSecrets watched;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Watched got = RunWatched(row.args, watched);
    EXPECT_EQ(got.status, row.status) << got.out << got.err;
    if (!row.out.empty()) {
      EXPECT_EQ(got.out, row.out);
    }
    // The values given do not outlast the invocation.
    EXPECT_EQ(SeedFlagValue(cmd::portfolio::cmd::account::generateCmd), "");
    EXPECT_EQ(SeedFlagValue(cmd::portfolio::cmd::seed::generateCmd), "");
  }
}

// The public-key command and ranges of accounts, on one CPU so that the whole
// range runs on this thread, where the heap watch and the wipe log see it
// (the workers of a range have a test of their own, tests/core).
TEST_F(Hygiene, PublicKeysAndRangesLeaveNoCopyOfTheSeedOrAKey) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::size_t first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);

  const std::string pubkey3 = [] {
    const Bytes seed = Decoded(kSeed);
    const auto pk = AccountPublicKey(std::span<const std::uint8_t>(seed), 3);
    return pk ? lib::hex::EncodeToString(*pk) + "\n" : std::string();
  }();
  const std::vector<Row> rows = {
      {"a public key", {"portfolio", "account", "pubkey", "--seed", kSeed, "--index", "3"}, 0, pubkey3},
      {"public keys of a range",
       {"portfolio", "account", "pubkey", "--seed", kSeed, "--index", "1", "--count", "4"},
       0,
       ""},
      {"keys of a range", {"portfolio", "account", "create", "--seed=" + kSeed, "--index=2", "--count=3"}, 0, ""},
      {"a range refused before the seed is decoded",
       {"portfolio", "account", "create", "--seed", kSeed, "--index", "2147483647", "--count", "2"},
       1,
       ""},
  };
  const WatchedSecrets watched;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Watched got = RunWatched(row.args, watched);
    EXPECT_EQ(got.status, row.status) << got.out << got.err;
    if (!row.out.empty()) {
      EXPECT_EQ(got.out, row.out);
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

// Whatever fails, the seed given is not part of what is printed: not whole,
// not in part. Each seed here is one that a message could plausibly show.
TEST_F(Hygiene, NoErrorShowsTheSeed) {
  const std::string shortSeed = kSeed.substr(0, 30);
  const std::string oddSeed = kSeed + "d";
  const std::string badLast = kSeed.substr(0, 62) + "zz";
  const std::string longBad = kSeed + kSeed + "q";
  struct Failing {
    const char* name;
    std::string seed;
    std::vector<std::string> args;
  };
  const auto create = [](const std::string& seed, const std::string& index) {
    return std::vector<std::string>{"portfolio", "account", "create", "--seed", seed, "--index", index};
  };
  const std::vector<Failing> rows = {
      {"a negative index", kSeed, create(kSeed, "-1")},
      {"an index too large for a path", kSeed, create(kSeed, "2147483648")},
      {"an index that is no integer", kSeed, create(kSeed, "0x")},
      {"a seed too short", shortSeed, create(shortSeed, "0")},
      {"a seed of odd length", oddSeed, create(oddSeed, "0")},
      {"a seed bad at its end", badLast, create(badLast, "0")},
      {"a long seed of odd length, bad at its end", longBad, create(longBad, "0")},
      {"a mnemonic of a seed too short", shortSeed, {"portfolio", "seed", "generate", "--mnemonic", "--seed", shortSeed}},
      {"a mnemonic of a seed bad at its end", badLast, {"portfolio", "seed", "generate", "--mnemonic", "--seed=" + badLast}},
      {"a missing index", kSeed, {"portfolio", "account", "create", "--seed=" + kSeed}},
      {"an unknown flag after the seed", kSeed, {"portfolio", "account", "create", "--seed", kSeed, "--nope"}},
      {"the seed where no command takes it", kSeed, {"--seed", kSeed, "portfolio", "--index", "1"}},
      {"the seed to the help command", kSeed, {"help", "--seed=" + kSeed}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    tests::CapturedOutput out;
    tests::CapturedFile err;
    const int status = cmd::ExecuteWith(row.args, {.out = out.File(), .err = err.File()});
    EXPECT_EQ(status, 1);
    const std::string shown = out.Text() + err.Text();
    EXPECT_NE(shown.find("Error: "), std::string::npos) << shown;
    // Eight digits in a row from the seed: more than any message has by chance.
    for (std::size_t at = 0; at + 8 <= row.seed.size(); ++at) {
      ASSERT_EQ(shown.find(row.seed.substr(at, 8)), std::string::npos) << "seed piece at " << at << " in: " << shown;
    }
  }
}

// Standard input replaced, for one scope, by a pipe that holds `text` and
// then ends.
class StandardInputFrom {
 public:
  explicit StandardInputFrom(const std::string& text) : saved_(dup(STDIN_FILENO)) {
    int fds[2];
    if (saved_ < 0 || pipe(fds) != 0) throw std::runtime_error("pipe failed");
    if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("write failed");
    }
    close(fds[1]);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
  }
  ~StandardInputFrom() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  StandardInputFrom(const StandardInputFrom&) = delete;
  StandardInputFrom& operator=(const StandardInputFrom&) = delete;

 private:
  int saved_;
};

// The same for a seed that comes on standard input: the reader's buffer,
// the text and the bytes decoded from it are all wiped.
TEST_F(Hygiene, ASeedReadFromStandardInputLeavesNoCopy) {
  const std::string key3 = KeyHex(3) + "\n";
  struct InputRow {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;  // checked when not empty
  };
  const std::vector<InputRow> rows = {
      {"an account", {"portfolio", "account", "create", "--seed", "-", "--index", "3"}, kSeed + "\n", 0, key3},
      {"an account, the line ending in \\r\\n",
       {"portfolio", "account", "create", "--seed=-", "--index=3"},
       kSeed + "\r\n\r\n",
       0,
       key3},
      {"a second line",
       {"portfolio", "account", "create", "--seed", "-", "--index", "3"},
       kSeed + "\n" + kSeed + "\n",
       1,
       ""},
      {"a run that fails after decoding",
       {"portfolio", "account", "create", "--seed", "-", "--index", "-1"},
       kSeed + "\n",
       1,
       ""},
      {"a seed that does not decode",
       {"portfolio", "account", "create", "--seed", "-", "--index", "3"},
       kSeed + "z\n",
       1,
       ""},
      {"a mnemonic", {"portfolio", "seed", "generate", "--mnemonic", "--seed", "-"}, kSeed, 0, ""},
  };
  const WatchedSecrets watched;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const StandardInputFrom input(row.input);
    const Watched got = RunWatched(row.args, watched);
    EXPECT_EQ(got.status, row.status) << got.out << got.err;
    if (!row.out.empty()) {
      EXPECT_EQ(got.out, row.out);
    }
    const std::string shown = got.out + got.err;
    EXPECT_EQ(shown.find(kSeed.substr(0, 8)), std::string::npos) << shown;
  }
}

// Words on standard input, for seed recover and a standard wallet: the
// mnemonic as typed and as normalised, the passphrase from its file, the
// seeds they give and the key are wiped, and none of them is left on the
// heap.
TEST_F(Hygiene, WordsReadFromStandardInputLeaveNoCopy) {
  // A 24-word official vector, typed in upper case, and a passphrase long
  // enough that its halves mean something.
  const std::string entropy = "f585c11aec520db57dd353c69554b21a89b20fb0650966fa0a9d6f74fd989d8f";
  const std::string words =
      "void come effort suffer camp survey warrior heavy shoot primary clutch crush open amazing "
      "screen patrol group space point ten exist slush involve unfold";
  std::string typed;
  for (const char c : words) typed.push_back(c == ' ' ? ' ' : static_cast<char>(c - 32));
  const std::string passphrase = "a passphrase of some length for the test";
  const auto standard = StandardSeedOf(words, passphrase);
  ASSERT_TRUE(standard.has_value());
  const Bytes bip39Seed(standard->span().begin(), standard->span().end());
  const auto key = CreateStandardAccount(standard->span(), 2);
  ASSERT_TRUE(key.has_value());
  const Bytes keyBytes(key->span().begin(), key->span().end());

  char path[] = "/tmp/orsolan-hygiene-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, (passphrase + "\n").data(), passphrase.size() + 1), static_cast<ssize_t>(passphrase.size() + 1));
  close(fd);

  std::vector<Bytes> patterns;
  std::vector<std::string> names;
  for (const auto& [name, secret] :
       {std::pair{"mnemonic", tests::BytesOf(words)}, std::pair{"typed words", tests::BytesOf(typed)},
        std::pair{"passphrase", tests::BytesOf(passphrase)}, std::pair{"seed", Decoded(entropy)},
        std::pair{"BIP-39 seed", bip39Seed}, std::pair{"signing key", keyBytes}}) {
    for (auto& half : tests::Halves(secret)) {
      patterns.push_back(std::move(half));
      names.emplace_back(name);
    }
  }
  struct InputRow {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<InputRow> rows = {
      {"seed recover", {"portfolio", "seed", "recover"}, entropy + "\n"},
      {"account create --words -",
       {"portfolio", "account", "create", "--words", "-", "--passphrase-file", path, "--index", "2"},
       lib::hex::EncodeToString(keyBytes) + "\n"},
      {"account pubkey --words -",
       {"portfolio", "account", "pubkey", "--words", "-", "--passphrase-file", path, "--index", "2"},
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const StandardInputFrom input(typed + "\n");
    tests::CapturedOutput out;
    tests::CapturedFile err;
    const tests::WipeLog log;
    tests::ArmHeapWatch(patterns);
    const int status = cmd::ExecuteWith(row.args, {.out = out.File(), .err = err.File()});
    const tests::HeapReport heap = tests::DisarmHeapWatch();
    EXPECT_EQ(status, 0) << out.Text() << err.Text();
    if (!row.out.empty()) {
      EXPECT_EQ(out.Text(), row.out);
    }
    EXPECT_TRUE(heap.findings.empty()) << heap.Describe();
    for (const auto& f : heap.findings) ADD_FAILURE() << "on the heap: " << names[f.pattern];
    EXPECT_TRUE(log.Wiped(typed)) << "the words as read were never wiped";
    EXPECT_TRUE(log.AllZeroAfter());
  }
  unlink(path);
}

TEST_F(Hygiene, ExecuteScrubsTheArgumentsAndWipesItsCopy) {
  std::vector<std::string> words = {"orsolan-cli", "portfolio", "account", "create", "--seed", kSeed, "--index=3"};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::vector<Bytes> patterns = tests::Halves(tests::BytesOf(kSeed));

  tests::CapturedOutput out;
  tests::ArmHeapWatch(patterns);
  cmd::Execute(static_cast<int>(words.size()), argv.data());
  const tests::HeapReport heap = tests::DisarmHeapWatch();

  EXPECT_EQ(out.Text(), KeyHex(3) + "\n");
  EXPECT_TRUE(heap.findings.empty()) << heap.Describe();
  EXPECT_EQ(words[5], std::string(64, 'x'));
  EXPECT_EQ(words[4], "--seed");
  EXPECT_EQ(words[6], "--index=3");
}

}  // namespace
}  // namespace orsolan::cli
