#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lib/bls/bls.hpp"
#include "orsolan.hpp"
#include "tests/support/hex.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan {
namespace {

using Bytes = std::vector<std::uint8_t>;

const nlohmann::json& Vectors() {
  static const nlohmann::json vectors = tests::LoadVectors("eip2333-draft.json");
  return vectors;
}

Bytes FromHex(std::string_view hex) { return tests::BytesFromHex(hex); }

std::string ToHex(const SecretKey& key) { return tests::HexOf(key.span()); }

Bytes Seed(std::size_t size) {
  Bytes seed(size);
  for (std::size_t i = 0; i < size; ++i) seed[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 13));
  return seed;
}

// ---- initBLS -------------------------------------------------------------------
// Only initBLS calls the BLS layer's blsInit in this binary, so the layer's
// call count says how often the body ran.

TEST(InitBLS, ConcurrentCallersAllSeeAConfiguredLibrary) {
  constexpr int kThreads = 8;
  std::vector<int> ok(kThreads, 0);
  std::vector<int> mode(kThreads, -2);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&ok, &mode, t] {
        const auto i = static_cast<std::size_t>(t);
        ok[i] = initBLS().has_value() ? 1 : 0;
        mode[i] = lib::bls::EthMode();  // read only after initBLS has returned
      });
    }
  }
  for (std::size_t i = 0; i < kThreads; ++i) {
    SCOPED_TRACE("thread " + std::to_string(i));
    EXPECT_EQ(ok[i], 1);
    EXPECT_EQ(mode[i], lib::bls::kEthModeDraft07);
  }
  EXPECT_EQ(lib::bls::InitCallCount(), 1);
}

TEST(InitBLS, LaterCallsSucceedWithoutCallingTheLibrary) {
  const auto first = initBLS();
  ASSERT_TRUE(first.has_value()) << first.error().Text();
  EXPECT_TRUE(lib::bls::IsInitialised());
  EXPECT_EQ(lib::bls::EthMode(), lib::bls::kEthModeDraft07);
  EXPECT_EQ(lib::bls::InitCallCount(), 1);

  for (int i = 0; i < 3; ++i) EXPECT_TRUE(initBLS().has_value());
  initBLSOrExit();  // returns, since the library is configured
  EXPECT_EQ(lib::bls::InitCallCount(), 1);
}

// ---- CreateAccount -----------------------------------------------------------

class CreateAccountTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(initBLS().has_value()); }
};

TEST_F(CreateAccountTest, KnownAccountKeys) {
  ASSERT_FALSE(Vectors()["account_path"].empty());
  for (const auto& c : Vectors()["account_path"]) {
    const std::string seedHex = c["seed"];
    const std::int64_t index = c["index"];
    SCOPED_TRACE("seed " + seedHex + ", index " + std::to_string(index));
    const Bytes seed = FromHex(seedHex);
    const auto key = CreateAccount(std::span<const std::uint8_t>(seed), index);
    ASSERT_TRUE(key.has_value()) << key.error().Text();
    EXPECT_EQ(ToHex(*key), c["key_hex"].get<std::string>());
  }
}

TEST_F(CreateAccountTest, LeadingZeroByteStaysInTheKey) {
  const Bytes seed = FromHex("d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3");
  const auto key = CreateAccount(std::span<const std::uint8_t>(seed), 529);
  ASSERT_TRUE(key.has_value());
  static_assert(SecretKey::size() == 32);
  EXPECT_EQ((*key)[0], 0x00);
  EXPECT_EQ(ToHex(*key), "0050bb3ec4f521bec1cfbbbf2922b673b59aa3cc8b695972062b9ee9c43d9cbe");
}

TEST_F(CreateAccountTest, Errors) {
  const Bytes good = Seed(32);
  struct Case {
    const char* name;
    std::optional<Bytes> seed;
    std::int64_t index;
    std::string_view message;
  };
  const std::vector<Case> table = {
      {"absent seed", std::nullopt, 0, "no seed was provided"},
      {"absent seed before a bad index", std::nullopt, -1, "no seed was provided"},
      {"empty seed", Bytes(), 0, "seed must be at least 128 bits"},
      {"15-byte seed", Seed(15), 0, "seed must be at least 128 bits"},
      {"short seed before a bad index", Seed(15), -1, "seed must be at least 128 bits"},
      {"index -1", good, -1, R"(invalid index "-1" at path component 5)"},
      {"index 2^31", good, 2147483648, R"(invalid index "2147483648" at path component 5)"},
      {"index 2^32", good, 4294967296, R"(invalid index "4294967296" at path component 5)"},
      {"smallest index", good, std::numeric_limits<std::int64_t>::min(),
       R"(invalid index "-9223372036854775808" at path component 5)"},
      {"largest index", good, std::numeric_limits<std::int64_t>::max(),
       R"(invalid index "9223372036854775807" at path component 5)"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    std::optional<std::span<const std::uint8_t>> seed;
    if (c.seed) seed = std::span<const std::uint8_t>(*c.seed);
    const auto key = CreateAccount(seed, c.index);
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error().Text(), c.message);
  }
}

TEST_F(CreateAccountTest, SeedLengthsFrom16Bytes) {
  for (const std::size_t size : {std::size_t{16}, std::size_t{31}, std::size_t{32}, std::size_t{33},
                                 std::size_t{64}, std::size_t{4096}}) {
    SCOPED_TRACE("seed of " + std::to_string(size) + " bytes");
    const Bytes seed = Seed(size);
    const auto key = CreateAccount(std::span<const std::uint8_t>(seed), 0);
    ASSERT_TRUE(key.has_value()) << key.error().Text();
  }
}

TEST_F(CreateAccountTest, SameInputsSameKeyOtherIndexOtherKey) {
  const Bytes seed = Seed(32);
  const std::span<const std::uint8_t> view(seed);
  const auto first = CreateAccount(view, 0);
  const auto again = CreateAccount(view, 0);
  const auto next = CreateAccount(view, 1);
  const auto top = CreateAccount(view, 2147483647);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE(next.has_value());
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(ToHex(*first), ToHex(*again));
  EXPECT_NE(ToHex(*first), ToHex(*next));
  EXPECT_NE(ToHex(*first), ToHex(*top));
}

}  // namespace
}  // namespace orsolan
