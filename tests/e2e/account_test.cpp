// `portfolio account create` through the real binary: the known-answer
// accounts, the index and seed forms it accepts, and every failure.
#include <string>
#include <vector>

#include "tests/e2e/e2e.hpp"
#include "tests/support/args.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan::tests::e2e {
namespace {

const std::string kSeed = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";
const std::string kKey0 = "01c43275c1e2d81e2a00588822c614bbc7c274c53559ca6fde51fd3150e90f5c";
// The key of index 16, as the decimal form selects it.
const std::string& Key16() {
  static const std::string key =
      RunProcess(kProgram, {"portfolio", "account", "create", "--seed", kSeed, "--index", "16"}).out;
  return key;
}

TEST(AccountCreate, EveryKnownAccount) {
  const auto vectors = LoadVectors("eip2333-draft.json");
  ASSERT_FALSE(vectors["account_path"].empty());
  for (const auto& v : vectors["account_path"]) {
    const std::string seed = v["seed"];
    const std::string index = std::to_string(v["index"].get<long long>());
    const std::string key = v["key_hex"];
    ExpectRun({v["path"].get<std::string>() + " of " + seed, CreateArgs({"--seed", seed, "--index", index}), key + "\n",
               "", 0});
  }
}

TEST(AccountCreate, AGeneratedSeedGivesTheSameKeyEveryRun) {
  const ProcessResult seed = RunProgram({"portfolio", "seed", "generate"});
  ASSERT_EQ(seed.exitStatus, 0);
  ASSERT_EQ(seed.out.size(), 65U);
  const std::string hex = seed.out.substr(0, 64);
  const ProcessResult first = RunProgram(CreateArgs({"--seed", hex, "--index", "3"}));
  const ProcessResult second = RunProgram(CreateArgs({"--index", "3", "--seed", hex}));
  EXPECT_EQ(first.exitStatus, 0);
  EXPECT_EQ(first.err, "");
  ASSERT_EQ(first.out.size(), 65U);
  EXPECT_EQ(first.out.find_first_not_of("0123456789abcdef"), 64U);
  EXPECT_EQ(first.out, second.out);
  EXPECT_NE(first.out, RunProgram(CreateArgs({"--seed", hex, "--index", "4"})).out);
}

const std::string kShortSeed = "failed to create account: seed must be at least 128 bits";

std::string InvalidIndex(const std::string& text) {
  return "failed to create account: invalid index \"" + text + "\" at path component 5";
}

std::vector<Case> Cases() {
  std::string upper = kSeed;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return {
      {"upper-case seed hex gives the same key", CreateArgs({"--seed", upper, "--index", "0"}), kKey0 + "\n", "", 0},
      {"flags in either order", CreateArgs({"--index=0", "--seed=" + kSeed}), kKey0 + "\n", "", 0},
      {"index 0x10 is 16", CreateArgs({"--seed", kSeed, "--index", "0x10"}), Key16(), "", 0},
      {"index 020 is 16", CreateArgs({"--seed", kSeed, "--index", "020"}), Key16(), "", 0},
      {"index 0b1_0000 is 16", CreateArgs({"--seed", kSeed, "--index", "0b1_0000"}), Key16(), "", 0},
      {"index +16 is 16", CreateArgs({"--seed", kSeed, "--index", "+16"}), Key16(), "", 0},
      {"the seed before the command words", {"--seed", kSeed, "portfolio", "account", "create", "--index", "0"},
       kKey0 + "\n", "", 0},
      {"a value flag between command words", {"portfolio", "--seed", kSeed, "account", "create", "--index", "0"},
       kKey0 + "\n", "", 0},
      {"the last of a repeated flag counts", CreateArgs({"--seed", "00", "--index", "9", "--seed", kSeed, "--index", "0"}),
       kKey0 + "\n", "", 0},
      {"positional words are ignored", CreateArgs({"--seed", kSeed, "extra", "--index", "0", "--", "--more"}),
       kKey0 + "\n", "", 0},
      Failure("an empty seed passes the required check and is too short", CreateArgs({"--seed", "", "--index", "0"}),
              kShortSeed, kCreateUsage),
      Failure("15 bytes are too short", CreateArgs({"--seed", std::string(30, 'a'), "--index", "0"}), kShortSeed,
              kCreateUsage),
      Failure("index -1", CreateArgs({"--seed", kSeed, "--index", "-1"}), InvalidIndex("-1"), kCreateUsage),
      Failure("index 2^31", CreateArgs({"--seed", kSeed, "--index", "2147483648"}), InvalidIndex("2147483648"),
              kCreateUsage),
      Failure("the most negative index", CreateArgs({"--seed", kSeed, "--index", "-9223372036854775808"}),
              InvalidIndex("-9223372036854775808"), kCreateUsage),
      Failure("index 08", CreateArgs({"--seed", kSeed, "--index", "08"}),
              "invalid argument \"08\" for \"--index\" flag: parsing \"08\": invalid syntax", kCreateUsage),
      Failure("a non-integer index", CreateArgs({"--seed", kSeed, "--index", "one"}),
              "invalid argument \"one\" for \"--index\" flag: parsing \"one\": invalid syntax", kCreateUsage),
      Failure("a seed that is not hex", CreateArgs({"--seed", "xyz", "--index", "0"}),
              "failed to HEX decode seed: invalid hex character U+0078 'x'", kCreateUsage),
      Failure("a seed of odd length", CreateArgs({"--seed", kSeed + "0", "--index", "0"}),
              "failed to HEX decode seed: odd length hex string", kCreateUsage),
      Failure("a bad seed is reported before a bad index", CreateArgs({"--seed", "zz", "--index", "-1"}),
              "failed to HEX decode seed: invalid hex character U+007A 'z'", kCreateUsage),
      Failure("only the seed is missing", CreateArgs({"--index", "1"}), "required flag(s) \"seed\" not set",
              kCreateUsage),
  };
}

class AccountOutcomes : public ::testing::TestWithParam<Case> {};
TEST_P(AccountOutcomes, PrintsExactly) { ExpectRun(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, AccountOutcomes, ::testing::ValuesIn(Cases()));

TEST(AccountCreate, KeysOfSeedsFrom16BytesTo128KiB) {
  for (const std::size_t bytes : {16U, 17U, 33U, 64U, 4096U, 65535U}) {
    const ProcessResult r = RunProgram(CreateArgs({"--seed", std::string(2 * bytes, 'a'), "--index", "1"}));
    EXPECT_EQ(r.exitStatus, 0) << bytes;
    EXPECT_EQ(r.err, "") << bytes;
    EXPECT_EQ(r.out.size(), 65U) << bytes;
  }
}

}  // namespace
}  // namespace orsolan::tests::e2e
