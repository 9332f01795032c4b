// The vault core: new wallet seeds, their BIP-39 mnemonics, and account keys
// derived from a seed and an index. Every operation returns an error value;
// secrets come back in buffers that wipe themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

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

}  // namespace orsolan
