// `portfolio seed generate` through the real binary: the four outcomes of
// its flags, the published mnemonic vectors, and every failure.
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e.hpp"
#include "tests/support/args.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan::tests::e2e {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> WordList() {
  std::ifstream in(ORSOLAN_WORDLIST_PATH);
  std::vector<std::string> words;
  for (std::string w; std::getline(in, w);) words.push_back(w);
  return words;
}

bool IsLowerHex(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); });
}

// Decodes a 24-word mnemonic back to its entropy and checks its checksum.
bool ChecksumHolds(const std::vector<std::string>& mnemonic) {
  const std::vector<std::string> list = WordList();
  std::vector<bool> bits;
  for (const auto& w : mnemonic) {
    const auto it = std::find(list.begin(), list.end(), w);
    if (it == list.end()) return false;
    const auto index = static_cast<unsigned>(it - list.begin());
    for (int b = 10; b >= 0; --b) bits.push_back(((index >> static_cast<unsigned>(b)) & 1U) != 0);
  }
  std::array<unsigned char, 32> entropy{};
  for (std::size_t i = 0; i < 256; ++i) {
    if (bits[i]) entropy[i / 8] = static_cast<unsigned char>(entropy[i / 8] | (0x80U >> (i % 8)));
  }
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(entropy.data(), entropy.size(), digest.data());
  for (std::size_t i = 0; i < 8; ++i) {
    if (bits[256 + i] != (((static_cast<unsigned>(digest[0]) >> (7 - i)) & 1U) != 0)) return false;
  }
  return true;
}

TEST(SeedGenerate, EveryPublishedMnemonicVector) {
  const auto vectors = LoadVectors("bip39-official.json");
  ASSERT_FALSE(vectors["cases"].empty());
  for (const auto& v : vectors["cases"]) {
    const std::string entropy = v["entropy"];
    const std::string mnemonic = v["mnemonic"];
    ExpectRun({"mnemonic of " + entropy, GenerateArgs({"--mnemonic", "--seed", entropy}), mnemonic + "\n", "", 0});
  }
}

TEST(SeedGenerate, NewSeedsAreFreshLowerCaseHex) {
  const ProcessResult first = RunProgram(GenerateArgs({}));
  const ProcessResult second = RunProgram(GenerateArgs({"--seed", ""}));
  for (const auto* r : {&first, &second}) {
    EXPECT_EQ(r->exitStatus, 0);
    EXPECT_EQ(r->err, "");
    ASSERT_EQ(r->out.size(), 65U);
    EXPECT_EQ(r->out.back(), '\n');
    EXPECT_TRUE(IsLowerHex(r->out.substr(0, 64))) << r->out;
  }
  EXPECT_NE(first.out, second.out);
}

TEST(SeedGenerate, NewMnemonicIsTwentyFourListWordsWithValidChecksum) {
  for (const auto& args : {GenerateArgs({"--mnemonic"}), GenerateArgs({"--mnemonic", "--seed="})}) {
    const ProcessResult r = RunProgram(args);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(r.out.find("  "), std::string::npos);
    const auto words = Words(r.out);
    ASSERT_EQ(words.size(), 24U);
    EXPECT_TRUE(ChecksumHolds(words)) << r.out;
  }
  EXPECT_NE(RunProgram(GenerateArgs({"--mnemonic"})).out, RunProgram(GenerateArgs({"--mnemonic"})).out);
}

const std::string kEntropyError = "Entropy length must be [128, 256] and a multiple of 32";

std::vector<Case> OutcomeCases() {
  const std::string longText(128 * 1024 - 1, 'z');
  return {
      {"text without the mnemonic flag is echoed", GenerateArgs({"--seed", "not hex at all"}), "not hex at all\n", "", 0},
      {"invalid UTF-8 is echoed as it is", GenerateArgs({"--seed", "\xff\xfe"}), "\xff\xfe\n", "", 0},
      {"mnemonic=false counts as given and is off", GenerateArgs({"--mnemonic=false", "--seed", "abc"}), "abc\n", "", 0},
      {"a 128 KiB text is echoed", GenerateArgs({"--seed", longText}), longText + "\n", "", 0},
      {"upper-case hex gives the same mnemonic",
       GenerateArgs({"--mnemonic", "--seed", "7F7F7F7F7F7F7F7F7F7F7F7F7F7F7F7F"}),
       "legal winner thank year wave sausage worth useful legal winner thank yellow\n", "", 0},
      {"20 bytes give 15 words", GenerateArgs({"--mnemonic", "--seed", std::string(40, '0')}),
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "abandon address\n",
       "", 0},
      {"a value flag before the command words", {"--seed", "abcd", "portfolio", "seed", "generate"}, "abcd\n", "", 0},
      Failure("12 bytes are too few", GenerateArgs({"--mnemonic", "--seed", std::string(24, 'a')}),
              "failed to generate mnemonic from seed: " + kEntropyError, kGenerateUsage),
      Failure("36 bytes are too many", GenerateArgs({"--mnemonic", "--seed", std::string(72, 'a')}),
              "failed to generate mnemonic from seed: " + kEntropyError, kGenerateUsage),
      Failure("17 bytes are no multiple of 4", GenerateArgs({"--mnemonic", "--seed", std::string(34, 'a')}),
              "failed to generate mnemonic from seed: " + kEntropyError, kGenerateUsage),
      Failure("an odd number of digits", GenerateArgs({"--mnemonic", "--seed", "abc"}),
              "failed to hex decode the seed flag value: odd length hex string", kGenerateUsage),
      Failure("a bare mnemonic flag takes no value: false is positional",
              GenerateArgs({"--mnemonic", "false", "--seed", "abc"}),
              "failed to hex decode the seed flag value: odd length hex string", kGenerateUsage),
      Failure("the first bad character is named even if the length is odd", GenerateArgs({"--mnemonic", "--seed", "0g1"}),
              "failed to hex decode the seed flag value: invalid hex character U+0067 'g'", kGenerateUsage),
      Failure("a multi-byte character is one character", GenerateArgs({"--mnemonic", "--seed", "00\xc3\xa9"}),
              "failed to hex decode the seed flag value: invalid hex character U+00E9 '\xc3\xa9'", kGenerateUsage),
      Failure("an invalid UTF-8 byte is the replacement character", GenerateArgs({"--mnemonic", "--seed", "00\xff"}),
              "failed to hex decode the seed flag value: invalid hex character U+FFFD '\xef\xbf\xbd'",
              kGenerateUsage),
      Failure("a control character is escaped", GenerateArgs({"--mnemonic", "--seed", "00\n"}),
              "failed to hex decode the seed flag value: invalid hex character U+000A '\\n'", kGenerateUsage),
      Failure("128 KiB of hex decodes, then fails on its length",
              GenerateArgs({"--mnemonic", "--seed", std::string(128 * 1024 - 2, 'f')}),
              "failed to generate mnemonic from seed: " + kEntropyError, kGenerateUsage),
  };
}

class SeedOutcomes : public ::testing::TestWithParam<Case> {};
TEST_P(SeedOutcomes, PrintsExactly) { ExpectRun(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, SeedOutcomes, ::testing::ValuesIn(OutcomeCases()));

}  // namespace
}  // namespace orsolan::tests::e2e
