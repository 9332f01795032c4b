// SHA-256 (FIPS 180-4) at the cost of the compression function. Key
// derivation hashes thousands of short messages, so what a generic one-shot
// call spends around each compression (fetching an algorithm, allocating a
// context) would cost more than the hashing itself. The compression is
// compress.hpp's (the CPU's SHA instructions where present, else OpenSSL's
// block function); the padding and the buffering are kept here, in objects
// that allocate nothing.
//
// HMAC on key states is in hmac.hpp, HKDF in hkdf.hpp; lanes.hpp holds the
// fixed-shape block assembly they share.
//
// Every object wipes its state and its buffered input when it is destroyed;
// nothing is wiped per message, so one object reused for many messages costs
// one wipe. An object is not safe to use from two threads at once; distinct
// objects are independent.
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

using DigestOut = std::span<std::uint8_t, kDigestSize>;

class HmacSha256;
namespace detail {
struct Blocks;

// The byte offset of the 64-bit bit length in a message's last block.
inline constexpr std::size_t kLengthOffset = kBlockSize - 8;
}  // namespace detail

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

  // The chaining value, in the context the compression kernels take
  // (compress.hpp); only its words h are used. Both are aligned for the
  // 16-byte loads and stores of the kernels.
  alignas(16) SHA256_CTX ctx_;
  alignas(16) std::array<std::uint8_t, kBlockSize> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace orsolan::lib::sha256
