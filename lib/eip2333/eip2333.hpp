// EIP-2333 hierarchical derivation of BLS12-381 secret keys from a seed, in
// the form this program's wallets were made with: HKDF_mod_r takes the salt
// "BLS-SIG-KEYGEN-SALT-" once and unhashed, appends nothing to the input key
// material, uses empty info and 48 output bytes, and does not retry when the
// result is zero. Keys derived by the later form of the standard differ, so
// this one must not change.
//
// Keys are I2OSP(SK, 32): 32 big-endian bytes, SK below the group order r
// (bls::kGroupOrder).
// Every intermediate secret is wiped before a function returns. Errors name a
// path component at most, never a seed or key. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "lib/bls/bls.hpp"
#include "lib/error/error.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::lib::eip2333 {

// The BLS layer's key size: I2OSP(SK, 32).
inline constexpr std::size_t kSecretKeySize = bls::kSecretKeySize;
inline constexpr std::size_t kMinSeedSize = 16;
inline constexpr std::size_t kLamportChunkSize = 32;
inline constexpr std::size_t kLamportChunks = 255;
inline constexpr std::size_t kLamportSize = kLamportChunks * kLamportChunkSize;

using SecretKey = secret::Array<kSecretKeySize>;
// The 255 chunks of one lamport secret key, back to back.
using LamportSk = secret::Array<kLamportSize>;
// SHA-256 of the lamport public key. It determines the child key, so it is a
// secret too.
using CompressedLamportPk = secret::Array<32>;

// HKDF_mod_r(IKM): OS2IP(HKDF-SHA256(salt "BLS-SIG-KEYGEN-SALT-", IKM, empty
// info, 48 bytes)) mod r.
[[nodiscard]] SecretKey HkdfModR(std::span<const std::uint8_t> ikm) noexcept;

// IKM_to_lamport_SK(IKM, salt): 255 chunks of HKDF-SHA256(salt, IKM, empty
// info, 8160 bytes).
[[nodiscard]] LamportSk IkmToLamportSk(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt) noexcept;

// parent_SK_to_lamport_PK: SHA-256 of the hashes of the chunks of the lamport
// keys of the parent key and of its bitwise complement, salted with the index.
[[nodiscard]] CompressedLamportPk ParentSkToLamportPk(const SecretKey& parent, std::uint32_t index) noexcept;

// derive_master_SK(seed) = HkdfModR(seed). Fails with "seed must be at least
// 128 bits" for a seed of fewer than 16 bytes.
[[nodiscard]] error::Result<SecretKey> DeriveMasterSk(std::span<const std::uint8_t> seed);

// derive_child_SK(parent, index) = HkdfModR(ParentSkToLamportPk(parent,
// index)). Every 32-bit index is allowed here; paths restrict it further.
[[nodiscard]] SecretKey DeriveChildSk(const SecretKey& parent, std::uint32_t index) noexcept;

// The number in one path component below the master: decimal with an optional
// sign, within 0..2147483647 (leading zeros and "+" allowed, "-0" is 0). Fails
// with "invalid index <quoted component>"; callers add the position.
[[nodiscard]] error::Result<std::uint32_t> ParsePathIndex(std::string_view component);

// The key at a path such as "m/12381/3600/0/0/7" under seed. Components count
// from 0; "m" must come first and only there. Checks, in order: "no path" for
// an empty path, "seed must be at least 128 bits" before any component, then
// per component "no entry at path component %d", "invalid master at path
// component %d", "not master at path component %d" and "invalid index %q at
// path component %d". Nothing else can fail: every step below has fixed
// sizes.
[[nodiscard]] error::Result<SecretKey> DeriveSkAlongPath(std::span<const std::uint8_t> seed,
                                                          std::string_view path);

}  // namespace orsolan::lib::eip2333
