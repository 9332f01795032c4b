// The vault core: new wallet seeds, their BIP-39 mnemonics, account keys
// derived from a seed and an index, and their public keys, one at a time or
// for a range of indexes. Every operation returns an error value; secrets
// come back in buffers that wipe themselves.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "lib/error/error.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan {

using lib::error::Error;
using lib::error::Result;
using lib::error::Status;

inline constexpr std::size_t kSeedSize = 32;
inline constexpr std::size_t kSecretKeySize = 32;  // lib::bls::kSecretKeySize

inline constexpr std::size_t kPublicKeySize = 48;  // lib::bls::kPublicKeySize
// The highest account index a path component of this program's wallets can
// hold (2^31 - 1).
inline constexpr std::int64_t kLastAccountIndex = 2147483647;
// The highest index of a standard wallet: EIP-2333 indexes are any 32-bit
// unsigned number (2^32 - 1).
inline constexpr std::int64_t kLastStandardAccountIndex = 4294967295;

using Seed = lib::secret::Array<kSeedSize>;
using SecretKey = lib::secret::Array<kSecretKeySize>;
// A public key in the 48-byte compressed form (lib/bls).
using PublicKey = std::array<std::uint8_t, kPublicKeySize>;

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

// The public key of a secret key (its 32-byte serialisation, below r). Fails
// under "failed to compute public key" for the zero key, and as
// lib::bls::SecretKeyFromBytes does for a value that is not a key.
[[nodiscard]] Result<PublicKey> PublicKeyOf(const SecretKey& key);

// The public key of CreateAccount(seed, index), with its errors.
[[nodiscard]] Result<PublicKey> AccountPublicKey(std::optional<std::span<const std::uint8_t>> seed, std::int64_t index);

// ---- Ranges of accounts -------------------------------------------------------

// How account keys are derived from a seed. A range derives the part of the
// path its accounts share once and then each account's own steps.
//   kWallet: m/12381/3600/0/0/index, as CreateAccount (lib/eip2333's form of
//   this program's wallets); shared m/12381/3600/0/0, one child step each.
//   kStandard: m/12381/3600/index/0/0 of a 64-byte BIP-39 seed (StandardSeedOf)
//   by the 17 September 2020 form, as CreateStandardAccount; shared
//   m/12381/3600, three child steps each.
enum class AccountScheme { kWallet, kStandard };

// The range first .. first + count - 1 of account indexes. Fails with "count
// must be at least 1", "index must be at least 0" or "index + count - 1 must
// be at most 2147483647" (for kStandard, 4294967295). Every range operation
// checks it before any work; callers may check it earlier still.
[[nodiscard]] Status CheckAccountRange(std::int64_t first, std::int64_t count,
                                       AccountScheme scheme = AccountScheme::kWallet);

// Receive the accounts of a range, one call per index in increasing order, on
// the thread that called the range operation. An error from a sink stops the
// range and is returned as it is. The key is wiped once the sink returns.
using AccountSink = std::function<Status(std::int64_t index, const SecretKey& key)>;
using PublicKeySink = std::function<Status(std::int64_t index, const PublicKey& key)>;

// The keys of accounts first .. first + count - 1, each equal to
// CreateAccount(seed, index). Checks, in order: "no seed was provided", the
// range (CheckAccountRange), then the seed as the derivation does. The keys
// are derived on every CPU the process may use (lib/parallel), at most a
// few ahead of the sink; one index starts no thread. Each worker wipes its
// secrets, and the shared key is wiped before this returns.
[[nodiscard]] Status ForEachAccount(std::optional<std::span<const std::uint8_t>> seed, std::int64_t first,
                                    std::int64_t count, const AccountSink& sink,
                                    AccountScheme scheme = AccountScheme::kWallet);

// The same range as public keys: each equal to AccountPublicKey(seed, index).
[[nodiscard]] Status ForEachAccountPublicKey(std::optional<std::span<const std::uint8_t>> seed, std::int64_t first,
                                             std::int64_t count, const PublicKeySink& sink,
                                             AccountScheme scheme = AccountScheme::kWallet);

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

// The signing key of validator `index` of a standard wallet (its BIP-39
// seed), along m/12381/3600/index/0/0, as CreateAccount gives its keys. An
// index outside 0 .. kLastStandardAccountIndex is refused as CreateAccount
// refuses a bad one, naming path component 3.
[[nodiscard]] Result<SecretKey> CreateStandardAccount(std::span<const std::uint8_t> seed, std::int64_t index);

}  // namespace orsolan
