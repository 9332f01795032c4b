// Public keys and ranges of accounts: a range gives, index by index, exactly
// what the single operations give; a bad range is refused before any work;
// the sink sees every index once, in order, on the calling thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "lib/bls/bls.hpp"
#include "orsolan.hpp"
#include "tests/support/hex.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

class RangeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(initBLS().has_value()); }
};

Bytes Seed(std::size_t size) {
  Bytes seed(size);
  for (std::size_t i = 0; i < size; ++i) seed[i] = static_cast<std::uint8_t>(0x3C ^ (i * 29));
  return seed;
}

TEST_F(RangeTest, PublicKeyOfTheEip2335Secret) {
  // Held in a variable: a range-for over a member of a temporary reads freed
  // memory (the temporary ends before the loop runs).
  const auto vectors = tests::LoadVectors("bls12-381-public-keys.json");
  for (const auto& c : vectors["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const Bytes secret = tests::BytesFromHex(c["secret"].get<std::string>());
    const auto pk = PublicKeyOf(SecretKey(std::span<const std::uint8_t, 32>(secret.data(), 32)));
    ASSERT_TRUE(pk.has_value()) << pk.error().Text();
    EXPECT_EQ(tests::HexOf(*pk), c["pubkey"].get<std::string>());
  }
}

TEST_F(RangeTest, PublicKeyOfRefusesWhatIsNotAKey) {
  struct Case {
    const char* name;
    Bytes secret;
    const char* error;
  };
  const Bytes order(lib::bls::kGroupOrder.begin(), lib::bls::kGroupOrder.end());
  for (const Case& c : {Case{"zero", Bytes(32, 0), "failed to compute public key: secret key is zero"},
                        Case{"r", order, "invalid private key: value is not below the group order"}}) {
    SCOPED_TRACE(c.name);
    const auto pk = PublicKeyOf(SecretKey(std::span<const std::uint8_t, 32>(c.secret.data(), 32)));
    ASSERT_FALSE(pk.has_value());
    EXPECT_EQ(pk.error().Text(), c.error);
  }
}

TEST_F(RangeTest, AccountPublicKeyIsThePublicKeyOfTheAccountKey) {
  const auto vector = tests::LoadVectors("eip2333-draft.json")["account_path"][0];
  const Bytes seed = tests::BytesFromHex(vector["seed"].get<std::string>());
  const std::int64_t index = vector["index"].get<std::int64_t>();
  const auto key = CreateAccount(std::span<const std::uint8_t>(seed), index);
  ASSERT_TRUE(key.has_value());
  const auto expected = PublicKeyOf(*key);
  const auto got = AccountPublicKey(std::span<const std::uint8_t>(seed), index);
  ASSERT_TRUE(expected.has_value());
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, *expected);

  const auto bad = AccountPublicKey(std::span<const std::uint8_t>(seed), -1);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Text(), R"(invalid index "-1" at path component 5)") << "CreateAccount's own text";
}

TEST_F(RangeTest, EveryRangeEqualsTheSingleRunsOfItsIndexes) {
  const auto vector = tests::LoadVectors("eip2333-draft.json")["account_path"][0];
  const Bytes known = tests::BytesFromHex(vector["seed"].get<std::string>());
  const Bytes longSeed = Seed(64);
  struct Case {
    const char* name;
    const Bytes* seed;
    std::int64_t first;
    std::int64_t count;
  };
  for (const Case& c :
       {Case{"one index", &known, 0, 1}, Case{"from the vector's index", &known, 0, 40},
        Case{"a longer seed", &longSeed, 7, 33}, Case{"up to the last index", &longSeed, kLastAccountIndex - 16, 17},
        Case{"the last index alone", &known, kLastAccountIndex, 1}}) {
    SCOPED_TRACE(c.name);
    const std::span<const std::uint8_t> seed(*c.seed);
    std::vector<std::int64_t> indexes;
    std::vector<std::string> keys;
    const Status keysDone = ForEachAccount(seed, c.first, c.count, [&](std::int64_t index, const SecretKey& key) {
      indexes.push_back(index);
      keys.push_back(tests::HexOf(key.span()));
      return Status{};
    });
    ASSERT_TRUE(keysDone.has_value()) << keysDone.error().Text();
    std::vector<std::string> publicKeys;
    const Status publicDone =
        ForEachAccountPublicKey(seed, c.first, c.count, [&](std::int64_t index, const PublicKey& key) {
          EXPECT_EQ(index, c.first + static_cast<std::int64_t>(publicKeys.size()));
          publicKeys.push_back(tests::HexOf(key));
          return Status{};
        });
    ASSERT_TRUE(publicDone.has_value()) << publicDone.error().Text();

    ASSERT_EQ(indexes.size(), static_cast<std::size_t>(c.count));
    ASSERT_EQ(publicKeys.size(), static_cast<std::size_t>(c.count));
    for (std::int64_t i = 0; i < c.count; ++i) {
      const std::int64_t index = c.first + i;
      SCOPED_TRACE("index " + std::to_string(index));
      const auto n = static_cast<std::size_t>(i);
      EXPECT_EQ(indexes[n], index);
      const auto key = CreateAccount(seed, index);
      const auto pk = AccountPublicKey(seed, index);
      ASSERT_TRUE(key.has_value());
      ASSERT_TRUE(pk.has_value());
      EXPECT_EQ(keys[n], tests::HexOf(key->span()));
      EXPECT_EQ(publicKeys[n], tests::HexOf(*pk));
    }
    if (c.seed == &known && c.first <= vector["index"].get<std::int64_t>() &&
        vector["index"].get<std::int64_t>() < c.first + c.count) {
      EXPECT_EQ(keys[static_cast<std::size_t>(vector["index"].get<std::int64_t>() - c.first)],
                vector["key_hex"].get<std::string>());
    }
  }
}

TEST_F(RangeTest, BadRangesAreRefusedBeforeAnyWork) {
  const Bytes good = Seed(32);
  const Bytes shortSeed = Seed(15);
  constexpr const char* kCount = "count must be at least 1";
  constexpr const char* kNegative = "index must be at least 0";
  constexpr const char* kPast = "index + count - 1 must be at most 2147483647";
  struct Case {
    const char* name;
    std::int64_t first;
    std::int64_t count;
    const char* error;
  };
  for (const Case& c :
       {Case{"count 0", 0, 0, kCount}, Case{"count -1", 5, -1, kCount}, Case{"smallest count", 0, kMin, kCount},
        Case{"negative index", -1, 1, kNegative}, Case{"smallest index", kMin, 2, kNegative},
        Case{"bad count before bad index", -1, 0, kCount}, Case{"one past the last index", kLastAccountIndex, 2, kPast},
        Case{"first index past the last", kLastAccountIndex + 1, 1, kPast}, Case{"huge count", 1, kMax, kPast},
        Case{"both huge, no overflow", kMax, kMax, kPast},
        Case{"every index and one more", 0, kLastAccountIndex + 2, kPast}}) {
    SCOPED_TRACE(c.name);
    const Status checked = CheckAccountRange(c.first, c.count);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().Text(), c.error);
    // A seed too short to derive anything: the range is refused before it.
    int calls = 0;
    const Status ranged = ForEachAccount(std::span<const std::uint8_t>(shortSeed), c.first, c.count,
                                         [&](std::int64_t, const SecretKey&) { return ++calls, Status{}; });
    ASSERT_FALSE(ranged.has_value());
    EXPECT_EQ(ranged.error().Text(), c.error);
    const Status publicRanged =
        ForEachAccountPublicKey(std::span<const std::uint8_t>(good), c.first, c.count,
                                [&](std::int64_t, const PublicKey&) { return ++calls, Status{}; });
    ASSERT_FALSE(publicRanged.has_value());
    EXPECT_EQ(publicRanged.error().Text(), c.error);
    EXPECT_EQ(calls, 0);
  }
  // The edges that are allowed.
  EXPECT_TRUE(CheckAccountRange(0, kLastAccountIndex + 1).has_value()) << "every index";
  EXPECT_TRUE(CheckAccountRange(kLastAccountIndex, 1).has_value());
  EXPECT_TRUE(CheckAccountRange(0, 1).has_value());
}

TEST_F(RangeTest, SeedErrorsAsForOneAccount) {
  struct Case {
    const char* name;
    std::optional<Bytes> seed;
    std::int64_t count;
    const char* error;
  };
  for (const Case& c : {Case{"absent seed", std::nullopt, 3, "no seed was provided"},
                        Case{"absent seed before a bad count", std::nullopt, 0, "no seed was provided"},
                        Case{"empty seed", Bytes(), 3, "seed must be at least 128 bits"},
                        Case{"15-byte seed", Seed(15), 1, "seed must be at least 128 bits"}}) {
    SCOPED_TRACE(c.name);
    std::optional<std::span<const std::uint8_t>> seed;
    if (c.seed) seed = std::span<const std::uint8_t>(*c.seed);
    const Status ranged = ForEachAccount(seed, 0, c.count, [](std::int64_t, const SecretKey&) { return Status{}; });
    ASSERT_FALSE(ranged.has_value());
    EXPECT_EQ(ranged.error().Text(), c.error);
  }
}

TEST_F(RangeTest, ASinkErrorStopsTheRangeOnTheCallingThread) {
  const Bytes seed = Seed(32);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::int64_t> seen;
  bool elsewhere = false;
  const Status ranged = ForEachAccountPublicKey(
      std::span<const std::uint8_t>(seed), 100, 1000, [&](std::int64_t index, const PublicKey&) {
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
        seen.push_back(index);
        return index == 105 ? Status(lib::error::Fail("sink is full")) : Status{};
      });
  ASSERT_FALSE(ranged.has_value());
  EXPECT_EQ(ranged.error().Text(), "sink is full") << "returned as it is";
  EXPECT_EQ(seen, (std::vector<std::int64_t>{100, 101, 102, 103, 104, 105}));
  EXPECT_FALSE(elsewhere);
}

}  // namespace
}  // namespace orsolan
