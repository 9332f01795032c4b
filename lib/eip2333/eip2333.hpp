// EIP-2333 hierarchical derivation of BLS12-381 secret keys from a seed, in
// both of its revisions, which differ only in HKDF_mod_r (the lamport step is
// the same):
//   - the draft, the form this program's own wallets were made with: the salt
//     "BLS-SIG-KEYGEN-SALT-" once and unhashed, nothing appended to the input
//     key material, empty info, 48 output bytes, no retry when the result is
//     zero. Stored wallets rely on it, so it must not change;
//   - the revision of 17 September 2020, the form every other tool of the
//     field derives with: the salt hashed anew while the result is zero, the
//     input key material followed by I2OSP(0, 1), info I2OSP(48, 2).
// Every function below takes the revision; it defaults to the draft, so a
// caller that names none derives as this program always has.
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

using SecretKey = secret::Array<kSecretKeySize>;
// SHA-256 of the lamport public key. It determines the child key, so it is a
// secret too.
using CompressedLamportPk = secret::Array<32>;

enum class Revision : std::uint8_t {
  kDraft,    // before 17 September 2020: this program's own wallets
  kSep2020,  // 17 September 2020: the standard form of the field
};

// The draft's HKDF_mod_r(IKM): OS2IP(HKDF-SHA256(salt "BLS-SIG-KEYGEN-SALT-",
// IKM, empty info, 48 bytes)) mod r. It can be zero.
[[nodiscard]] SecretKey HkdfModRDraft(std::span<const std::uint8_t> ikm) noexcept;

// The 17 September 2020 HKDF_mod_r(IKM): salt = SHA-256(salt), starting from
// "BLS-SIG-KEYGEN-SALT-", then SK = OS2IP(HKDF-SHA256(salt, IKM || 0x00,
// info 0x0030, 48 bytes)) mod r, repeated with the salt hashed again while SK
// is zero. Never zero.
[[nodiscard]] SecretKey HkdfModRSep2020(std::span<const std::uint8_t> ikm) noexcept;

// The HKDF_mod_r of a revision.
[[nodiscard]] SecretKey HkdfModR(Revision revision, std::span<const std::uint8_t> ikm) noexcept;

// The shortest seed a revision takes: 128 bits in the draft, 256 bits in the
// 17 September 2020 text.
[[nodiscard]] constexpr std::size_t MinSeedSize(Revision revision) noexcept {
  return revision == Revision::kDraft ? kMinSeedSize : 32;
}

// parent_SK_to_lamport_PK: SHA-256 of the hashes of the chunks of the lamport
// keys of the parent key and of its bitwise complement, salted with the index.
[[nodiscard]] CompressedLamportPk ParentSkToLamportPk(const SecretKey& parent, std::uint32_t index) noexcept;

// derive_master_SK(seed) = HkdfModR(seed). Fails with "seed must be at least
// 128 bits" for a seed of fewer than 16 bytes (draft), "seed must be at least
// 256 bits" for one of fewer than 32 (17 September 2020).
[[nodiscard]] error::Result<SecretKey> DeriveMasterSk(std::span<const std::uint8_t> seed,
                                                      Revision revision = Revision::kDraft);

// derive_child_SK(parent, index) = HkdfModR(ParentSkToLamportPk(parent,
// index)). Every 32-bit index is allowed here; paths restrict it further.
[[nodiscard]] SecretKey DeriveChildSk(const SecretKey& parent, std::uint32_t index,
                                      Revision revision = Revision::kDraft) noexcept;

// The number in one path component below the master: decimal with an optional
// sign, within 0..2147483647 (leading zeros and "+" allowed, "-0" is 0). Fails
// with "invalid index <quoted component>"; callers add the position.
[[nodiscard]] error::Result<std::uint32_t> ParsePathIndex(std::string_view component);

// The key at a path such as "m/12381/3600/0/0/7" under seed. Components count
// from 0; "m" must come first and only there. Checks, in order: "no path" for
// an empty path, the seed's length (as DeriveMasterSk) before any component, then
// per component "no entry at path component %d", "invalid master at path
// component %d", "not master at path component %d" and "invalid index %q at
// path component %d". Nothing else can fail: every step below has fixed
// sizes.
[[nodiscard]] error::Result<SecretKey> DeriveSkAlongPath(std::span<const std::uint8_t> seed, std::string_view path,
                                                         Revision revision = Revision::kDraft);

// The standard paths of validator keys (EIP-2334): the withdrawal key of
// account i is m/12381/3600/i/0, its signing key m/12381/3600/i/0/0 (child 0
// of the withdrawal key). Both share the parent m/12381/3600.
inline constexpr std::uint32_t kPurpose = 12381;
inline constexpr std::uint32_t kCoinType = 3600;

// The key at `path` below `parent`, one child step per index.
[[nodiscard]] SecretKey DeriveDescendantSk(const SecretKey& parent, std::span<const std::uint32_t> path,
                                           Revision revision) noexcept;

// m/12381/3600/i/0/0 and m/12381/3600/i/0 below the shared parent
// m/12381/3600 (DeriveSkAlongPath(seed, "m/12381/3600", revision)): three
// child steps, and two.
[[nodiscard]] SecretKey SigningSkBelowParent(const SecretKey& parent, std::uint32_t account,
                                             Revision revision) noexcept;
[[nodiscard]] SecretKey WithdrawalSkBelowParent(const SecretKey& parent, std::uint32_t account,
                                                Revision revision) noexcept;

}  // namespace orsolan::lib::eip2333
