// Hex of known-answer data in tests, through the project's own codec (which
// has tests of its own), so a malformed vector fails the test that reads it
// instead of silently giving other bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/hex/hex.hpp"

namespace orsolan::tests {

inline std::vector<std::uint8_t> BytesFromHex(std::string_view hex) {
  const auto decoded = lib::hex::Decode(hex);
  if (!decoded) {
    ADD_FAILURE() << "bad hex in test data: " << decoded.error().Text();
    return {};
  }
  return {decoded->span().begin(), decoded->span().end()};
}

// Hex as the EIP-2333 vector files have it: either case, with or without a
// 0x prefix.
inline std::vector<std::uint8_t> BytesFromVectorHex(std::string_view hex) {
  if (hex.starts_with("0x")) hex.remove_prefix(2);
  return BytesFromHex(hex);
}

inline std::string HexOf(std::span<const std::uint8_t> bytes) { return lib::hex::EncodeToString(bytes); }

}  // namespace orsolan::tests
