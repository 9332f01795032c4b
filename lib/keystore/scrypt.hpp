// scrypt for keystores: libsodium's kernel on a memory region that each
// thread keeps from one derivation to the next. Internal to lib/keystore.
//
// Thread safety: each thread has its own region, so calls from several
// threads run side by side. The region is wiped after every derivation, so
// nothing derived from a password outlives the call.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "lib/error/error.hpp"

namespace orsolan::lib::keystore {

// The memory one scrypt of these costs needs, 128·r·(n + p + 2) bytes: B, V
// and the kernel's scratch. Saturates instead of wrapping.
[[nodiscard]] std::uint64_t ScryptMemory(std::uint64_t n, std::uint32_t r, std::uint32_t p) noexcept;

// scrypt(password, salt, n, r, p) into out. The costs must already be
// checked (CheckKdfParams): they are all that bound the memory taken.
[[nodiscard]] error::Status Scrypt(std::string_view password, std::span<const std::uint8_t> salt, std::uint64_t n,
                                   std::uint32_t r, std::uint32_t p, std::span<std::uint8_t> out);

}  // namespace orsolan::lib::keystore
