#include "lib/eip2333/eip2333.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <string>

#include "lib/text/text.hpp"

namespace orsolan::lib::eip2333 {
namespace {

using error::Fail;

constexpr std::size_t kHashSize = 32;
constexpr std::size_t kOkmSize = 48;
constexpr std::size_t kMaxHkdfSize = 255 * kHashSize;
constexpr std::size_t kLamportPkSize = 2 * kLamportChunks * kHashSize;

constexpr std::string_view kKeygenSalt = "BLS-SIG-KEYGEN-SALT-";

// The order r of the BLS12-381 groups, big-endian.
constexpr std::array<std::uint8_t, kSecretKeySize> kGroupOrder = {
    0x73, 0xed, 0xa7, 0x53, 0x29, 0x9d, 0x7d, 0x48, 0x33, 0x39, 0xd8, 0x08, 0x09, 0xa1, 0xd8, 0x05,
    0x53, 0xbd, 0xa4, 0x02, 0xff, 0xfe, 0x5b, 0xfe, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01};

using Digest = secret::Array<kHashSize>;
using Bytes = std::span<const std::uint8_t>;

Bytes AsBytes(std::string_view s) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Fetched once: fetching per call would dominate the cost of a derivation.
EVP_MAC* HmacAlgorithm() noexcept {
  static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
  return mac;
}

const EVP_MD* Sha256Algorithm() noexcept {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, OSSL_DIGEST_NAME_SHA2_256, nullptr);
  return md;
}

struct MacCtxFree {
  void operator()(EVP_MAC_CTX* ctx) const noexcept { EVP_MAC_CTX_free(ctx); }
};

// HMAC-SHA256 of the concatenated parts under key. False on any library failure.
bool HmacSha256(Bytes key, std::initializer_list<Bytes> parts, std::span<std::uint8_t, kHashSize> out) noexcept {
  EVP_MAC* mac = HmacAlgorithm();
  if (mac == nullptr) return false;
  const std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac));
  if (!ctx) return false;
  static char digestName[] = OSSL_DIGEST_NAME_SHA2_256;
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                               OSSL_PARAM_construct_end()};
  if (EVP_MAC_init(ctx.get(), key.data(), key.size(), params) != 1) return false;
  for (const Bytes part : parts) {
    if (!part.empty() && EVP_MAC_update(ctx.get(), part.data(), part.size()) != 1) return false;
  }
  std::size_t written = 0;
  return EVP_MAC_final(ctx.get(), out.data(), &written, out.size()) == 1 && written == kHashSize;
}

bool Sha256(Bytes data, std::span<std::uint8_t, kHashSize> out) noexcept {
  const EVP_MD* md = Sha256Algorithm();
  if (md == nullptr) return false;
  unsigned int written = 0;
  return EVP_Digest(data.data(), data.size(), out.data(), &written, md, nullptr) == 1 && written == kHashSize;
}

error::Error OnlyRead(std::size_t bytes) { return error::Error("only read " + std::to_string(bytes) + " bytes"); }

// HKDF-SHA256 (RFC 5869) with empty info, filling out (at most 8160 bytes).
// A failure says how many bytes had been produced before it.
error::Status Hkdf(Bytes salt, Bytes ikm, std::span<std::uint8_t> out) {
  if (out.size() > kMaxHkdfSize) return Fail(OnlyRead(0));
  // RFC 5869: an absent salt is a string of HashLen zeros.
  static constexpr std::array<std::uint8_t, kHashSize> kZeroSalt{};
  Digest prk;
  if (!HmacSha256(salt.empty() ? Bytes(kZeroSalt) : salt, {ikm}, prk.span())) return Fail(OnlyRead(0));

  Digest block;
  std::size_t produced = 0;
  std::uint8_t counter = 0;
  while (produced < out.size()) {
    ++counter;
    const Bytes previous = produced == 0 ? Bytes() : Bytes(block.span());
    if (!HmacSha256(prk.span(), {previous, Bytes(&counter, 1)}, block.span())) return Fail(OnlyRead(produced));
    const std::size_t n = std::min(kHashSize, out.size() - produced);
    std::copy_n(block.data(), n, out.data() + produced);
    produced += n;
  }
  return {};
}

struct BnFree {
  void operator()(BIGNUM* bn) const noexcept { BN_clear_free(bn); }
};
struct BnCtxFree {
  void operator()(BN_CTX* ctx) const noexcept { BN_CTX_free(ctx); }
};
using BigNum = std::unique_ptr<BIGNUM, BnFree>;

// OS2IP(okm) mod r, as I2OSP(., 32).
error::Result<SecretKey> ReduceModR(std::span<const std::uint8_t, kOkmSize> okm) {
  const std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_secure_new());
  const BigNum value(BN_secure_new());
  const BigNum rest(BN_secure_new());
  const BigNum order(BN_new());
  SecretKey sk;
  const bool ok = ctx && value && rest && order &&
                  BN_bin2bn(okm.data(), static_cast<int>(okm.size()), value.get()) != nullptr &&
                  BN_bin2bn(kGroupOrder.data(), static_cast<int>(kGroupOrder.size()), order.get()) != nullptr &&
                  BN_mod(rest.get(), value.get(), order.get(), ctx.get()) == 1 &&
                  BN_bn2binpad(rest.get(), sk.data(), static_cast<int>(sk.size())) == static_cast<int>(sk.size());
  if (!ok) return Fail("failed to reduce the key modulo the group order");
  return sk;
}

}  // namespace

error::Result<SecretKey> HkdfModR(std::span<const std::uint8_t> ikm) {
  secret::Array<kOkmSize> okm;
  if (auto status = Hkdf(AsBytes(kKeygenSalt), ikm, okm.span()); !status) return Fail(status.error());
  return ReduceModR(okm.span());
}

error::Result<LamportSk> IkmToLamportSk(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt) {
  LamportSk lamport;
  if (auto status = Hkdf(salt, ikm, lamport.span()); !status) return Fail(status.error());
  return lamport;
}

error::Result<CompressedLamportPk> ParentSkToLamportPk(const SecretKey& parent, std::uint32_t index) {
  const std::array<std::uint8_t, 4> salt = {
      static_cast<std::uint8_t>(index >> 24U), static_cast<std::uint8_t>(index >> 16U),
      static_cast<std::uint8_t>(index >> 8U), static_cast<std::uint8_t>(index)};

  SecretKey notIkm;
  for (std::size_t i = 0; i < kSecretKeySize; ++i) notIkm[i] = static_cast<std::uint8_t>(~parent[i]);

  // The public key is the hash of every chunk of both lamport keys; it is
  // secret here because it determines the child key.
  secret::Array<kLamportPkSize> lamportPk;
  std::size_t offset = 0;
  const std::array<const SecretKey*, 2> ikms = {&parent, &notIkm};
  for (const SecretKey* ikm : ikms) {
    auto lamport = IkmToLamportSk(ikm->span(), salt);
    if (!lamport) return Fail(lamport.error());
    for (std::size_t chunk = 0; chunk < kLamportChunks; ++chunk) {
      const Bytes part(lamport->data() + chunk * kLamportChunkSize, kLamportChunkSize);
      if (!Sha256(part, std::span<std::uint8_t, kHashSize>(lamportPk.data() + offset, kHashSize))) {
        return Fail("SHA-256 failed");
      }
      offset += kHashSize;
    }
  }

  CompressedLamportPk compressed;
  if (!Sha256(lamportPk.span(), compressed.span())) return Fail("SHA-256 failed");
  return compressed;
}

error::Result<SecretKey> DeriveMasterSk(std::span<const std::uint8_t> seed) {
  if (seed.size() < kMinSeedSize) return Fail("seed must be at least 128 bits");
  return HkdfModR(seed);
}

error::Result<SecretKey> DeriveChildSk(const SecretKey& parent, std::uint32_t index) {
  auto compressed = ParentSkToLamportPk(parent, index);
  if (!compressed) return Fail(compressed.error());
  return HkdfModR(compressed->span());
}

error::Result<std::uint32_t> ParsePathIndex(std::string_view component) {
  constexpr std::uint32_t kMaxIndex = 2147483647;
  const auto invalid = [component] { return Fail("invalid index " + text::Quote(component)); };
  std::size_t pos = 0;
  bool negative = false;
  if (!component.empty() && (component.front() == '+' || component.front() == '-')) {
    negative = component.front() == '-';
    pos = 1;
  }
  if (pos == component.size()) return invalid();
  std::uint32_t value = 0;
  for (; pos < component.size(); ++pos) {
    const char c = component[pos];
    if (c < '0' || c > '9') return invalid();
    const auto digit = static_cast<std::uint32_t>(c - '0');
    if (value > (kMaxIndex - digit) / 10) return invalid();
    value = value * 10 + digit;
  }
  // Only "-0" (or "-000") survives with a sign: every other negative is refused.
  if (negative && value != 0) return invalid();
  return value;
}

error::Result<SecretKey> DeriveSkAlongPath(std::span<const std::uint8_t> seed, std::string_view path) {
  if (path.empty()) return Fail("no path");
  if (seed.size() < kMinSeedSize) return Fail("seed must be at least 128 bits");

  SecretKey sk;
  std::size_t i = 0;
  std::size_t start = 0;
  for (;; ++i) {
    const std::size_t slash = path.find('/', start);
    const std::string_view component =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const std::string at = " at path component " + std::to_string(i);

    if (component.empty()) return Fail("no entry" + at);
    if (component == "m") {
      if (i != 0) return Fail("invalid master" + at);
      auto master = DeriveMasterSk(seed);
      if (!master) return Fail(error::Wrap("failed to generate master key" + at, master.error()));
      sk = std::move(*master);
    } else {
      if (i == 0) return Fail("not master" + at);
      const auto index = ParsePathIndex(component);
      if (!index) return Fail(index.error().Text() + at);
      auto child = DeriveChildSk(sk, *index);
      if (!child) return Fail(error::Wrap("failed to derive child SK" + at, child.error()));
      sk = std::move(*child);
    }

    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return sk;
}

}  // namespace orsolan::lib::eip2333
