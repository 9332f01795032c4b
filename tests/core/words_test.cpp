// Words in the vault core: RecoverSeed inverts SeedToMnemonic, and a
// standard wallet (BIP-39 seed, 17 September 2020 derivation, EIP-2334
// signing paths) gives the field's keys and public keys, one at a time and
// over a range, while the scheme of this program's own wallets stays apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "orsolan.hpp"
#include "tests/support/hex.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan {
namespace {

class WordsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(initBLS().has_value()); }
  static const nlohmann::json& Paths() {
    static const nlohmann::json vectors = tests::LoadVectors("eip2334-paths.json");
    return vectors;
  }
};

TEST_F(WordsTest, RecoverSeedInvertsSeedToMnemonic) {
  const auto vectors = tests::LoadVectors("bip39-official.json");
  for (const auto& c : vectors["cases"]) {
    const auto entropy = tests::BytesFromHex(c["entropy"].get<std::string>());
    const auto words = SeedToMnemonic(entropy);
    ASSERT_TRUE(words.has_value());
    const auto seed = RecoverSeed(words->view());
    ASSERT_TRUE(seed.has_value()) << seed.error().Text();
    EXPECT_EQ(tests::HexOf(seed->span()), c["entropy"].get<std::string>());
  }
  const auto bad = RecoverSeed("abandon about");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Text(), "a mnemonic has 12, 15, 18, 21 or 24 words, not 2");
}

TEST_F(WordsTest, StandardKeysAndPublicKeysOfEveryWallet) {
  ASSERT_EQ(Paths()["wallets"].size(), 4U);
  for (const auto& w : Paths()["wallets"]) {
    SCOPED_TRACE(w["name"].get<std::string>());
    const auto seed = StandardSeedOf(w["mnemonic"].get<std::string>(), w["passphrase"].get<std::string>());
    ASSERT_TRUE(seed.has_value()) << seed.error().Text();
    EXPECT_EQ(tests::HexOf(seed->span()), w["seed"].get<std::string>());
    for (const auto& k : w["keys"]) {
      const std::int64_t index = k["index"];
      SCOPED_TRACE(index);
      const auto key = CreateStandardAccount(seed->span(), index);
      ASSERT_TRUE(key.has_value()) << key.error().Text();
      EXPECT_EQ(tests::HexOf(key->span()), k["signing_sk"].get<std::string>());
      const auto pk = PublicKeyOf(*key);
      ASSERT_TRUE(pk.has_value());
      EXPECT_EQ(tests::HexOf(*pk), k["signing_pk"].get<std::string>());

      // A range of one through the standard scheme gives the same.
      std::vector<std::string> keys;
      std::vector<std::string> pks;
      ASSERT_TRUE(ForEachAccount(
          std::span<const std::uint8_t>(seed->span()), index, 1,
          [&](std::int64_t, const SecretKey& sk) -> Status {
            keys.push_back(tests::HexOf(sk.span()));
            return {};
          },
          AccountScheme::kStandard));
      ASSERT_TRUE(ForEachAccountPublicKey(
          std::span<const std::uint8_t>(seed->span()), index, 1,
          [&](std::int64_t, const PublicKey& p) -> Status {
            pks.push_back(tests::HexOf(p));
            return {};
          },
          AccountScheme::kStandard));
      EXPECT_EQ(keys, std::vector<std::string>{k["signing_sk"].get<std::string>()});
      EXPECT_EQ(pks, std::vector<std::string>{k["signing_pk"].get<std::string>()});
    }
  }
}

TEST_F(WordsTest, AStandardRangeIsEachAccountInTurn) {
  // Indexes 0, 1 and 2 of the first wallet are in the vectors; a range over
  // them shares the parent and must still give each one's own key.
  const auto& w = Paths()["wallets"][0];
  const auto seed = StandardSeedOf(w["mnemonic"].get<std::string>(), w["passphrase"].get<std::string>());
  ASSERT_TRUE(seed.has_value());
  std::vector<std::string> want;
  for (const auto& k : w["keys"]) {
    if (k["index"].get<std::int64_t>() < 3) want.push_back(k["signing_pk"]);
  }
  ASSERT_EQ(want.size(), 3U);
  std::vector<std::string> got;
  std::vector<std::int64_t> order;
  ASSERT_TRUE(ForEachAccountPublicKey(
      std::span<const std::uint8_t>(seed->span()), 0, 3,
      [&](std::int64_t i, const PublicKey& p) -> Status {
        order.push_back(i);
        got.push_back(tests::HexOf(p));
        return {};
      },
      AccountScheme::kStandard));
  EXPECT_EQ(order, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(got, want);
}

TEST_F(WordsTest, TheTwoSchemesNeverMix) {
  // The same 64 bytes through this program's own scheme give other keys, and
  // its own wallets derive exactly as CreateAccount.
  const auto& w = Paths()["wallets"][0];
  const auto seed = tests::BytesFromHex(w["seed"].get<std::string>());
  const auto own = CreateAccount(std::span<const std::uint8_t>(seed), 0);
  ASSERT_TRUE(own.has_value());
  EXPECT_NE(tests::HexOf(own->span()), w["keys"][0]["signing_sk"].get<std::string>());
  std::string ranged;
  ASSERT_TRUE(
      ForEachAccount(std::span<const std::uint8_t>(seed), 0, 1, [&](std::int64_t, const SecretKey& sk) -> Status {
        ranged = tests::HexOf(sk.span());
        return {};
      }));
  EXPECT_EQ(ranged, tests::HexOf(own->span()));
}

TEST_F(WordsTest, EveryThirtyTwoBitIndexOfAStandardWallet) {
  // EIP-2333 indexes are unsigned 32-bit numbers: a standard wallet takes the
  // indexes past 2^31 - 1 that this program's own path component cannot
  // hold, alone and in a range up to the last one.
  const auto& w = Paths()["wallets"][1];
  const auto seed = StandardSeedOf(w["mnemonic"].get<std::string>(), w["passphrase"].get<std::string>());
  ASSERT_TRUE(seed.has_value());
  const tests::reference::Bytes bytes(seed->span().begin(), seed->span().end());
  std::vector<std::string> want;
  for (const std::int64_t index : {std::int64_t{2147483647}, std::int64_t{2147483648}, kLastStandardAccountIndex}) {
    SCOPED_TRACE(index);
    const auto expected = tests::reference::SigningKeySep2020(bytes, static_cast<std::uint32_t>(index));
    ASSERT_TRUE(expected.has_value());
    const auto key = CreateStandardAccount(seed->span(), index);
    ASSERT_TRUE(key.has_value()) << key.error().Text();
    EXPECT_EQ(tests::HexOf(key->span()), tests::HexOf(*expected));
    if (index != 2147483647) want.push_back(tests::HexOf(*expected));
  }
  std::vector<std::string> got;
  ASSERT_TRUE(ForEachAccount(
      std::span<const std::uint8_t>(seed->span()), kLastStandardAccountIndex - 1, 2,
      [&](std::int64_t, const SecretKey& sk) -> Status {
        got.push_back(tests::HexOf(sk.span()));
        return {};
      },
      AccountScheme::kStandard));
  ASSERT_EQ(got.size(), 2U);
  EXPECT_EQ(got[1], want[1]);
  EXPECT_EQ(CheckAccountRange(kLastStandardAccountIndex, 2, AccountScheme::kStandard).error().Text(),
            "index + count - 1 must be at most 4294967295");
  EXPECT_EQ(CheckAccountRange(kLastAccountIndex + 1, 1).error().Text(), "index + count - 1 must be at most 2147483647");
}

TEST_F(WordsTest, TypedWordsGiveTheSeedOfTheCanonicalOnes) {
  const auto& w = Paths()["wallets"][0];
  std::string typed = "  ";
  for (const char c : w["mnemonic"].get<std::string>())
    typed += c == ' ' ? std::string("\t ") : std::string(1, static_cast<char>(c - 32));
  const auto seed = StandardSeedOf(typed, w["passphrase"].get<std::string>());
  ASSERT_TRUE(seed.has_value()) << seed.error().Text();
  EXPECT_EQ(tests::HexOf(seed->span()), w["seed"].get<std::string>());
}

TEST_F(WordsTest, RefusalsOfStandardWallets) {
  const auto& w = Paths()["wallets"][0];
  const auto seed = StandardSeedOf(w["mnemonic"].get<std::string>(), "");
  ASSERT_TRUE(seed.has_value());
  struct Case {
    std::int64_t index;
    std::string error;
  };
  for (const Case& c : {Case{-1, R"(invalid index "-1" at path component 3)"},
                        Case{4294967296, R"(invalid index "4294967296" at path component 3)"}}) {
    const auto key = CreateStandardAccount(seed->span(), c.index);
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error().Text(), c.error);
  }
  const auto badWords = StandardSeedOf("abandon abandn", "");
  ASSERT_FALSE(badWords.has_value());
  EXPECT_EQ(badWords.error().Text(), R"(unknown word at position 2 (did you mean "abandon"?))");
  const auto badPassphrase = StandardSeedOf(w["mnemonic"].get<std::string>(), "\xff");
  ASSERT_FALSE(badPassphrase.has_value());
  EXPECT_EQ(badPassphrase.error().Text(), "the passphrase is not valid UTF-8");
}

}  // namespace
}  // namespace orsolan
