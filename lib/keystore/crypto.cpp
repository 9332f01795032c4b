// The key derivation, the cipher and the checksum of a keystore: scrypt by
// libsodium's kernel (two thirds of OpenSSL's time at EIP-2335's parameters,
// with its SSE2 code; scrypt.cpp), PBKDF2, AES-128-CTR and SHA-256 by
// OpenSSL's EVP functions.
#include <openssl/evp.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

#include "lib/keystore/keystore.hpp"
#include "lib/keystore/scrypt.hpp"
#include "lib/random/random.hpp"

namespace orsolan::lib::keystore {
namespace {

using error::Fail;
using error::Result;
using error::Status;

using DerivedKey = secret::Array<kDerivedKeySize>;

#ifdef ORSOLAN_KEYSTORE_TEST_COST
constexpr std::uint64_t kScryptN = 16;
constexpr std::uint64_t kPbkdf2Count = 16;
#else
constexpr std::uint64_t kScryptN = 262144;
constexpr std::uint64_t kPbkdf2Count = 262144;
#endif

Result<DerivedKey> deriveKey(const KdfParams& params, std::string_view password) {
  if (auto checked = CheckKdfParams(params); !checked) return Fail(checked.error());
  DerivedKey key;
  if (params.function == Kdf::Scrypt) {
    if (auto derived = Scrypt(password, params.salt, params.n, params.r, params.p, {key.data(), key.size()});
        !derived) {
      return Fail(derived.error());
    }
    return key;
  }
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), params.salt.data(),
                        static_cast<int>(params.salt.size()), static_cast<int>(params.c), EVP_sha256(),
                        static_cast<int>(key.size()), key.data()) != 1) {
    return Fail("pbkdf2 failed");
  }
  return key;
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};

// AES-128-CTR of 32 bytes under the first half of the derived key; the same
// operation encrypts and decrypts.
Status aes128Ctr(const DerivedKey& key, const std::array<std::uint8_t, kIvSize>& iv, const std::uint8_t* in,
                 std::uint8_t* out) {
  const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
  int written = 0;
  int tail = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ctr(), nullptr, key.data(), iv.data()) != 1 ||
      EVP_EncryptUpdate(ctx.get(), out, &written, in, static_cast<int>(kSecretSize)) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out + written, &tail) != 1 || written + tail != static_cast<int>(kSecretSize)) {
    return Fail("aes-128-ctr failed");
  }
  return {};
}

// SHA-256(DK[16:32] || cipher message).
Result<std::array<std::uint8_t, 32>> checksumOf(const DerivedKey& key,
                                                const std::array<std::uint8_t, kSecretSize>& cipherMessage) {
  std::array<std::uint8_t, 32> digest{};
  secret::Array<16 + kSecretSize> input;
  std::copy(key.data() + 16, key.data() + 32, input.data());
  std::copy(cipherMessage.begin(), cipherMessage.end(), input.data() + 16);
  unsigned int size = 0;
  if (EVP_Digest(input.data(), input.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 || size != 32) {
    return Fail("sha256 failed");
  }
  return digest;
}

// The salt, the IV and the UUID come from the secure random source, as
// seeds do.
Status randomBytes(std::uint8_t* out, std::size_t n) { return random::Fill({out, n}); }

Result<std::string> newUuid() {
  std::array<std::uint8_t, 16> b{};
  if (auto filled = randomBytes(b.data(), b.size()); !filled) return Fail(filled.error());
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);  // the RFC 4122 variant
  std::string text;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[b[i] >> 4]);
    text.push_back(kDigits[b[i] & 0x0f]);
  }
  return text;
}

}  // namespace

KdfParams DefaultKdfParams(Kdf function) {
  KdfParams params;
  params.function = function;
  if (function == Kdf::Scrypt) {
    params.n = kScryptN;
    params.r = 8;
    params.p = 1;
  } else {
    params.c = kPbkdf2Count;
  }
  return params;
}

std::uint64_t KdfMemory(const KdfParams& params) noexcept {
  if (params.function != Kdf::Scrypt) return 0;
  return ScryptMemory(params.n, params.r, params.p);
}

Status CheckKdfParams(const KdfParams& params) {
  if (params.salt.size() < kMinSaltSize || params.salt.size() > kMaxSaltSize) {
    return Fail("crypto.kdf.params.salt: must be " + std::to_string(kMinSaltSize) + " to " +
                std::to_string(kMaxSaltSize) + " bytes");
  }
  if (params.function == Kdf::Pbkdf2) {
    if (params.c < 1 || params.c > kMaxPbkdf2Count) {
      return Fail("crypto.kdf.params.c: must be 1 to " + std::to_string(kMaxPbkdf2Count));
    }
    return {};
  }
  if (params.n < 2 || !std::has_single_bit(params.n)) {
    return Fail("crypto.kdf.params.n: must be a power of two above 1");
  }
  if (params.r < 1 || params.r > kMaxScryptR) {
    return Fail("crypto.kdf.params.r: must be 1 to " + std::to_string(kMaxScryptR));
  }
  if (params.p < 1 || params.p > kMaxScryptP) {
    return Fail("crypto.kdf.params.p: must be 1 to " + std::to_string(kMaxScryptP));
  }
  if (KdfMemory(params) > kMaxScryptMemory) {
    return Fail("crypto.kdf.params.n: needs more than 1 GiB of memory");
  }
  return {};
}

Result<Keystore> Encrypt(const secret::Array<kSecretSize>& secret, std::string_view normalisedPassword,
                         KdfParams params, const std::array<std::uint8_t, kPublicKeySize>& pubkey, std::string path) {
  Keystore keystore;
  if (params.salt.empty()) {
    params.salt.resize(kSaltSize);
    if (auto filled = randomBytes(params.salt.data(), params.salt.size()); !filled) return Fail(filled.error());
  }
  keystore.kdf = std::move(params);
  if (auto filled = randomBytes(keystore.iv.data(), keystore.iv.size()); !filled) return Fail(filled.error());
  auto uuid = newUuid();
  if (!uuid) return Fail(uuid.error());
  keystore.uuid = std::move(*uuid);

  const auto key = deriveKey(keystore.kdf, normalisedPassword);
  if (!key) return Fail(key.error());
  if (auto done = aes128Ctr(*key, keystore.iv, secret.data(), keystore.cipherMessage.data()); !done) {
    return Fail(done.error());
  }
  const auto checksum = checksumOf(*key, keystore.cipherMessage);
  if (!checksum) return Fail(checksum.error());
  keystore.checksum = *checksum;
  keystore.pubkey = pubkey;
  keystore.path = std::move(path);
  return keystore;
}

Result<secret::Array<kSecretSize>> Decrypt(const Keystore& keystore, std::string_view normalisedPassword) {
  const auto key = deriveKey(keystore.kdf, normalisedPassword);
  if (!key) return Fail(key.error());
  const auto checksum = checksumOf(*key, keystore.cipherMessage);
  if (!checksum) return Fail(checksum.error());
  if (!secret::Equal(checksum->data(), keystore.checksum.data(), checksum->size())) {
    return Fail("checksum mismatch (wrong password or damaged file)");
  }
  secret::Array<kSecretSize> plain;
  if (auto done = aes128Ctr(*key, keystore.iv, keystore.cipherMessage.data(), plain.data()); !done) {
    return Fail(done.error());
  }
  return plain;
}

}  // namespace orsolan::lib::keystore
