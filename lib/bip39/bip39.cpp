#include "lib/bip39/bip39.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>
#include <vector>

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

namespace {

// Code points of a text on their way through NFKD, in wiping memory.
using CodePoints = std::vector<utf8proc_int32_t, secret::WipingAllocator<utf8proc_int32_t>>;

constexpr auto kNfkdOptions = static_cast<utf8proc_option_t>(UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE);

// utf8proc's own allocating functions would leave copies of the text in
// memory nobody wipes, so the decomposition goes into a buffer of ours and is
// encoded back in place.
bool NfkdInto(std::string_view text, secret::String& out) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<utf8proc_ssize_t>::max() / 4)) return false;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto length = static_cast<utf8proc_ssize_t>(text.size());
  // A text has at most as many code points as bytes; decomposition can make
  // more, and then the first pass says how many.
  CodePoints buffer(std::max<std::size_t>(text.size(), 1));
  utf8proc_ssize_t count =
      utf8proc_decompose(bytes, length, buffer.data(), static_cast<utf8proc_ssize_t>(buffer.size()), kNfkdOptions);
  if (count < 0) return false;
  if (static_cast<std::size_t>(count) > buffer.size()) {
    CodePoints larger(static_cast<std::size_t>(count));
    buffer.swap(larger);
    count =
        utf8proc_decompose(bytes, length, buffer.data(), static_cast<utf8proc_ssize_t>(buffer.size()), kNfkdOptions);
    if (count < 0 || static_cast<std::size_t>(count) > buffer.size()) return false;
  }
  const utf8proc_ssize_t encoded = utf8proc_reencode(buffer.data(), count, kNfkdOptions);
  if (encoded < 0) return false;
  out =
      secret::String(std::string_view(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(encoded)));
  return true;
}

constexpr std::size_t kSuggestionPrefix = 4;

bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The index of a word in the list, which is sorted.
std::optional<std::size_t> IndexOf(std::string_view word) noexcept {
  const auto list = EnglishWords();
  const auto found = std::lower_bound(list.begin(), list.end(), word);
  if (found == list.end() || *found != word) return std::nullopt;
  return static_cast<std::size_t>(found - list.begin());
}

// The one list word that shares the first four letters of `word`, if exactly
// one does.
std::optional<std::string_view> Suggestion(std::string_view word) noexcept {
  if (word.size() < kSuggestionPrefix) return std::nullopt;
  const std::string_view prefix = word.substr(0, kSuggestionPrefix);
  const auto list = EnglishWords();
  const auto first = std::lower_bound(list.begin(), list.end(), prefix);
  std::size_t matches = 0;
  std::string_view match;
  for (auto w = first; w != list.end() && w->starts_with(prefix); ++w) {
    ++matches;
    match = *w;
  }
  if (matches != 1) return std::nullopt;
  return match;
}

constexpr bool ValidWordCount(std::size_t words) noexcept { return words >= 12 && words <= 24 && words % 3 == 0; }

// PBKDF2-HMAC-SHA512 into out, by OpenSSL. Its HMAC looks for an engine
// the first time, and that would make OpenSSL load its configuration file
// (or the one OPENSSL_CONF names, which may load other code): so before the
// first use OpenSSL is told, for the process, not to load one. A caller that
// has already initialised OpenSSL keeps its own configuration.
bool Pbkdf2Sha512(std::string_view password, std::string_view salt, std::span<std::uint8_t> out) noexcept {
  static const bool initialised = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
  constexpr auto kMaxInt = static_cast<std::size_t>(std::numeric_limits<int>::max());
  if (!initialised || password.size() > kMaxInt || salt.size() > kMaxInt) return false;
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        static_cast<int>(kSeedRounds), EVP_sha512(), static_cast<int>(out.size()), out.data()) == 1) {
    return true;
  }
  secret::Wipe(out.data(), out.size());
  return false;
}

}  // namespace

error::Result<secret::String> Nfkd(std::string_view text) {
  secret::String out;
  if (!NfkdInto(text, out)) return error::Fail("not valid UTF-8");
  return out;
}

error::Result<Mnemonic> DecodeMnemonic(std::string_view text) {
  secret::String normal;
  if (!NfkdInto(text, normal)) return error::Fail("the words are not valid UTF-8");

  Mnemonic decoded;
  decoded.words.reserve(normal.size());
  // At most 24 words are decoded; a text with more is counted to the end.
  std::array<std::uint16_t, 24> indices{};
  std::size_t count = 0;
  secret::String word;
  word.reserve(normal.size());
  const std::string_view all = normal.view();
  for (std::size_t at = 0; at < all.size();) {
    if (IsSpace(all[at])) {
      ++at;
      continue;
    }
    word = secret::String();
    word.reserve(kLongestWord + 1);
    for (; at < all.size() && !IsSpace(all[at]); ++at) word.push_back(Lower(all[at]));
    ++count;
    const auto index = IndexOf(word.view());
    if (!index) {
      std::string message = "unknown word at position " + std::to_string(count);
      if (const auto suggestion = Suggestion(word.view())) {
        message += " (did you mean \"" + std::string(*suggestion) + "\"?)";
      }
      secret::Wipe(indices.data(), sizeof indices);
      return error::Fail(std::move(message));
    }
    if (count <= indices.size()) indices[count - 1] = static_cast<std::uint16_t>(*index);
    if (count > 1) decoded.words.push_back(' ');
    decoded.words.append(EnglishWords()[*index]);
  }
  if (!ValidWordCount(count)) {
    secret::Wipe(indices.data(), sizeof indices);
    return error::Fail("a mnemonic has 12, 15, 18, 21 or 24 words, not " + std::to_string(count));
  }

  // count * 11 bits: the entropy, then one checksum bit per 32 of it.
  const std::size_t entropyBytes = count * 4 / 3;
  const std::size_t checksumBits = count / 3;
  secret::Array<kMaxEntropyBytes + 1> bits;
  std::uint32_t accumulator = 0;
  std::size_t held = 0;
  std::size_t out = 0;
  for (std::size_t w = 0; w < count; ++w) {
    accumulator = (accumulator << kBitsPerWord) | indices[w];
    held += kBitsPerWord;
    while (held >= 8) {
      held -= 8;
      bits[out++] = static_cast<std::uint8_t>(accumulator >> held);
    }
    accumulator &= (1U << held) - 1U;
  }
  // What is left over is the last checksum bits, fewer than 8.
  if (held != 0) bits[out++] = static_cast<std::uint8_t>(accumulator << (8 - held));
  secret::Wipe(&accumulator, sizeof accumulator);
  secret::Wipe(indices.data(), sizeof indices);

  secret::Array<sha256::kDigestSize> digest;
  sha256::Sha256::Hash(std::span<const std::uint8_t>(bits.data(), entropyBytes), digest.span());
  const auto mask = static_cast<std::uint8_t>(0xFFU << (8 - checksumBits));
  if (((digest[0] ^ bits[entropyBytes]) & mask) != 0) return error::Fail("the checksum of the words does not match");

  decoded.entropy = secret::Bytes(std::span<const std::uint8_t>(bits.data(), entropyBytes));
  return decoded;
}

error::Result<Seed> MnemonicToSeed(std::string_view mnemonic, std::string_view passphrase) {
  secret::String password;
  if (!NfkdInto(mnemonic, password)) return error::Fail("the mnemonic is not valid UTF-8");
  secret::String phrase;
  if (!NfkdInto(passphrase, phrase)) return error::Fail("the passphrase is not valid UTF-8");

  constexpr std::string_view kSaltPrefix = "mnemonic";
  secret::String salt;
  salt.reserve(kSaltPrefix.size() + phrase.size());
  salt.append(kSaltPrefix);
  salt.append(phrase.view());
  Seed seed;
  if (!Pbkdf2Sha512(password.view(), salt.view(), seed.span())) return error::Fail("PBKDF2 failed");
  return seed;
}

}  // namespace orsolan::lib::bip39
