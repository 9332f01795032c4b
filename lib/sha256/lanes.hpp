// Fixed-shape blocks in 16-byte lanes, internal to lib/sha256.
//
// The block function loads its block and its chaining value 16 bytes at a
// time. A load that spans several narrower stores still on their way to the
// cache cannot be served from them and waits until they land: built byte by
// byte, every block of a chain of short messages (HMAC, HKDF-Expand, chunk
// hashes) would pay that wait, about a third of a compression. So the shapes
// those chains use are built and carried in whole lanes, stored once each.
//
// Where SSE2 is part of the architecture (every x86-64) the lanes are SSE2
// registers; ORSOLAN_SHA256_PORTABLE selects the plain path everywhere, so
// tests can check it too. Every function here wipes the scratch it fills.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "lib/sha256/hmac.hpp"
#include "lib/sha256/sha256.hpp"

#if defined(__SSE2__) && !defined(ORSOLAN_SHA256_PORTABLE)
#include <emmintrin.h>
#define ORSOLAN_SHA256_LANES 1
#endif

namespace orsolan::lib::sha256::detail {

// Up to this much info, T(i-1) | info | i of HKDF-Expand fits one block.
inline constexpr std::size_t kMaxOneBlockInfo = kLengthOffset - kDigestSize - 2;

// True where the lanes exist: the lane-only operations below may be called.
inline constexpr bool kLanes =
#if defined(ORSOLAN_SHA256_LANES)
    true;
#else
    false;
#endif

struct Blocks {
  // The chaining value of `hash`, a digest that has been padded, as bytes.
  static void WriteDigest(const Sha256& hash, DigestOut out) noexcept;

  // The outer hash of an HMAC whose inner message has been padded; leaves
  // the object ready for a new message.
  static void FinishMac(HmacSha256& mac, DigestOut out) noexcept;

  // Blocks 2 onwards of HKDF-Expand, T(1) being already in out: T(i) =
  // HMAC(PRK, T(i-1) | info | i), each full T written into out and read back
  // from there as the next prefix. Through Update and Final: any info.
  static void ExpandRestByUpdate(HmacSha256& mac, std::span<const std::uint8_t> info,
                                 std::span<std::uint8_t> out) noexcept;

  // The same in lanes, for info of at most kMaxOneBlockInfo bytes: each
  // inner block is T(i-1) and a tail that differs from block to block only
  // in the counter. Only where kLanes is true.
  static void ExpandRestInLanes(HmacSha256& mac, std::span<const std::uint8_t> info,
                                std::span<std::uint8_t> out) noexcept;
};

void StoreBigEndian32(std::uint8_t* p, std::uint32_t v) noexcept;
void StoreBigEndian64(std::uint8_t* p, std::uint64_t v) noexcept;

}  // namespace orsolan::lib::sha256::detail
