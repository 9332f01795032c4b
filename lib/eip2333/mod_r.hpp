// Reduction of a 48-byte big-endian integer modulo the BLS12-381 group order
// r, as HKDF_mod_r needs it: a fixed-size routine whose time does not depend
// on the value, and which needs no heap, no error path and no big-number
// library. Internal to the key derivation; its own header so tests can hold
// it against a general big-number reduction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "lib/eip2333/eip2333.hpp"

namespace orsolan::lib::eip2333 {

inline constexpr std::size_t kModRInputSize = 48;

// OS2IP(value) mod r, as I2OSP(., 32).
[[nodiscard]] SecretKey ReduceModR(std::span<const std::uint8_t, kModRInputSize> value) noexcept;

}  // namespace orsolan::lib::eip2333
