
#include "lib/bip39/bip39.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lib/hex/hex.hpp"
#include "lib/random/random.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan::lib::bip39 {
namespace {

constexpr const char* kBadLength = "Entropy length must be [128, 256] and a multiple of 32";

std::string Sha256Hex(std::string_view data) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr), 1);
  return hex::EncodeToString(digest);
}

std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> words;
  while (true) {
    const std::size_t space = text.find(' ');
    words.push_back(text.substr(0, space));
    if (space == std::string_view::npos) return words;
    text.remove_prefix(space + 1);
  }
}

TEST(EnglishWords, IsTheStandardList) {
  const auto words = EnglishWords();
  ASSERT_EQ(words.size(), 2048U);
  std::string joined;
  for (const std::string_view w : words) joined.append(w).push_back('\n');
  EXPECT_EQ(Sha256Hex(joined), "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
  EXPECT_EQ(words.front(), "abandon");
  EXPECT_EQ(words.back(), "zoo");
}

TEST(EntropyToMnemonic, OfficialVectors) {
  const auto vectors = tests::LoadVectors("bip39-official.json");
  const auto& cases = vectors.at("cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const std::string entropyHex = c.at("entropy").get<std::string>();
    SCOPED_TRACE(entropyHex);
    const auto entropy = hex::Decode(entropyHex);
    ASSERT_TRUE(entropy.has_value());
    const auto mnemonic = EntropyToMnemonic(entropy->span());
    ASSERT_TRUE(mnemonic.has_value()) << mnemonic.error().Text();
    EXPECT_EQ(mnemonic->view(), c.at("mnemonic").get<std::string>());
  }
}

// Reads a mnemonic back into its bits and checks them against the entropy and
// the checksum, independently of the encoder's bit arithmetic.
void ExpectEncodes(std::string_view mnemonic, const std::vector<std::uint8_t>& entropy) {
  const auto words = EnglishWords();
  std::vector<bool> bits;
  for (const std::string_view w : Split(mnemonic)) {
    const auto it = std::lower_bound(words.begin(), words.end(), w);
    ASSERT_TRUE(it != words.end() && *it == w) << "not a list word: " << w;
    const auto index = static_cast<unsigned>(it - words.begin());
    for (int b = 10; b >= 0; --b) bits.push_back(((index >> static_cast<unsigned>(b)) & 1U) != 0);
  }
  const std::size_t ent = entropy.size() * 8;
  ASSERT_EQ(bits.size(), ent + ent / 32);
  for (std::size_t i = 0; i < ent; ++i) {
    ASSERT_EQ(bits[i], ((unsigned{entropy[i / 8]} >> (7 - i % 8)) & 1U) != 0) << "entropy bit " << i;
  }
  std::array<std::uint8_t, 32> digest{};
  unsigned int size = 0;
  ASSERT_EQ(EVP_Digest(entropy.data(), entropy.size(), digest.data(), &size, EVP_sha256(), nullptr), 1);
  for (std::size_t i = 0; i < ent / 32; ++i) {
    EXPECT_EQ(bits[ent + i], ((unsigned{digest[0]} >> (7 - i)) & 1U) != 0) << "checksum bit " << i;
  }
}

TEST(EntropyToMnemonic, EveryLengthGivesItsWordCount) {
  const std::array<std::pair<std::size_t, std::size_t>, 5> sizes{{{16, 12}, {20, 15}, {24, 18}, {28, 21}, {32, 24}}};
  for (const auto& [bytes, words] : sizes) {
    for (const unsigned seed : {0x00U, 0x5aU, 0xffU}) {
      SCOPED_TRACE(testing::Message() << bytes << " bytes, pattern " << seed);
      std::vector<std::uint8_t> entropy(bytes);
      for (std::size_t i = 0; i < bytes; ++i) entropy[i] = static_cast<std::uint8_t>(seed ^ (i * 37U));
      const auto mnemonic = EntropyToMnemonic(entropy);
      ASSERT_TRUE(mnemonic.has_value()) << mnemonic.error().Text();
      EXPECT_EQ(Split(mnemonic->view()).size(), words);
      ExpectEncodes(mnemonic->view(), entropy);
    }
  }
}

TEST(EntropyToMnemonic, RejectsOtherLengths) {
  for (const std::size_t bytes : {0U, 1U, 12U, 15U, 17U, 30U, 33U, 36U, 64U}) {
    SCOPED_TRACE(testing::Message() << bytes << " bytes");
    const std::vector<std::uint8_t> entropy(bytes, 0x42);
    const auto mnemonic = EntropyToMnemonic(entropy);
    ASSERT_FALSE(mnemonic.has_value());
    EXPECT_EQ(mnemonic.error().Text(), kBadLength);
  }
}

TEST(EntropyToMnemonic, FreshEntropyOfEachValidLength) {
  for (const std::size_t bytes : {16U, 20U, 24U, 28U, 32U}) {
    SCOPED_TRACE(testing::Message() << bytes << " bytes");
    std::vector<std::uint8_t> entropy(bytes);
    ASSERT_TRUE(random::Fill(entropy).has_value());
    const auto mnemonic = EntropyToMnemonic(entropy);
    ASSERT_TRUE(mnemonic.has_value());
    EXPECT_EQ(std::count(mnemonic->view().begin(), mnemonic->view().end(), ' '), (bytes * 8 + bytes / 4) / 11 - 1);
  }
}

}  // namespace
}  // namespace orsolan::lib::bip39
