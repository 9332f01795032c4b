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

// Fills out from the secure random source. If the source fails, out is wiped
// and the error is "secure random source failed": never a weak value.
[[nodiscard]] error::Status FillEntropy(std::span<std::uint8_t> out);

// For tests only: while set, FillEntropy draws from `source` instead of the
// operating system (nullptr restores it). A source returns false when it
// fails. Set it only while no other thread draws entropy.
using RandomSource = bool (*)(std::span<std::uint8_t> out);
void SetRandomSource(RandomSource source) noexcept;

// For tests only: while set, the operating system's source is read with
// `read` (getrandom(2)'s contract without flags: bytes read, or -1 and errno)
// instead of getrandom, so tests can make it come back short, empty or
// interrupted. nullptr restores it. The same threading rule applies.
using RandomRead = ssize_t (*)(void* buffer, std::size_t size);
void SetKernelRandomRead(RandomRead read) noexcept;

// `bits` of new entropy (128 to 256, a multiple of 32), else the error
// "Entropy length must be [128, 256] and a multiple of 32".
[[nodiscard]] error::Result<secret::Bytes> NewEntropy(std::size_t bits);

// The mnemonic of 16, 20, 24, 28 or 32 bytes of entropy: 12 to 24 words joined
// by single spaces. Any other length gives the error
// "Entropy length must be [128, 256] and a multiple of 32".
[[nodiscard]] error::Result<secret::String> EntropyToMnemonic(std::span<const std::uint8_t> entropy);

}  // namespace orsolan::lib::bip39
