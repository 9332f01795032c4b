// HKDF-SHA256 (RFC 5869) on HMAC key states. Both steps wipe what they
// computed on the way (the PRK's key states, every T(i) not written to the
// output). Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "lib/error/error.hpp"
#include "lib/sha256/sha256.hpp"

namespace orsolan::lib::sha256 {

// The longest output HKDF-SHA256 can give: 255 blocks.
inline constexpr std::size_t kMaxHkdfSize = 255 * kDigestSize;

// HKDF-Extract(salt, ikm) into prk. An empty salt stands for 32 zero bytes.
void HkdfExtract(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm, DigestOut prk) noexcept;

namespace detail {
// HKDF-Expand into an output whose size has already been checked (at most
// kMaxHkdfSize); the tests reach it for lengths chosen at run time.
void ExpandChecked(std::span<const std::uint8_t> prk, std::span<const std::uint8_t> info,
                   std::span<std::uint8_t> out) noexcept;
}  // namespace detail

// HKDF-Expand into an output whose size is part of its type, so it cannot
// fail: a size HKDF cannot give does not compile.
template <std::size_t N>
  requires(N <= kMaxHkdfSize)  // std::dynamic_extent is larger
void HkdfExpand(std::span<const std::uint8_t> prk, std::span<const std::uint8_t> info,
                std::span<std::uint8_t, N> out) noexcept {
  detail::ExpandChecked(prk, info, out);
}

}  // namespace orsolan::lib::sha256
