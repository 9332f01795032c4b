// What the program leaves in its memory once it has printed a secret: the
// process is stopped as it exits, after every exit handler and destructor has
// run (the dynamic linker's late symbol lookups included), and all of its
// readable memory is searched for pieces of what it printed and of what it
// was given. A core file or a debugger attached then would see just that.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e.hpp"
#include "tests/support/hex.hpp"

namespace orsolan::tests::e2e {
namespace {

const std::string kSeed = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";

std::string BytesOfHex(const std::string& hex) {
  const std::vector<std::uint8_t> bytes = tests::BytesFromHex(hex);
  return {bytes.begin(), bytes.end()};
}

// The 32 bytes of entropy that a 24-word mnemonic encodes (its checksum
// byte dropped); empty when a word is not in the list.
std::string EntropyOf(const std::string& mnemonic) {
  std::ifstream in(ORSOLAN_WORDLIST_PATH);
  std::vector<std::string> list;
  for (std::string w; std::getline(in, w);) list.push_back(w);
  std::istringstream words(mnemonic);
  std::string bits;
  for (std::string w; words >> w;) {
    const auto at = std::find(list.begin(), list.end(), w);
    if (at == list.end()) return {};
    const auto index = static_cast<unsigned>(at - list.begin());
    for (int bit = 10; bit >= 0; --bit) bits.push_back(((index >> static_cast<unsigned>(bit)) & 1U) != 0 ? '1' : '0');
  }
  if (bits.size() != 264) return {};
  std::string entropy;
  for (std::size_t i = 0; i < 256; i += 8)
    entropy.push_back(static_cast<char>(std::stoul(bits.substr(i, 8), nullptr, 2)));
  return entropy;
}

// A secret to look for, in pieces of `width` bytes at every multiple of
// width (and the last `width` bytes): a copy held in part, as a register of
// 8 or 16 bytes saved on the stack holds it, still shows.
struct Secret {
  std::string name;
  std::string bytes;
  std::size_t width;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What each row printed and was given, from its output: hex digits and raw
// bytes in pieces of 8 (32 bits of a key, more than chance gives), words in
// pieces of 16, as every single word of a mnemonic is in the program's list.
// Each line of a range is a secret of its own.
std::vector<Secret> SecretsOf(const std::string& out, bool mnemonic, bool givenSeed) {
  std::vector<Secret> secrets;
  for (const std::string& line : Lines(out)) {
    if (mnemonic) {
      secrets.push_back({"the printed mnemonic", line, 16});
      secrets.push_back({"the mnemonic's entropy", EntropyOf(line), 8});
    } else {
      secrets.push_back({"the printed hex " + line.substr(0, 8), line, 8});
      secrets.push_back({"the printed bytes of " + line.substr(0, 8), BytesOfHex(line), 8});
    }
  }
  if (givenSeed) {
    secrets.push_back({"the seed text", kSeed, 8});
    secrets.push_back({"the seed bytes", BytesOfHex(kSeed), 8});
  }
  return secrets;
}

struct Row {
  const char* name;
  std::vector<std::string> args;
  std::string input;  // on standard input, through a pipe
  bool mnemonic;
  bool givenSeed;
  // Secret keys the row derives without printing them (a public key's),
  // as `account create` with these arguments prints them.
  std::vector<std::string> unprinted = {};
};

// A range long enough to be made by worker threads on a machine with more
// than one CPU, which derive on stacks of their own.
const std::string kCount = "24";

TEST(Hygiene, NoPrintedOrGivenSecretIsInMemoryAtExit) {
#ifdef ORSOLAN_PROGRAM_SANITIZED
  GTEST_SKIP() << "a sanitized program reserves terabytes of shadow memory, too much to read";
#endif
  const std::vector<Row> rows = {
      {"an account key", {"portfolio", "account", "create", "--seed", kSeed, "--index", "3"}, "", false, true},
      {"an account key, the seed on standard input",
       {"portfolio", "account", "create", "--seed", "-", "--index=3"},
       kSeed + "\n",
       false,
       true},
      {"a new seed", {"portfolio", "seed", "generate"}, "", false, false},
      {"a new seed's mnemonic", {"portfolio", "seed", "generate", "--mnemonic"}, "", true, false},
      {"the mnemonic of a given seed",
       {"portfolio", "seed", "generate", "--mnemonic", "--seed=" + kSeed},
       "",
       true,
       true},
      {"the mnemonic of a seed on standard input",
       {"portfolio", "seed", "generate", "--mnemonic", "--seed", "-"},
       kSeed,
       true,
       true},
      {"a range of account keys",
       {"portfolio", "account", "create", "--seed", kSeed, "--index=5", "--count", kCount},
       "",
       false,
       true},
      {"the public keys of a range",
       {"portfolio", "account", "pubkey", "--seed", kSeed, "--index=5", "--count", kCount},
       "",
       false,
       true,
       {"portfolio", "account", "create", "--seed", kSeed, "--index=5", "--count", kCount}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProcessSetup setup;
    setup.in = PipedInput{row.input};
    setup.memoryAtExit = true;
    const ProcessResult r = RunProcessWith(kProgram, row.args, setup);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    if (!r.memory.taken && (r.memory.whyNot.find("Permission denied") != std::string::npos ||
                            r.memory.whyNot.find("Operation not permitted") != std::string::npos)) {
      GTEST_SKIP() << r.memory.whyNot << " (the program is not dumpable: reading it needs CAP_SYS_PTRACE)";
    }
    if (!r.memory.taken && r.memory.whyNot.find("emulator") != std::string::npos) GTEST_SKIP() << r.memory.whyNot;
    ASSERT_TRUE(r.memory.taken) << r.memory.whyNot;
    // The search reaches the stack: the arguments are still there, scrubbed.
    ASSERT_FALSE(r.memory.Holding("portfolio").empty());

    // A public key is not secret; the keys it comes from are.
    std::vector<Secret> secrets = SecretsOf(row.unprinted.empty() ? r.out : "", row.mnemonic, row.givenSeed);
    if (!row.unprinted.empty()) {
      const ProcessResult keys = RunProcess(kProgram, row.unprinted);
      ASSERT_EQ(keys.exitStatus, 0) << keys.err;
      ASSERT_EQ(Lines(keys.out).size(), Lines(r.out).size());
      for (const std::string& key : Lines(keys.out))
        secrets.push_back({"the unprinted key " + key.substr(0, 8), BytesOfHex(key), 8});
    }
    for (const Secret& secret : secrets) {
      ASSERT_GE(secret.bytes.size(), secret.width) << secret.name << " of: " << r.out.size() << " bytes printed";
      std::vector<std::size_t> starts;
      for (std::size_t at = 0; at + secret.width <= secret.bytes.size(); at += secret.width) starts.push_back(at);
      if (secret.bytes.size() % secret.width != 0) starts.push_back(secret.bytes.size() - secret.width);
      for (const std::size_t at : starts) {
        const auto holders = r.memory.Holding(std::string_view(secret.bytes).substr(at, secret.width));
        std::string where;
        for (const auto& h : holders) where += "\n  " + h;
        EXPECT_TRUE(holders.empty()) << secret.name << ", bytes " << at << " to " << at + secret.width
                                     << ", left in:" << where;
      }
    }
  }
}

}  // namespace
}  // namespace orsolan::tests::e2e
