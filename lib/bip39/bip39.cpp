#include "lib/bip39/bip39.hpp"

#include <algorithm>

#include "lib/sha256/sha256.hpp"

namespace orsolan::lib::bip39 {
namespace {

constexpr std::size_t kMinEntropyBytes = 16;
constexpr std::size_t kMaxEntropyBytes = 32;
constexpr std::size_t kBitsPerWord = 11;
constexpr std::size_t kLongestWord = 8;

constexpr const char* kBadLength = "Entropy length must be [128, 256] and a multiple of 32";

// Checked on the byte count so no size can overflow on the way to bits.
bool validEntropyBytes(std::size_t bytes) noexcept {
  return bytes >= kMinEntropyBytes && bytes <= kMaxEntropyBytes && bytes % 4 == 0;
}

}  // namespace

error::Result<secret::String> EntropyToMnemonic(std::span<const std::uint8_t> entropy) {
  if (!validEntropyBytes(entropy.size())) return error::Fail(kBadLength);

  // The entropy followed by its SHA-256 digest: the checksum is the first
  // ENT/32 bits of the digest (at most 8), so the bits to cut into words are a
  // prefix of this buffer.
  secret::Array<kMaxEntropyBytes + sha256::kDigestSize> bits;
  std::copy(entropy.begin(), entropy.end(), bits.data());
  sha256::Sha256::Hash(entropy, std::span<std::uint8_t, sha256::kDigestSize>(bits.data() + entropy.size(),
                                                                             sha256::kDigestSize));

  const std::size_t totalBits = entropy.size() * 8 + entropy.size() / 4;
  const std::size_t words = totalBits / kBitsPerWord;
  const auto list = EnglishWords();

  secret::String mnemonic;
  mnemonic.reserve(words * (kLongestWord + 1));
  for (std::size_t w = 0; w < words; ++w) {
    // An 11-bit group spans at most three bytes; the digest behind the
    // checksum bits keeps bytes[byte + 2] inside the buffer.
    const std::size_t first = w * kBitsPerWord;
    const std::size_t byte = first / 8;
    const std::uint32_t window = (std::uint32_t{bits[byte]} << 16U) | (std::uint32_t{bits[byte + 1]} << 8U) |
                                 std::uint32_t{bits[byte + 2]};
    const auto shift = static_cast<unsigned>(24 - kBitsPerWord - first % 8);
    const std::size_t index = (window >> shift) & 0x7FFU;
    if (w != 0) mnemonic.push_back(' ');
    mnemonic.append(list[index]);
  }
  return mnemonic;
}

}  // namespace orsolan::lib::bip39
