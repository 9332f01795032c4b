// The vault core: new wallet seeds, their BIP-39 mnemonics, and account keys
// derived from a seed and an index. Every operation returns an error value;
// secrets come back in buffers that wipe themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lib/bls/bls.hpp"
#include "lib/error/error.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan {

using lib::error::Error;
using lib::error::Result;
using lib::error::Status;

inline constexpr std::size_t kSeedSize = 32;
inline constexpr std::size_t kSecretKeySize = lib::bls::kSecretKeySize;

using Seed = lib::secret::Array<kSeedSize>;
using SecretKey = lib::secret::Array<kSecretKeySize>;

// Configures the BLS library once per process. The first call does the work
// and returns its result; every later call returns success without repeating
// it. Safe to call from several threads.
[[nodiscard]] Status initBLS();

// Start-up hook: runs initBLS and, if it fails, writes one line stamped with the
// local date and time ("YYYY/MM/DD HH:MM:SS <error>") to standard error and
// ends the process with status 1.
void initBLSOrExit();

// 32 bytes from the operating system's secure random source.
[[nodiscard]] Result<Seed> GenerateNewSeed();

// The BIP-39 English mnemonic of a seed of 16, 20, 24, 28 or 32 bytes.
[[nodiscard]] Result<lib::secret::String> SeedToMnemonic(std::span<const std::uint8_t> seed);

// The secret key of account `index` under `seed`, along m/12381/3600/0/0/index,
// as its 32-byte big-endian serialisation. An absent seed differs from an
// empty one: the first is "no seed was provided", the second too short.
[[nodiscard]] Result<SecretKey> CreateAccount(std::optional<std::span<const std::uint8_t>> seed,
                                              std::int64_t index);

// ---- Words ------------------------------------------------------------------
// Any valid mnemonic can stand for either of two things, and nothing in the
// words tells which:
//   - this program's own seed, as SeedToMnemonic wrote it: RecoverSeed turns
//     the words back into that seed, which CreateAccount takes;
//   - a wallet of the standard form that every other tool of the field uses:
//     the BIP-39 seed of the words and a passphrase, derived by the
//     17 September 2020 EIP-2333 along m/12381/3600/i/0/0.
// Words are read as typed: NFKD, lower case, white space collapsed; an
// unknown word, a wrong count or a wrong checksum is an error
// (lib::bip39::DecodeMnemonic).

// The seed (16 to 32 bytes) a mnemonic spells: the inverse of SeedToMnemonic.
[[nodiscard]] Result<lib::secret::Bytes> RecoverSeed(std::string_view words);

inline constexpr std::size_t kStandardSeedSize = 64;
using StandardSeed = lib::secret::Array<kStandardSeedSize>;

// The BIP-39 seed of checked words and a passphrase (both NFKD; an empty
// passphrase is the usual one).
[[nodiscard]] Result<StandardSeed> StandardSeedOf(std::string_view words, std::string_view passphrase);

// The signing key of validator `index` of a standard wallet, along
// m/12381/3600/index/0/0, as CreateAccount gives its keys. The index is
// refused as CreateAccount refuses it, at path component 3.
[[nodiscard]] Result<SecretKey> CreateStandardAccount(std::span<const std::uint8_t, kStandardSeedSize> seed,
                                                      std::int64_t index);

}  // namespace orsolan
