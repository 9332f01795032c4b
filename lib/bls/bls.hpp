// The BLS12-381 key layer: the small part of a pairing library this program
// needs, behind the calls such a library offers (curve set-up, Ethereum mode,
// secret-key serialisation, the public key of a secret key). It neither signs
// nor verifies. Replacing it with a real pairing library means providing exactly
// this header.
//
// Contract a real library would honour, and this layer does:
//   - blsInit(curve, compiledTimeVar) configures the process for one curve. The
//     caller passes the build constant it was compiled against; a library built
//     with a different value refuses. Only BLS12-381 is supported.
//   - blsSetETHmode(mode) selects the Ethereum mode once the curve is set.
//   - Secret keys travel as 32-byte big-endian integers below the group order r
//     (zero included); deserialising and serialising need the curve set.
//   - A public key is SK * G in G1 (g1.hpp), serialised in the 48-byte
//     compressed form Ethereum uses. The zero key has none.
// The int-returning calls keep the library's conventions (0 or a byte count on
// success); the Result-returning wrappers below give the texts the program
// reports. Process-wide state; every call is safe from several threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "lib/error/error.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::lib::bls {

// The curve number of BLS12-381 (MCL_BLS12_381).
inline constexpr int kCurveBls12_381 = 5;
// The build constant callers pass to blsInit (MCLBN_COMPILED_TIME_VAR).
inline constexpr int kCompiledTimeVar = 246;
// The Ethereum modes (BLS_ETH_MODE_*); DRAFT_07 is the newest and the one used.
inline constexpr int kEthModeOld = 0;
inline constexpr int kEthModeDraft05 = 1;
inline constexpr int kEthModeDraft06 = 2;
inline constexpr int kEthModeDraft07 = 3;

inline constexpr std::size_t kSecretKeySize = 32;
inline constexpr std::size_t kPublicKeySize = 48;

// The order r of the BLS12-381 groups, big-endian:
// 52435875175126190479447740508185965837690552500527637822603658699938581184513.
inline constexpr std::array<std::uint8_t, kSecretKeySize> kGroupOrder = {
    0x73, 0xed, 0xa7, 0x53, 0x29, 0x9d, 0x7d, 0x48, 0x33, 0x39, 0xd8, 0x08, 0x09, 0xa1, 0xd8, 0x05,
    0x53, 0xbd, 0xa4, 0x02, 0xff, 0xfe, 0x5b, 0xfe, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01};

class PublicKey;

// A secret key: an integer below r. Default-constructed it is zero. Move-only;
// wiped on destruction.
class SecretKey {
 public:
  SecretKey() noexcept = default;

  friend bool operator==(const SecretKey&, const SecretKey&) noexcept = default;

 private:
  friend std::size_t blsSecretKeyDeserialize(SecretKey& sk, std::span<const std::uint8_t> buf) noexcept;
  friend std::size_t blsSecretKeySerialize(std::span<std::uint8_t> buf, const SecretKey& sk) noexcept;

  friend int blsGetPublicKey(PublicKey& pk, const SecretKey& sk) noexcept;

  secret::Array<kSecretKeySize> value_;  // big-endian
};

// A point of G1, held in its compressed serialisation. Default-constructed it
// is the point at infinity. Move-only (a moved-from key is the point at
// infinity); cleared on destruction.
class PublicKey {
 public:
  PublicKey() noexcept;
  PublicKey(const PublicKey&) = delete;
  PublicKey& operator=(const PublicKey&) = delete;
  PublicKey(PublicKey&& other) noexcept;
  PublicKey& operator=(PublicKey&& other) noexcept;
  ~PublicKey();

  friend bool operator==(const PublicKey&, const PublicKey&) noexcept = default;

 private:
  friend int blsGetPublicKey(PublicKey& pk, const SecretKey& sk) noexcept;
  friend std::size_t blsPublicKeySerialize(std::span<std::uint8_t> buf, const PublicKey& pk) noexcept;

  void Clear() noexcept;

  std::array<std::uint8_t, kPublicKeySize> compressed_;
};

// 0 on success. Non-zero when compiledTimeVar differs from the value this layer
// was built with, or when curve is not kCurveBls12_381; a refused call leaves
// the state as it was. Calling it again after success is allowed.
[[nodiscard]] int blsInit(int curve, int compiledTimeVar) noexcept;

// 0 on success; -1 when the curve is not set to BLS12-381 or mode is not one of
// the kEthMode* values.
[[nodiscard]] int blsSetETHmode(int mode) noexcept;

// Reads a key of exactly kSecretKeySize big-endian bytes whose value is below
// r. Returns the number of bytes read, or 0 when the curve is not set, the
// size is wrong or the value is not below r; sk is left unchanged then. The
// order check does not branch on the key's bytes.
[[nodiscard]] std::size_t blsSecretKeyDeserialize(SecretKey& sk, std::span<const std::uint8_t> buf) noexcept;

// Writes the key as kSecretKeySize big-endian bytes at the start of buf.
// Returns the number of bytes written, or 0 when the curve is not set or buf is
// too small.
[[nodiscard]] std::size_t blsSecretKeySerialize(std::span<std::uint8_t> buf, const SecretKey& sk) noexcept;

// Sets pk to sk * G, G the generator of G1, by OpenSSL's constant-time ladder
// (the scalar never steers a branch or a memory access there). Returns 0 on
// success, -1 when the curve is not set, sk is zero or OpenSSL fails; pk is
// left unchanged then. Every OpenSSL value that held the key is cleared.
[[nodiscard]] int blsGetPublicKey(PublicKey& pk, const SecretKey& sk) noexcept;

// Writes the key in the 48-byte compressed form: x big-endian, with the three
// top bits of the first byte set aside: 0x80 (compressed, always set), 0x40
// (the point at infinity, x then zero) and 0x20 (y is the larger of y and
// p - y). Returns 48, or 0 when the curve is not set or buf is too small.
[[nodiscard]] std::size_t blsPublicKeySerialize(std::span<std::uint8_t> buf, const PublicKey& pk) noexcept;

// ---- State, for callers that must know what has happened -----------------

// True once blsInit has succeeded.
[[nodiscard]] bool IsInitialised() noexcept;
// The mode last set by blsSetETHmode, or -1 when none was set.
[[nodiscard]] int EthMode() noexcept;
// How many times blsInit has been called, refused calls included.
[[nodiscard]] int InitCallCount() noexcept;

// ---- Wrappers with error texts --------------------------------------------

// Sets up the curve. Fails with "ERR only BLS12-381" for any other curve
// (without calling blsInit), and with "ERR Init curve=<curve>" when blsInit
// refuses.
[[nodiscard]] error::Status Init(int curve);

// A secret key from its serialisation. Fails with "private key must be 32
// bytes" on a wrong size, and under the context "invalid private key" when the
// value is rejected. The texts never contain the key.
[[nodiscard]] error::Result<SecretKey> SecretKeyFromBytes(std::span<const std::uint8_t> bytes);

// The key's 32-byte serialisation.
[[nodiscard]] error::Result<secret::Array<kSecretKeySize>> SecretKeyToBytes(const SecretKey& sk);

// The compressed public key of sk. Fails under the context "failed to compute
// public key" with "secret key is zero", "the BLS library is not initialised"
// or "the curve arithmetic failed" (OpenSSL, out of memory).
[[nodiscard]] error::Result<std::array<std::uint8_t, kPublicKeySize>> PublicKeyOf(const SecretKey& sk);

}  // namespace orsolan::lib::bls
