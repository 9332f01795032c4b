// Typed mnemonics back to their entropy, NFKD, and the BIP-39 seed of a
// mnemonic and passphrase.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "lib/bip39/bip39.hpp"
#include "lib/hex/hex.hpp"
#include "tests/support/hex.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan::lib::bip39 {
namespace {

using namespace std::string_view_literals;

std::string Repeat(std::string_view word, std::size_t times, std::string_view last = {}) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    if (i != 0) text += ' ';
    text += word;
  }
  if (!last.empty()) text.append(" ").append(last);
  return text;
}

// Joins texts (GCC 12 misreports "literal" + std::string as overlapping).
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view p : parts) text.append(p);
  return text;
}

// ---- Decoding --------------------------------------------------------------

TEST(DecodeMnemonic, InvertsTheOfficialVectors) {
  const auto vectors = tests::LoadVectors("bip39-official.json");
  ASSERT_EQ(vectors.at("cases").size(), 24U);
  for (const auto& c : vectors.at("cases")) {
    const std::string mnemonic = c.at("mnemonic");
    SCOPED_TRACE(mnemonic);
    const auto decoded = DecodeMnemonic(mnemonic);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().Text();
    EXPECT_EQ(tests::HexOf(decoded->entropy.span()), c.at("entropy").get<std::string>());
    EXPECT_EQ(decoded->words.view(), mnemonic);
  }
}

TEST(DecodeMnemonic, InvertsTheEncoderAtEveryLength) {
  for (const std::size_t bytes : {16U, 20U, 24U, 28U, 32U}) {
    for (const unsigned pattern : {0x00U, 0x3cU, 0xffU}) {
      SCOPED_TRACE(testing::Message() << bytes << " bytes, pattern " << pattern);
      std::vector<std::uint8_t> entropy(bytes);
      for (std::size_t i = 0; i < bytes; ++i) entropy[i] = static_cast<std::uint8_t>(pattern ^ (i * 53U));
      const auto mnemonic = EntropyToMnemonic(entropy);
      ASSERT_TRUE(mnemonic.has_value());
      const auto decoded = DecodeMnemonic(mnemonic->view());
      ASSERT_TRUE(decoded.has_value()) << decoded.error().Text();
      EXPECT_EQ(tests::HexOf(decoded->entropy.span()), tests::HexOf(entropy));
    }
  }
}

TEST(DecodeMnemonic, NormalisesWhatIsTyped) {
  const std::string canonical = Repeat("abandon", 11, "about");
  struct Case {
    std::string_view name;
    std::string text;
  };
  const Case cases[] = {
      {"leading and trailing spaces", Cat({"  ", canonical, "   "})},
      {"repeated spaces", Repeat("abandon ", 11, " about")},
      {"tabs and a carriage return", Cat({"\t", Repeat("abandon\t", 11, "about\r")})},
      {"vertical tab and form feed", Repeat("abandon\v\f", 11, "about")},
      {"upper case", Repeat("ABANDON", 11, "About")},
      {"no-break spaces (NFKD: space)", Repeat("abandon\u00a0", 11, "about")},
      {"ideographic spaces (NFKD: space)", Repeat("abandon\u3000", 11, "about")},
      {"fullwidth letters (NFKD: ASCII)", Repeat("\uff41bandon", 11, "\uff21BOUT")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const auto decoded = DecodeMnemonic(c.text);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().Text();
    EXPECT_EQ(decoded->words.view(), canonical);
    EXPECT_EQ(tests::HexOf(decoded->entropy.span()), std::string(32, '0'));
  }
}

TEST(DecodeMnemonic, Refusals) {
  const std::string eleven = Repeat("abandon", 11);
  struct Case {
    std::string_view name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"misspelt word: its position and the list word of its first four letters", Repeat("abandon", 4, "abandn"),
       R"(unknown word at position 5 (did you mean "abandon"?))"},
      {"extra letters", Cat({"abandonn ", eleven}), R"(unknown word at position 1 (did you mean "abandon"?))"},
      {"upper case misspelt word suggested in lower case", Cat({eleven, " ABOUTT"}),
       R"(unknown word at position 12 (did you mean "about"?))"},
      {"position counts words, not spaces", "  abandon   \t wrapp",
       R"(unknown word at position 2 (did you mean "wrap"?))"},
      {"a three-letter list word has no four letters to share", Cat({eleven, " zooo"}), "unknown word at position 12"},
      {"four letters of no list word", Cat({eleven, " xyzzy"}), "unknown word at position 12"},
      {"fewer than four letters", Cat({"aba ", eleven}), "unknown word at position 1"},
      {"three-letter word misspelt", Cat({eleven, " zo"}), "unknown word at position 12"},
      {"a list word's prefix alone is not the word", Cat({"aban ", eleven}),
       R"(unknown word at position 1 (did you mean "abandon"?))"},
      {"unknown word before a bad count", "abandon abandn", R"(unknown word at position 2 (did you mean "abandon"?))"},
      {"non-ASCII letters", Cat({eleven, " \u00e1bout"}), "unknown word at position 12"},
      {"a word of another list", Cat({eleven, " \u3042\u3044"}), "unknown word at position 12"},
      {"no words at all", "", "a mnemonic has 12, 15, 18, 21 or 24 words, not 0"},
      {"white space alone", " \t ", "a mnemonic has 12, 15, 18, 21 or 24 words, not 0"},
      {"one word", "about", "a mnemonic has 12, 15, 18, 21 or 24 words, not 1"},
      {"eleven words", eleven, "a mnemonic has 12, 15, 18, 21 or 24 words, not 11"},
      {"thirteen words", Repeat("abandon", 12, "about"), "a mnemonic has 12, 15, 18, 21 or 24 words, not 13"},
      {"twenty-five words", Repeat("zoo", 24, "vote"), "a mnemonic has 12, 15, 18, 21 or 24 words, not 25"},
      {"twenty-seven words", Repeat("zoo", 27), "a mnemonic has 12, 15, 18, 21 or 24 words, not 27"},
      {"twelve words, bad checksum", Repeat("abandon", 12), "the checksum of the words does not match"},
      {"twenty-four words, bad checksum", Repeat("zoo", 24), "the checksum of the words does not match"},
      {"invalid UTF-8",
       Cat({eleven,
            " \xff"
            "about"}),
       "the words are not valid UTF-8"},
      {"lone continuation byte", "\x80", "the words are not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const auto decoded = DecodeMnemonic(c.text);
    ASSERT_FALSE(decoded.has_value()) << decoded->words.view();
    EXPECT_EQ(decoded.error().Text(), c.message);
  }
}

TEST(DecodeMnemonic, EveryChecksumBitCountsAtEveryLength) {
  // The last word ends in the checksum bits: flipping its lowest bit keeps
  // the entropy and breaks the checksum.
  const auto words = EnglishWords();
  for (const std::size_t bytes : {16U, 20U, 24U, 28U, 32U}) {
    SCOPED_TRACE(testing::Message() << bytes << " bytes");
    const std::vector<std::uint8_t> entropy(bytes, 0xa7);
    const auto mnemonic = EntropyToMnemonic(entropy);
    ASSERT_TRUE(mnemonic.has_value());
    std::string text(mnemonic->view());
    const std::size_t space = text.rfind(' ');
    const std::string last = text.substr(space + 1);
    const auto at = std::lower_bound(words.begin(), words.end(), last);
    ASSERT_TRUE(at != words.end() && *at == last);
    const auto flipped = static_cast<std::size_t>(at - words.begin()) ^ 1U;
    text = text.substr(0, space + 1) + std::string(words[flipped]);
    const auto decoded = DecodeMnemonic(text);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().Text(), "the checksum of the words does not match");
  }
}

TEST(DecodeMnemonic, ErrorsNeverCarryATypedWord) {
  for (const std::string_view word : {"abandonxyz", "secretword", "qqqq"}) {
    const auto decoded = DecodeMnemonic(Repeat("abandon", 3, word));
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().Text().find(word), std::string::npos) << decoded.error().Text();
  }
}

// ---- NFKD ------------------------------------------------------------------

TEST(Nfkd, DecomposesAndOrders) {
  struct Case {
    std::string_view name;
    std::string_view text;
    std::string_view nfkdHex;
  };
  for (const Case c : {
           Case{"ASCII unchanged", "abc XYZ", "6162632058595a"},
           Case{"empty", "", ""},
           Case{"precomposed A-ring", "\u00c5", "41cc8a"},
           Case{"angstrom sign", "\u212b", "41cc8a"},
           Case{"ligature", "\ufb01", "6669"},
           Case{"roman numeral", "\u2160", "49"},
           Case{"combining marks put in canonical order", "a\u0308\u0323", "61cca3cc88"},
           Case{"one code point to eighteen", "\ufdfa",
                "d8b5d984d98920d8a7d984d984d98720d8b9d984d98ad98720d988d8b3d984d985"},
           Case{"embedded NUL kept", "a\0b"sv, "610062"},
       }) {
    SCOPED_TRACE(std::string(c.name));
    const auto nfkd = Nfkd(c.text);
    ASSERT_TRUE(nfkd.has_value()) << nfkd.error().Text();
    const std::string_view got = nfkd->view();
    EXPECT_EQ(hex::EncodeToString({reinterpret_cast<const std::uint8_t*>(got.data()), got.size()}), c.nfkdHex);
  }
}

TEST(Nfkd, RefusesInvalidUtf8) {
  for (const std::string_view text : {"\xff"sv, "a\xc3"sv, "\xed\xa0\x80"sv, "\xc0\xaf"sv}) {
    const auto nfkd = Nfkd(text);
    ASSERT_FALSE(nfkd.has_value());
    EXPECT_EQ(nfkd.error().Text(), "not valid UTF-8");
  }
}

// ---- Seed ------------------------------------------------------------------

std::string Utf8OfHex(std::string_view hexText) {
  const auto bytes = tests::BytesFromHex(hexText);
  return {bytes.begin(), bytes.end()};
}

TEST(MnemonicToSeed, OfficialVectorsWithPassphraseTrezor) {
  const auto vectors = tests::LoadVectors("bip39-seed.json");
  ASSERT_EQ(vectors.at("official").size(), 24U);
  for (const auto& c : vectors.at("official")) {
    const std::string mnemonic = c.at("mnemonic");
    SCOPED_TRACE(mnemonic);
    ASSERT_EQ(c.at("passphrase"), "TREZOR");
    const auto seed = MnemonicToSeed(mnemonic, "TREZOR");
    ASSERT_TRUE(seed.has_value()) << seed.error().Text();
    EXPECT_EQ(tests::HexOf(seed->span()), c.at("seed").get<std::string>());
  }
}

TEST(MnemonicToSeed, PassphrasesThatNfkdChanges) {
  const auto vectors = tests::LoadVectors("bip39-seed.json");
  ASSERT_GE(vectors.at("computed").size(), 9U);
  for (const auto& c : vectors.at("computed")) {
    SCOPED_TRACE(c.at("note").get<std::string>());
    const std::string passphrase = Utf8OfHex(c.at("passphrase_utf8").get<std::string>());
    ASSERT_EQ(passphrase, c.at("passphrase").get<std::string>());

    const auto nfkd = Nfkd(passphrase);
    ASSERT_TRUE(nfkd.has_value());
    EXPECT_EQ(nfkd->view(), Utf8OfHex(c.at("passphrase_nfkd_utf8").get<std::string>()));

    const auto seed = MnemonicToSeed(c.at("mnemonic").get<std::string>(), passphrase);
    ASSERT_TRUE(seed.has_value()) << seed.error().Text();
    EXPECT_EQ(tests::HexOf(seed->span()), c.at("seed").get<std::string>());
  }
}

TEST(MnemonicToSeed, TheMnemonicIsNormalisedToo) {
  // NFKD applies to the mnemonic as well: a fullwidth letter in it gives the
  // seed of the ASCII one.
  const auto ascii = MnemonicToSeed(Repeat("abandon", 11, "about"), "");
  const auto wide = MnemonicToSeed(Repeat("abandon", 11, "\uff41bout"), "");
  ASSERT_TRUE(ascii.has_value() && wide.has_value());
  EXPECT_EQ(tests::HexOf(ascii->span()),
            "5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc19a5ac40b389cd370d086206dec8aa6c43daea6690f"
            "20ad3d8d48b2d2ce9e38e4");
  EXPECT_TRUE(*ascii == *wide);
}

TEST(MnemonicToSeed, RefusesInvalidUtf8) {
  const auto badPassphrase = MnemonicToSeed(Repeat("abandon", 11, "about"), "pass\xff");
  ASSERT_FALSE(badPassphrase.has_value());
  EXPECT_EQ(badPassphrase.error().Text(), "the passphrase is not valid UTF-8");
  const auto badMnemonic = MnemonicToSeed("abandon\xff", "");
  ASSERT_FALSE(badMnemonic.has_value());
  EXPECT_EQ(badMnemonic.error().Text(), "the mnemonic is not valid UTF-8");
}

TEST(MnemonicToSeed, WalletsOfTheStandardPaths) {
  const auto vectors = tests::LoadVectors("eip2334-paths.json");
  ASSERT_FALSE(vectors.at("wallets").empty());
  for (const auto& w : vectors.at("wallets")) {
    SCOPED_TRACE(w.at("name").get<std::string>());
    const auto seed = MnemonicToSeed(w.at("mnemonic").get<std::string>(), w.at("passphrase").get<std::string>());
    ASSERT_TRUE(seed.has_value()) << seed.error().Text();
    EXPECT_EQ(tests::HexOf(seed->span()), w.at("seed").get<std::string>());
  }
}

}  // namespace
}  // namespace orsolan::lib::bip39
