// The mnemonic encoder against the test reference, which reads the entropy
// as a string of bits: for entropy of every length up to 40 bytes, the five
// lengths the standard allows give exactly the reference's words, and every
// other length gives the length error and no words.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "lib/bip39/bip39.hpp"
#include "tests/support/reference.hpp"

namespace {

namespace reference = orsolan::tests::reference;

// The code under test: the words, or the error's text after "error: ".
std::string MnemonicUnderTest(std::span<const std::uint8_t> entropy) {
  const auto words = orsolan::lib::bip39::EntropyToMnemonic(entropy);
  return words ? std::string(words->view()) : "error: " + words.error().Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 40) return -1;
  const std::span<const std::uint8_t> entropy(data, size);
  const std::optional<std::string> words = reference::Mnemonic(entropy);
  const std::string want = words ? *words : "error: Entropy length must be [128, 256] and a multiple of 32";
  const std::string got = MnemonicUnderTest(entropy);
  if (got != want) {
    std::fprintf(stderr, "wrong mnemonic\nentropy (%zu bytes) %s\nwant %s\ngot  %s\n", size,
                 reference::Hex(entropy).c_str(), want.c_str(), got.c_str());
    std::abort();
  }
  return 0;
}
