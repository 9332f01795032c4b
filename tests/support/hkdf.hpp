// HKDF-Expand for an output length known only at run time, for the tests
// and fuzz targets that try many lengths. The program's outputs have sizes
// fixed in their types (lib/sha256/hkdf.hpp), so it has no such entry point.
#pragma once

#include <cstdint>
#include <span>

#include "lib/sha256/hkdf.hpp"

namespace orsolan::tests {

// HKDF-Expand(prk, info, out.size()) into out; false, with out untouched, for
// a length HKDF-SHA256 cannot give (more than 8160 bytes).
[[nodiscard]] inline bool HkdfExpandAnyLength(std::span<const std::uint8_t> prk, std::span<const std::uint8_t> info,
                                              std::span<std::uint8_t> out) noexcept {
  if (out.size() > lib::sha256::kMaxHkdfSize) return false;
  lib::sha256::detail::ExpandChecked(prk, info, out);
  return true;
}

}  // namespace orsolan::tests
