// A slow, independent model of the key derivation, the public key and the
// mnemonic encoding, for tests and fuzz targets to hold the real code
// against. It is written from the definitions, as plainly as they read:
// OpenSSL's EVP digest, MAC and KDF for SHA-256, HMAC and HKDF, BIGNUM for
// the reduction mod r and for the curve's points (affine coordinates, one
// modular inverse per step, none of OpenSSL's EC module), the mnemonic as a
// string of '0' and '1' characters. It shares no code with lib/sha256,
// lib/eip2333, lib/bls or lib/bip39, and does not wipe what it computes: it
// is never given a real secret.
//
// Byte strings are plain vectors. A failure of OpenSSL itself throws
// std::runtime_error; inputs the definitions refuse give std::nullopt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orsolan::tests::reference {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Lower-case hex, for messages.
[[nodiscard]] std::string Hex(ByteView bytes);

// ---- Hashing (EVP) ---------------------------------------------------------

[[nodiscard]] Bytes Sha256(ByteView data);
[[nodiscard]] Bytes HmacSha256(ByteView key, ByteView data);
[[nodiscard]] Bytes HkdfExtract(ByteView salt, ByteView ikm);
// HKDF-Expand of `length` bytes; none beyond 255 blocks (8160 bytes). An
// empty output is the empty string.
[[nodiscard]] std::optional<Bytes> HkdfExpand(ByteView prk, ByteView info, std::size_t length);

// ---- Key derivation --------------------------------------------------------

// OS2IP(value) mod r as I2OSP(., 32), by BN_mod.
[[nodiscard]] Bytes ModR(ByteView value);
[[nodiscard]] Bytes HkdfModR(ByteView ikm);
// The 255 chunks of 32 bytes.
[[nodiscard]] std::vector<Bytes> IkmToLamportSk(ByteView ikm, ByteView salt);
[[nodiscard]] Bytes ParentSkToLamportPk(ByteView parentSk, std::uint32_t index);
[[nodiscard]] Bytes DeriveChildSk(ByteView parentSk, std::uint32_t index);
// None for a seed of fewer than 16 bytes.
[[nodiscard]] std::optional<Bytes> DeriveMasterSk(ByteView seed);
// The key at m/indices[0]/indices[1]/...; none for a seed of fewer than 16
// bytes.
[[nodiscard]] std::optional<Bytes> DeriveAlongPath(ByteView seed, std::span<const std::uint32_t> indices);
// The key of an account: m/12381/3600/0/0/index.
[[nodiscard]] std::optional<Bytes> AccountKey(ByteView seed, std::uint32_t index);

// ---- Public key ------------------------------------------------------------

// The size of a point of G1 in compressed form.
inline constexpr std::size_t kCompressedG1Size = 48;

// scalar * G on BLS12-381's G1 (y^2 = x^3 + 4 over p, G its standard
// generator), for a big-endian scalar of any length, not reduced mod r, by
// double-and-add from the top bit. The result is in the compressed form
// Ethereum uses: x as 48 big-endian bytes with 0x80 set in the first, and
// 0x20 set too when y is the larger of y and p - y; the point at infinity
// (the scalar 0 or a multiple of r) is 0xc0 followed by 47 zeros. For a
// secret key this is its public key.
[[nodiscard]] Bytes G1Multiply(ByteView scalar);

// ---- Mnemonic --------------------------------------------------------------

// The 2048 English words, read from the repository's list as data.
[[nodiscard]] const std::vector<std::string>& EnglishWords();
// The mnemonic of the entropy; none unless it has 128 to 256 bits, a
// multiple of 32.
[[nodiscard]] std::optional<std::string> Mnemonic(ByteView entropy);
// The entropy a mnemonic spells; none unless it is 12, 15, 18, 21 or 24 list
// words joined by single spaces whose checksum bits are right.
[[nodiscard]] std::optional<Bytes> EntropyOfMnemonic(std::string_view mnemonic);

// ---- Key derivation, 17 September 2020 form ---------------------------------
// The draft functions above, as the revised text reads: HKDF_mod_r with the
// salt hashed (again while the result is zero), the IKM followed by one zero
// byte and the info I2OSP(48, 2); the lamport step is the same.

[[nodiscard]] Bytes HkdfModRSep2020(ByteView ikm);
[[nodiscard]] Bytes DeriveChildSkSep2020(ByteView parentSk, std::uint32_t index);
// None for a seed of fewer than 32 bytes.
[[nodiscard]] std::optional<Bytes> DeriveMasterSkSep2020(ByteView seed);
[[nodiscard]] std::optional<Bytes> DeriveAlongPathSep2020(ByteView seed, std::span<const std::uint32_t> indices);
// The signing key of a validator, m/12381/3600/index/0/0.
[[nodiscard]] std::optional<Bytes> SigningKeySep2020(ByteView seed, std::uint32_t index);

// The BIP-39 seed of a mnemonic and passphrase already in NFKD:
// PBKDF2-HMAC-SHA512 written out from HMAC, 2048 rounds, 64 bytes.
[[nodiscard]] Bytes Bip39Seed(std::string_view mnemonic, std::string_view passphrase);

}  // namespace orsolan::tests::reference
