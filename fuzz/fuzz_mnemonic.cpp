// The mnemonic encoder against the test reference, which reads the entropy
// as a string of bits: for entropy of every length up to 40 bytes, the five
// lengths the standard allows give exactly the reference's words, and every
// other length gives the length error and no words; the words of every
// allowed length decode back to the same entropy.
//
// The same bytes are also read as typed words: when they are ASCII, the
// decoder's verdict is that of a plain reading (words split at white space,
// lower-cased, each looked up, then the count, then the reference's reading
// of the checksum); whatever the bytes, words that decode are the
// reference's words for the entropy they give.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/bip39/bip39.hpp"
#include "tests/support/reference.hpp"

namespace {

namespace reference = orsolan::tests::reference;

// The code under test: the words, or the error's text after "error: ".
std::string MnemonicUnderTest(std::span<const std::uint8_t> entropy) {
  const auto words = orsolan::lib::bip39::EntropyToMnemonic(entropy);
  return words ? std::string(words->view()) : "error: " + words.error().Text();
}

[[noreturn]] void broken(const char* rule, std::string_view text, const std::string& got) {
  std::fprintf(stderr, "contract broken: %s\ntext (%zu bytes) %s\ngot  %s\n", rule, text.size(),
               reference::Hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}).c_str(), got.c_str());
  std::abort();
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The verdict of a plain reading of ASCII text: the canonical words, or the
// start of the error's text.
std::string plainReading(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isSpace(text[i])) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      continue;
    }
    const char c = text[i];
    word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  const auto& list = reference::EnglishWords();
  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    bool known = false;
    for (const std::string& w : list) known = known || w == words[i];
    if (!known) return "error: unknown word at position " + std::to_string(i + 1);
    joined += (i == 0 ? "" : " ") + words[i];
  }
  const std::size_t n = words.size();
  if (n < 12 || n > 24 || n % 3 != 0) {
    return "error: a mnemonic has 12, 15, 18, 21 or 24 words, not " + std::to_string(n);
  }
  if (!reference::EntropyOfMnemonic(joined)) return "error: the checksum of the words does not match";
  return joined;
}

void checkDecoding(std::string_view text) {
  const auto decoded = orsolan::lib::bip39::DecodeMnemonic(text);
  bool ascii = true;
  for (const char c : text) ascii = ascii && (static_cast<unsigned char>(c) < 0x80);
  if (decoded) {
    const auto words = reference::Mnemonic(decoded->entropy.span());
    if (!words || *words != decoded->words.view()) broken("decoded words are the entropy's", text, "other words");
  }
  if (!ascii) return;
  const std::string want = plainReading(text);
  const std::string got = decoded ? std::string(decoded->words.view()) : "error: " + decoded.error().Text();
  // An unknown word may be followed by a suggestion.
  if (got != want && !(want.starts_with("error: unknown word") && got.starts_with(want + " (did you mean "))) {
    broken("the decoder agrees with a plain reading", text, got + ", not " + want);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 320) return -1;
  checkDecoding(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size > 40) return 0;
  const std::span<const std::uint8_t> entropy(data, size);
  const std::optional<std::string> words = reference::Mnemonic(entropy);
  const std::string want = words ? *words : "error: Entropy length must be [128, 256] and a multiple of 32";
  const std::string got = MnemonicUnderTest(entropy);
  if (got != want) {
    std::fprintf(stderr, "wrong mnemonic\nentropy (%zu bytes) %s\nwant %s\ngot  %s\n", size,
                 reference::Hex(entropy).c_str(), want.c_str(), got.c_str());
    std::abort();
  }
  if (words) {
    const auto decoded = orsolan::lib::bip39::DecodeMnemonic(got);
    if (!decoded || reference::Bytes(decoded->entropy.span().begin(), decoded->entropy.span().end()) !=
                        reference::Bytes(entropy.begin(), entropy.end())) {
      broken("the words decode to their entropy", got, decoded ? "other entropy" : decoded.error().Text());
    }
  }
  return 0;
}
