// Encrypted key files of version 4 (EIP-2335): a 32-byte secret encrypted
// with AES-128-CTR under a key derived from a password by scrypt or
// PBKDF2-HMAC-SHA256, with a SHA-256 checksum that tells a wrong password
// from a right one. Parsing is strict and total: every field is checked for
// presence, type and length, and KDF parameters beyond the bounds below are
// refused before any work is done, so a hostile file cannot make a reader
// spend unbounded time or memory. Errors name the field ("crypto.kdf.params.n:
// ..."); no error text ever holds the password, a derived key or the secret.
// Everything here is safe to call from several threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/error/error.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::lib::keystore {

inline constexpr std::size_t kSecretSize = 32;
inline constexpr std::size_t kPublicKeySize = 48;
inline constexpr std::size_t kIvSize = 16;
inline constexpr std::size_t kSaltSize = 32;  // of the files made here
inline constexpr std::size_t kMinSaltSize = 16;
inline constexpr std::size_t kMaxSaltSize = 1024;
inline constexpr std::uint32_t kDerivedKeySize = 32;

// The largest file a reader takes: a keystore is well under 2 KiB.
inline constexpr std::size_t kMaxFileBytes = 65536;
// Bounds on the work one file may ask for. scrypt needs 128 * r * (n + p)
// bytes; n must be a power of two above 1.
inline constexpr std::uint64_t kMaxScryptMemory = std::uint64_t{1} << 30;  // 1 GiB
inline constexpr std::uint32_t kMaxScryptR = 32;
inline constexpr std::uint32_t kMaxScryptP = 16;
inline constexpr std::uint64_t kMaxPbkdf2Count = std::uint64_t{1} << 22;  // 16 times the standard cost

// Passwords shorter than this (in code points, after normalisation) are
// refused when a keystore is made.
inline constexpr std::size_t kMinPasswordChars = 8;

enum class Kdf { Scrypt, Pbkdf2 };

struct KdfParams {
  Kdf function = Kdf::Scrypt;
  std::uint64_t n = 0;  // scrypt
  std::uint32_t r = 0;  // scrypt
  std::uint32_t p = 0;  // scrypt
  std::uint64_t c = 0;  // pbkdf2
  std::vector<std::uint8_t> salt;
};

// One keystore, as parsed or as made. Nothing in it is secret: the secret is
// only present encrypted.
struct Keystore {
  KdfParams kdf;
  std::array<std::uint8_t, 32> checksum{};
  std::array<std::uint8_t, kIvSize> iv{};
  std::array<std::uint8_t, kSecretSize> cipherMessage{};
  std::optional<std::array<std::uint8_t, kPublicKeySize>> pubkey;
  std::string path;
  std::string uuid;
  std::string description;
};

// The cost of the keystores made here: scrypt n 262144, r 8, p 1, or PBKDF2
// with c 262144 (EIP-2335's own parameters). The salt is left empty. A build
// of this library for tests (ORSOLAN_KEYSTORE_TEST_COST) gives n 16 and c 16
// instead; nothing at run time can lower the cost.
[[nodiscard]] KdfParams DefaultKdfParams(Kdf function);

// The memory one scrypt of these parameters needs, in bytes (0 for PBKDF2).
[[nodiscard]] std::uint64_t KdfMemory(const KdfParams& params) noexcept;

// Checks the parameters against the bounds above and dklen 32. Errors name
// the field under "crypto.kdf.params".
[[nodiscard]] error::Status CheckKdfParams(const KdfParams& params);

// A password as EIP-2335 prescribes: NFKD, then the control codes C0
// (U+0000-U+001F), DEL (U+007F) and C1 (U+0080-U+009F) removed, as UTF-8.
// Fails with "not valid UTF-8".
[[nodiscard]] error::Result<secret::String> NormalisePassword(std::string_view password);

// The number of code points of a valid UTF-8 text.
[[nodiscard]] std::size_t CountCodePoints(std::string_view text) noexcept;

// Encrypts the secret under the normalised password with the given KDF
// parameters, a fresh random salt (when params.salt is empty) and IV, and a
// fresh random UUID (version 4), all from the kernel's random source
// (getrandom). Fails on
// parameters beyond the bounds or a random source that fails.
[[nodiscard]] error::Result<Keystore> Encrypt(const secret::Array<kSecretSize>& secret,
                                              std::string_view normalisedPassword, KdfParams params,
                                              const std::array<std::uint8_t, kPublicKeySize>& pubkey, std::string path);

// The secret of a keystore, with the normalised password. Checks the KDF
// parameters first; fails with "checksum mismatch (wrong password or
// damaged file)" when the checksum, compared in constant time, differs.
[[nodiscard]] error::Result<secret::Array<kSecretSize>> Decrypt(const Keystore& keystore,
                                                                std::string_view normalisedPassword);

// The keystore's JSON, its members in the order EIP-2335 shows them.
[[nodiscard]] nlohmann::ordered_json ToJson(const Keystore& keystore);

// Parses a keystore of version 4 strictly. Errors: "not JSON (at byte N)",
// "nested too deeply", "more than 65536 bytes", or "<field>: <reason>" for
// the first field that is missing, of the wrong type, of the wrong length,
// names a function other than scrypt, pbkdf2 (prf hmac-sha256), sha256 and
// aes-128-ctr, or holds KDF parameters beyond the bounds. The path must be
// "" or of EIP-2334's form (m/ and numbers below 2^32): it is not covered by
// the checksum. Members that are not part of the format are ignored.
[[nodiscard]] error::Result<Keystore> Parse(std::string_view text);

}  // namespace orsolan::lib::keystore
