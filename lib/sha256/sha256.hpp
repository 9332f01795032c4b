// SHA-256, HMAC-SHA256 and HKDF-SHA256 (FIPS 180-4, RFC 2104, RFC 5869) at the
// cost of the compression function. Key derivation hashes thousands of short
// messages, so what a generic one-shot call spends around each compression
// (fetching an algorithm, allocating a context, re-keying HMAC) would cost more
// than the hashing itself. Here the compression is the library's (it uses the
// CPU's SHA instructions where present); the padding, the buffering and the
// HMAC key states are kept by these objects, which allocate nothing.
//
// Every object wipes its state, its buffered input and its key states when it
// is destroyed; nothing is wiped per message, so one object reused for many
// messages costs one wipe. An object is not safe to use from two threads at
// once; distinct objects are independent.
#pragma once

#include <openssl/sha.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "lib/error/error.hpp"

namespace orsolan::lib::sha256 {

inline constexpr std::size_t kDigestSize = 32;
inline constexpr std::size_t kBlockSize = 64;
// The longest output HKDF-SHA256 can give: 255 blocks.
inline constexpr std::size_t kMaxHkdfSize = 255 * kDigestSize;

using DigestOut = std::span<std::uint8_t, kDigestSize>;

namespace detail {
struct Blocks;
}

// SHA-256 of a message given in pieces. Final writes the digest and starts a
// new, empty message, so one object hashes any number of messages in turn.
class Sha256 {
 public:
  Sha256() noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  ~Sha256();

  void Update(std::span<const std::uint8_t> data) noexcept;
  void Final(DigestOut out) noexcept;

  // The digest of one whole message.
  static void Hash(std::span<const std::uint8_t> data, DigestOut out) noexcept;

 private:
  friend class HmacSha256;
  friend struct detail::Blocks;
  using ChainingValue = std::array<SHA_LONG, 8>;

  // Continues from a chaining value reached after `length` bytes (a multiple
  // of the block size), as HMAC does after its key block.
  void Restart(const ChainingValue& state, std::uint64_t length) noexcept;
  void Compress(const std::uint8_t* blocks, std::size_t count) noexcept;
  // Pads the message and compresses what is left: the chaining value is then
  // the digest, as host-order words.
  void Pad() noexcept;

  // The library's context holds the chaining value; it is only ever given
  // whole blocks, so its own buffer stays empty. Both are aligned for the
  // 16-byte loads and stores of the block function.
  alignas(16) SHA256_CTX ctx_;
  alignas(16) std::array<std::uint8_t, kBlockSize> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

// HMAC-SHA256 under one key. The key's inner and outer states are computed
// once, so each message costs the compressions of its own bytes plus one for
// the outer hash. Final writes the MAC and starts a new message under the same
// key.
class HmacSha256 {
 public:
  explicit HmacSha256(std::span<const std::uint8_t> key) noexcept;
  HmacSha256(const HmacSha256&) = delete;
  HmacSha256& operator=(const HmacSha256&) = delete;
  ~HmacSha256();

  // A second object under the same key, ready for a new message; the copy of
  // the key states is asked for explicitly because they are secret.
  [[nodiscard]] HmacSha256 Clone() const noexcept;

  void Update(std::span<const std::uint8_t> data) noexcept { hash_.Update(data); }
  void Final(DigestOut out) noexcept;

 private:
  friend struct detail::Blocks;
  struct CloneTag {};
  HmacSha256(CloneTag, const HmacSha256& other) noexcept;

  alignas(16) Sha256::ChainingValue inner_{};
  alignas(16) Sha256::ChainingValue outer_{};
  Sha256 hash_;
  alignas(16) std::array<std::uint8_t, kDigestSize> innerDigest_{};
};

// The digest of each 32-byte chunk of `chunks`, in order, into `digests`;
// the two may be the same buffer (each chunk is read before its digest is
// written), but must not otherwise overlap. Fails with "chunks and digests
// differ in size" unless both hold the same whole number of chunks.
[[nodiscard]] error::Status HashChunks(std::span<const std::uint8_t> chunks, std::span<std::uint8_t> digests);

// HKDF-Extract(salt, ikm) into prk. An empty salt stands for 32 zero bytes.
void HkdfExtract(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm, DigestOut prk) noexcept;

// HKDF-Expand(prk, info, out.size()) into out. Fails with "HKDF-SHA256 cannot
// give more than 8160 bytes", leaving out untouched, when out is longer.
[[nodiscard]] error::Status HkdfExpand(std::span<const std::uint8_t> prk, std::span<const std::uint8_t> info,
                                       std::span<std::uint8_t> out);

}  // namespace orsolan::lib::sha256
