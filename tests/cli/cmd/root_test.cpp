// The program's entry into the tree: ScrubSeedValues takes exactly the seed
// values out of the process's argument memory, and the whole tree run
// in-process copes with words of a mebibyte.
#include "cli/cmd/root.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/startup.hpp"
#include "lib/hex/hex.hpp"
#include "orsolan.hpp"
#include "tests/support/captured_output.hpp"
#include "tests/support/captured_file.hpp"

namespace orsolan::cli::cmd {
namespace {

// Words as a process gets them: argv[0] the program, each word its own
// writable NUL-terminated buffer.
class Argv {
 public:
  explicit Argv(const std::vector<std::string>& words) : storage_{"orsolan-cli"} {
    storage_.insert(storage_.end(), words.begin(), words.end());
    for (auto& s : storage_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  [[nodiscard]] int argc() const { return static_cast<int>(storage_.size()); }
  [[nodiscard]] char** argv() { return pointers_.data(); }
  // The words after the program name as they now read, up to each NUL.
  [[nodiscard]] std::vector<std::string> Words() const {
    std::vector<std::string> out;
    for (std::size_t i = 1; i < storage_.size(); ++i) out.emplace_back(storage_[i].c_str());
    return out;
  }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

struct ScrubRow {
  const char* name;
  std::vector<std::string> words;
  std::vector<std::string> scrubbed;
};

TEST(ScrubSeedValues, TakesOutExactlyTheSeedValues) {
  const std::string x64(64, 'x');
  const std::string seed = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";
  const std::vector<ScrubRow> rows = {
      {"the word after --seed", {"portfolio", "account", "create", "--seed", seed, "--index", "0"},
       {"portfolio", "account", "create", "--seed", x64, "--index", "0"}},
      {"the text after --seed=", {"portfolio", "account", "create", "--index=0", "--seed=" + seed},
       {"portfolio", "account", "create", "--index=0", "--seed=" + x64}},
      {"every occurrence, before the command words too",
       {"--seed", "ab", "portfolio", "seed", "generate", "--mnemonic", "--seed=cdef"},
       {"--seed", "xx", "portfolio", "seed", "generate", "--mnemonic", "--seed=xxxx"}},
      {"a value that looks like a flag is a value", {"--seed", "--index", "5"}, {"--seed", "xxxxxxx", "5"}},
      {"a value that is --seed is a value, not a flag", {"--seed", "--seed", "ab"}, {"--seed", "xxxxxx", "ab"}},
      {"each byte of an invalid UTF-8 value", {"--seed=\xff\xfe\xc3", "--seed", "a\x01\n"},
       {"--seed=xxx", "--seed", "xxx"}},
      {"empty values stay empty", {"--seed=", "--seed", ""}, {"--seed=", "--seed", ""}},
      {"a last --seed without a value", {"portfolio", "--seed"}, {"portfolio", "--seed"}},
      {"words after -- are positional", {"--seed", "ab", "--", "--seed", "cd", "--seed=ef"},
       {"--seed", "xx", "--", "--seed", "cd", "--seed=ef"}},
      {"a -- given as the value is a value", {"--seed", "--", "--seed", "ab"}, {"--seed", "xx", "--seed", "xx"}},
      {"other flags and look-alikes stay",
       {"--index", "5", "--mnemonic", "--seeds", "a", "-seed", "b", "--seed-x=c", "--seedy=1", "-s", "d", "seed", "e",
        "---seed", "f", "--SEED", "g", "--seed\xff", "h"},
       {"--index", "5", "--mnemonic", "--seeds", "a", "-seed", "b", "--seed-x=c", "--seedy=1", "-s", "d", "seed", "e",
        "---seed", "f", "--SEED", "g", "--seed\xff", "h"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Argv args(row.words);
    const int argc = args.argc();
    ScrubSeedValues(argc, args.argv());
    EXPECT_EQ(args.Words(), row.scrubbed);
    EXPECT_EQ(args.argc(), argc);
    EXPECT_STREQ(args.argv()[0], "orsolan-cli");
  }
}

TEST(ScrubSeedValues, LeavesTheProgramNameAlone) {
  std::string name = "--seed";
  std::string next = "ab";
  char* argv[] = {name.data(), next.data(), nullptr};
  ScrubSeedValues(2, argv);
  EXPECT_EQ(next, "ab");
  ScrubSeedValues(0, argv);
  ScrubSeedValues(1, argv);
  EXPECT_EQ(name, "--seed");
}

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

const std::string kCreateUsage =
    "Usage:\n"
    "  orsolan-cli portfolio account create [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help          help for create\n"
    "      --index int     account index (required)\n"
    "      --seed string   orsolan seed (required)\n";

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
       "invalid argument \"" + digits + "\" for \"--index\" flag: parsing \"" + digits + "\": value out of range"},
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
      "  -h, --help          help for generate\n"
      "      --mnemonic      Generate mnemonic phrase\n"
      "      --seed string   Seed to mnemonic phrase\n";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome r = Execute(row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, row.message + "\n");
    const std::string& usage = row.args[1] == "seed" ? generateUsage : kCreateUsage;
    EXPECT_EQ(r.err, "Error: " + row.message + "\n" + usage + "\n");
  }
}

TEST_F(InProcess, AMebibyteTextIsEchoed) {
  const std::string text(kMebibyte, '\x7f');
  const Outcome r = Execute({"portfolio", "seed", "generate", "--seed", text});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text + "\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace orsolan::cli::cmd
