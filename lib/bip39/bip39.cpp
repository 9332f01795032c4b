#include "lib/bip39/bip39.hpp"

#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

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

// Reads that brought no byte (empty or interrupted) before the kernel's
// source counts as broken. A sound source fills 32 bytes in one read once its
// pool is seeded, and this program catches no signal that could interrupt
// one, so a source that keeps doing so is not going to get better.
constexpr int kMaxUnproductiveReads = 16;

ssize_t kernelRead(void* buffer, std::size_t size) noexcept { return getrandom(buffer, size, 0); }

std::atomic<RandomRead> kernelReadReplacement{nullptr};

// The kernel's source, read directly: getrandom(2) blocks only until the
// kernel's pool has first been seeded, and reads no file. (A user-space
// generator would first read its configuration and seed itself from this same
// source, which costs more than a whole run of the program.) A read may come
// back short or be interrupted by a signal, and is then continued, up to
// kMaxUnproductiveReads that bring nothing.
bool KernelRandom(std::span<std::uint8_t> out) noexcept {
  const RandomRead replaced = kernelReadReplacement.load(std::memory_order_relaxed);
  const RandomRead read = replaced != nullptr ? replaced : &kernelRead;
  int unproductive = 0;
  for (std::size_t done = 0; done < out.size();) {
    const ssize_t got = read(out.data() + done, out.size() - done);
    if (got < 0 && errno != EINTR) return false;
    if (got <= 0) {
      if (++unproductive == kMaxUnproductiveReads) return false;
      continue;
    }
    done += std::min(static_cast<std::size_t>(got), out.size() - done);
  }
  return true;
}

std::atomic<RandomSource> replacement{nullptr};

}  // namespace

error::Status FillEntropy(std::span<std::uint8_t> out) {
  const RandomSource source = replacement.load(std::memory_order_relaxed);
  if (!(source != nullptr ? source(out) : KernelRandom(out))) {
    secret::Wipe(out.data(), out.size());
    return error::Fail("secure random source failed");
  }
  return {};
}

void SetRandomSource(RandomSource source) noexcept { replacement.store(source, std::memory_order_relaxed); }

void SetKernelRandomRead(RandomRead read) noexcept { kernelReadReplacement.store(read, std::memory_order_relaxed); }

error::Result<secret::Bytes> NewEntropy(std::size_t bits) {
  if (bits % 8 != 0 || !validEntropyBytes(bits / 8)) return error::Fail(kBadLength);
  secret::Bytes entropy(bits / 8);
  if (auto filled = FillEntropy(entropy.span()); !filled) return error::Fail(filled.error());
  return entropy;
}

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
