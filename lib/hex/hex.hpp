// Hexadecimal text for byte strings: seeds and keys are printed as lower-case
// hex and read back in either case. Decoding is strict and total: the whole
// text must be hex digits in pairs, nothing is skipped, and an error names at
// most the one offending character, so a seed never appears in an error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lib/error/error.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::lib::hex {

// Lower-case hex of bytes that are secret (a seed, a key): the text lives in a
// buffer that wipes itself.
[[nodiscard]] secret::String Encode(std::span<const std::uint8_t> bytes);

// Lower-case hex of bytes that are not secret.
[[nodiscard]] std::string EncodeToString(std::span<const std::uint8_t> bytes);

// Decodes hex text of either case. An empty text gives an empty byte string.
// Errors, checked in this order:
//   "invalid hex character U+XXXX 'c'" for the first character in reading
//   order that is not a hex digit (U+FFFD for a byte that is not valid UTF-8),
//   "odd length hex string" when every character is a digit but their number
//   is odd.
[[nodiscard]] error::Result<secret::Bytes> Decode(std::string_view text);

// As Decode, into the first text.size() / 2 bytes of out, for callers with a
// buffer of their own (a fixed-size secret). Returns the number of bytes
// written. Besides Decode's errors, fails with "hex output buffer too small"
// when out is shorter than text.size() / 2; a bad text is reported first. On
// any error nothing of the text is left in out.
[[nodiscard]] error::Result<std::size_t> DecodeInto(std::string_view text, std::span<std::uint8_t> out);

}  // namespace orsolan::lib::hex
