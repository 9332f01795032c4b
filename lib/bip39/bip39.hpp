// BIP-39 mnemonics with the standard English word list, and entropy from the
// operating system's secure random source. Entropy, mnemonics and everything
// derived from them stay in wiping buffers; errors never carry any of them.
#pragma once

#include <sys/types.h>  // ssize_t

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "lib/error/error.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::lib::bip39 {

inline constexpr std::size_t kWordCount = 2048;

// The English list, in its standard order; compiled in, never read at run time.
[[nodiscard]] std::span<const std::string_view, kWordCount> EnglishWords() noexcept;

// The mnemonic of 16, 20, 24, 28 or 32 bytes of entropy: 12 to 24 words joined
// by single spaces. Any other length gives the error
// "Entropy length must be [128, 256] and a multiple of 32".
[[nodiscard]] error::Result<secret::String> EntropyToMnemonic(std::span<const std::uint8_t> entropy);

}  // namespace orsolan::lib::bip39
