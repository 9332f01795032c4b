// BIP-39 mnemonics with the standard English word list: entropy from the
// operating system's secure random source, its mnemonic, the entropy a typed
// mnemonic spells, and the 64-byte seed of a mnemonic and passphrase.
// Entropy, mnemonics, passphrases and everything derived from them stay in
// wiping buffers; errors never carry any of them, except that an unknown word
// may be answered with the one list word it most likely stands for.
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

// A mnemonic as typed, checked and decoded.
struct Mnemonic {
  // The list words joined by single spaces.
  secret::String words;
  // The 16 to 32 bytes they spell.
  secret::Bytes entropy;
};

// Reads typed words: NFKD, then lower case (ASCII letters), with leading,
// trailing and repeated white space (space, tab, line breaks, vertical tab,
// form feed, after NFKD) ignored. Checks, in order, with these errors:
//   - "the words are not valid UTF-8";
//   - each word against the list, the first unknown one giving "unknown word
//     at position N" (N counts from 1), followed by ' (did you mean "W"?)'
//     when exactly one list word W shares its first four letters;
//   - the count: "a mnemonic has 12, 15, 18, 21 or 24 words, not N";
//   - "the checksum of the words does not match".
[[nodiscard]] error::Result<Mnemonic> DecodeMnemonic(std::string_view text);

// NFKD (compatibility decomposition, canonical order) of UTF-8 text, into
// wiping memory; "not valid UTF-8" otherwise.
[[nodiscard]] error::Result<secret::String> Nfkd(std::string_view text);

inline constexpr std::size_t kSeedSize = 64;
inline constexpr unsigned kSeedRounds = 2048;
using Seed = secret::Array<kSeedSize>;

// The BIP-39 seed: PBKDF2-HMAC-SHA512 of NFKD(mnemonic) under the salt
// "mnemonic" + NFKD(passphrase), 2048 rounds, 64 bytes (OpenSSL's PBKDF2).
// The mnemonic is taken as given (DecodeMnemonic's words are the canonical
// form). Errors: "the mnemonic is not valid UTF-8", "the passphrase is not
// valid UTF-8", "PBKDF2 failed".
[[nodiscard]] error::Result<Seed> MnemonicToSeed(std::string_view mnemonic, std::string_view passphrase);

}  // namespace orsolan::lib::bip39
