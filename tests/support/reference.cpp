#include "tests/support/reference.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace orsolan::tests::reference {
namespace {

// r, as the curve's documents write it.
constexpr const char* kGroupOrder = "52435875175126190479447740508185965837690552500527637822603658699938581184513";
constexpr std::string_view kKeygenSalt = "BLS-SIG-KEYGEN-SALT-";
constexpr std::size_t kHkdfModRLength = 48;
constexpr std::size_t kLamportChunks = 255;
constexpr std::size_t kChunkSize = 32;
constexpr std::size_t kMaxExpand = 255 * 32;

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("reference: OpenSSL failed in ") + what);
}

// OSSL_PARAM wants a pointer even for an empty string.
void* Data(ByteView bytes) {
  static std::uint8_t none = 0;
  return bytes.empty() ? &none : const_cast<std::uint8_t*>(bytes.data());
}

ByteView View(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

Bytes Hkdf(int mode, ByteView key, ByteView salt, ByteView info, std::size_t length) {
  const std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), EVP_KDF_free);
  Require(kdf != nullptr, "EVP_KDF_fetch");
  const std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
  Require(ctx != nullptr, "EVP_KDF_CTX_new");
  char digest[] = "SHA256";
  std::vector<OSSL_PARAM> params = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, Data(key), key.size()),
  };
  if (mode == EVP_KDF_HKDF_MODE_EXTRACT_ONLY) {
    params.push_back(OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, Data(salt), salt.size()));
  } else if (!info.empty()) {
    params.push_back(OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, Data(info), info.size()));
  }
  params.push_back(OSSL_PARAM_construct_end());
  Bytes out(length);
  Require(EVP_KDF_derive(ctx.get(), out.data(), out.size(), params.data()) == 1, "EVP_KDF_derive");
  return out;
}

// A big-endian byte string as a BIGNUM and back.
using Bignum = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

Bignum GroupOrder() {
  BIGNUM* r = nullptr;
  Require(BN_dec2bn(&r, kGroupOrder) != 0, "BN_dec2bn");
  return {r, BN_free};
}

// ---- G1 ----------------------------------------------------------------------
// The curve's numbers as its documents write them (the pairing-friendly
// curves draft, section 4.2.1, and the Zcash BLS12-381 notes): the field
// prime and the generator's coordinates. The curve is y^2 = x^3 + 4.
constexpr const char* kFieldPrimeHex =
    "1a0111ea397fe69a4b1ba7b6434bacd764774b84f38512bf6730d2a0f6b0f6241eabfffeb153ffffb9feffffffffaaab";
constexpr const char* kGeneratorXHex =
    "17f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00adb22c6bb";
constexpr const char* kGeneratorYHex =
    "08b3f481e3aaa0f1a09e30ed741d8ae4fcf5e095d5d00af600db18cb2c04b3edd03cc744a2888ae40caa232946c5e7e1";

Bignum NewBignum() {
  Bignum n(BN_new(), BN_free);
  Require(n != nullptr, "BN_new");
  return n;
}

Bignum FromHex(const char* hex) {
  BIGNUM* n = nullptr;
  Require(BN_hex2bn(&n, hex) != 0, "BN_hex2bn");
  return {n, BN_free};
}

Bignum Copy(const BIGNUM* from) {
  Bignum n(BN_dup(from), BN_free);
  Require(n != nullptr, "BN_dup");
  return n;
}

// A point in affine coordinates, or the point at infinity.
struct Point {
  Bignum x{nullptr, BN_free};
  Bignum y{nullptr, BN_free};
  bool infinity = true;
};

// The arithmetic of G1's points, each operation as the textbook writes it.
class Curve {
 public:
  Curve() : p_(FromHex(kFieldPrimeHex)), ctx_(BN_CTX_new(), BN_CTX_free) { Require(ctx_ != nullptr, "BN_CTX_new"); }

  [[nodiscard]] Point Generator() const {
    Point g;
    g.x = FromHex(kGeneratorXHex);
    g.y = FromHex(kGeneratorYHex);
    g.infinity = false;
    return g;
  }

  // 2P: lambda = 3x^2 / 2y, x' = lambda^2 - 2x, y' = lambda (x - x') - y.
  [[nodiscard]] Point Double(const Point& a) const {
    if (a.infinity || BN_is_zero(a.y.get())) return {};
    const Bignum x2 = Mul(a.x.get(), a.x.get());
    const Bignum numerator = Add(Add(x2.get(), x2.get()).get(), x2.get());
    const Bignum lambda = Mul(numerator.get(), Inverse(Add(a.y.get(), a.y.get()).get()).get());
    return Finish(lambda.get(), a, a.x.get());
  }

  // P + Q: P + P is 2P, P + (-P) is the point at infinity; otherwise
  // lambda = (y2 - y1) / (x2 - x1), x' = lambda^2 - x1 - x2,
  // y' = lambda (x1 - x') - y1.
  [[nodiscard]] Point Add(const Point& a, const Point& b) const {
    if (a.infinity) return CopyOf(b);
    if (b.infinity) return CopyOf(a);
    if (BN_cmp(a.x.get(), b.x.get()) == 0) {
      if (BN_cmp(a.y.get(), b.y.get()) == 0) return Double(a);
      return {};
    }
    const Bignum lambda = Mul(Sub(b.y.get(), a.y.get()).get(), Inverse(Sub(b.x.get(), a.x.get()).get()).get());
    return Finish(lambda.get(), a, b.x.get());
  }

  [[nodiscard]] Bytes Compress(const Point& a) const {
    Bytes out(kCompressedG1Size, 0);
    if (a.infinity) {
      out[0] = 0xc0;
      return out;
    }
    Require(BN_bn2binpad(a.x.get(), out.data(), static_cast<int>(out.size())) == static_cast<int>(out.size()),
            "BN_bn2binpad");
    out[0] |= 0x80;
    const Bignum minusY = Sub(p_.get(), a.y.get());
    if (BN_cmp(a.y.get(), minusY.get()) > 0) out[0] |= 0x20;
    return out;
  }

 private:
  [[nodiscard]] static Point CopyOf(const Point& a) {
    if (a.infinity) return {};
    Point c;
    c.x = Copy(a.x.get());
    c.y = Copy(a.y.get());
    c.infinity = false;
    return c;
  }

  // The point of slope lambda through a whose other x is `otherX`.
  [[nodiscard]] Point Finish(const BIGNUM* lambda, const Point& a, const BIGNUM* otherX) const {
    Point r;
    r.x = Sub(Sub(Mul(lambda, lambda).get(), a.x.get()).get(), otherX);
    r.y = Sub(Mul(lambda, Sub(a.x.get(), r.x.get()).get()).get(), a.y.get());
    r.infinity = false;
    return r;
  }

  [[nodiscard]] Bignum Add(const BIGNUM* a, const BIGNUM* b) const {
    Bignum r = NewBignum();
    Require(BN_mod_add(r.get(), a, b, p_.get(), ctx_.get()) == 1, "BN_mod_add");
    return r;
  }
  [[nodiscard]] Bignum Sub(const BIGNUM* a, const BIGNUM* b) const {
    Bignum r = NewBignum();
    Require(BN_mod_sub(r.get(), a, b, p_.get(), ctx_.get()) == 1, "BN_mod_sub");
    return r;
  }
  [[nodiscard]] Bignum Mul(const BIGNUM* a, const BIGNUM* b) const {
    Bignum r = NewBignum();
    Require(BN_mod_mul(r.get(), a, b, p_.get(), ctx_.get()) == 1, "BN_mod_mul");
    return r;
  }
  [[nodiscard]] Bignum Inverse(const BIGNUM* a) const {
    Bignum r = NewBignum();
    Require(BN_mod_inverse(r.get(), a, p_.get(), ctx_.get()) != nullptr, "BN_mod_inverse");
    return r;
  }

  Bignum p_;
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx_;
};

Bytes Be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24U), static_cast<std::uint8_t>(v >> 16U),
          static_cast<std::uint8_t>(v >> 8U), static_cast<std::uint8_t>(v)};
}

std::string Bits(ByteView bytes, std::size_t count) {
  std::string bits;
  for (const std::uint8_t b : bytes) {
    for (int i = 7; i >= 0; --i) bits.push_back(((b >> i) & 1U) != 0 ? '1' : '0');
  }
  return bits.substr(0, count);
}

}  // namespace

std::string Hex(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4U]);
    out.push_back(kDigits[b & 0xFU]);
  }
  return out;
}

Bytes Sha256(ByteView data) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  Require(EVP_Digest(Data(data), data.size(), out.data(), &size, EVP_sha256(), nullptr) == 1, "EVP_Digest");
  out.resize(size);
  return out;
}

Bytes HmacSha256(ByteView key, ByteView data) {
  Bytes out(EVP_MAX_MD_SIZE);
  std::size_t size = 0;
  Require(EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, Data(key), key.size(),
                    static_cast<const unsigned char*>(Data(data)), data.size(),
                    out.data(), out.size(), &size) != nullptr,
          "EVP_Q_mac");
  out.resize(size);
  return out;
}

Bytes HkdfExtract(ByteView salt, ByteView ikm) { return Hkdf(EVP_KDF_HKDF_MODE_EXTRACT_ONLY, ikm, salt, {}, 32); }

std::optional<Bytes> HkdfExpand(ByteView prk, ByteView info, std::size_t length) {
  if (length > kMaxExpand) return std::nullopt;
  if (length == 0) return Bytes{};
  return Hkdf(EVP_KDF_HKDF_MODE_EXPAND_ONLY, prk, {}, info, length);
}

Bytes ModR(ByteView value) {
  const Bignum v(BN_bin2bn(value.data(), static_cast<int>(value.size()), nullptr), BN_free);
  const Bignum reduced(BN_new(), BN_free);
  const std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
  Require(v && reduced && ctx, "BN_new");
  Require(BN_mod(reduced.get(), v.get(), GroupOrder().get(), ctx.get()) == 1, "BN_mod");
  Bytes out(32);
  Require(BN_bn2binpad(reduced.get(), out.data(), static_cast<int>(out.size())) == 32, "BN_bn2binpad");
  return out;
}

Bytes HkdfModR(ByteView ikm) {
  const Bytes prk = HkdfExtract(View(kKeygenSalt), ikm);
  return ModR(*HkdfExpand(prk, {}, kHkdfModRLength));
}

std::vector<Bytes> IkmToLamportSk(ByteView ikm, ByteView salt) {
  const Bytes okm = *HkdfExpand(HkdfExtract(salt, ikm), {}, kLamportChunks * kChunkSize);
  std::vector<Bytes> chunks;
  for (std::size_t i = 0; i < kLamportChunks; ++i) {
    chunks.emplace_back(okm.begin() + static_cast<std::ptrdiff_t>(i * kChunkSize),
                        okm.begin() + static_cast<std::ptrdiff_t>((i + 1) * kChunkSize));
  }
  return chunks;
}

Bytes ParentSkToLamportPk(ByteView parentSk, std::uint32_t index) {
  const Bytes salt = Be32(index);
  const Bytes ikm(parentSk.begin(), parentSk.end());
  Bytes notIkm = ikm;
  for (std::uint8_t& b : notIkm) b = static_cast<std::uint8_t>(~b);
  Bytes lamportPk;
  for (const Bytes& key : {ikm, notIkm}) {
    for (const Bytes& chunk : IkmToLamportSk(key, salt)) {
      const Bytes digest = Sha256(chunk);
      lamportPk.insert(lamportPk.end(), digest.begin(), digest.end());
    }
  }
  return Sha256(lamportPk);
}

Bytes DeriveChildSk(ByteView parentSk, std::uint32_t index) { return HkdfModR(ParentSkToLamportPk(parentSk, index)); }

std::optional<Bytes> DeriveMasterSk(ByteView seed) {
  if (seed.size() < 16) return std::nullopt;
  return HkdfModR(seed);
}

std::optional<Bytes> DeriveAlongPath(ByteView seed, std::span<const std::uint32_t> indices) {
  auto sk = DeriveMasterSk(seed);
  if (!sk) return std::nullopt;
  for (const std::uint32_t index : indices) sk = DeriveChildSk(*sk, index);
  return sk;
}

std::optional<Bytes> AccountKey(ByteView seed, std::uint32_t index) {
  const std::uint32_t path[] = {12381, 3600, 0, 0, index};
  return DeriveAlongPath(seed, path);
}

Bytes G1Multiply(ByteView scalar) {
  const Curve curve;
  const Point g = curve.Generator();
  Point sum;
  for (const std::uint8_t byte : scalar) {
    for (int bit = 7; bit >= 0; --bit) {
      sum = curve.Double(sum);
      if (((byte >> bit) & 1U) != 0) sum = curve.Add(sum, g);
    }
  }
  return curve.Compress(sum);
}

const std::vector<std::string>& EnglishWords() {
  static const std::vector<std::string> words = [] {
    std::ifstream in(ORSOLAN_WORDLIST_PATH);
    std::vector<std::string> list;
    for (std::string w; std::getline(in, w);) list.push_back(w);
    if (list.size() != 2048) throw std::runtime_error("reference: cannot read the word list " ORSOLAN_WORDLIST_PATH);
    return list;
  }();
  return words;
}

std::optional<std::string> Mnemonic(ByteView entropy) {
  const std::size_t ent = entropy.size() * 8;
  if (ent < 128 || ent > 256 || ent % 32 != 0) return std::nullopt;
  const std::string bits = Bits(entropy, ent) + Bits(Sha256(entropy), ent / 32);
  std::string mnemonic;
  for (std::size_t at = 0; at < bits.size(); at += 11) {
    if (at != 0) mnemonic += ' ';
    mnemonic += EnglishWords()[std::stoul(bits.substr(at, 11), nullptr, 2)];
  }
  return mnemonic;
}

std::optional<Bytes> EntropyOfMnemonic(std::string_view mnemonic) {
  std::string bits;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = mnemonic.find(' ', start);
    const std::string_view word = mnemonic.substr(start, space == std::string_view::npos ? space : space - start);
    std::size_t index = 0;
    while (index < EnglishWords().size() && EnglishWords()[index] != word) ++index;
    if (index == EnglishWords().size()) return std::nullopt;
    for (int i = 10; i >= 0; --i) bits.push_back(((index >> i) & 1U) != 0 ? '1' : '0');
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  // ENT + ENT/32 bits in all.
  const std::size_t ent = bits.size() * 32 / 33;
  if (ent < 128 || ent > 256 || ent % 32 != 0 || ent + ent / 32 != bits.size()) return std::nullopt;
  Bytes entropy(ent / 8);
  for (std::size_t i = 0; i < entropy.size(); ++i) {
    entropy[i] = static_cast<std::uint8_t>(std::stoul(bits.substr(i * 8, 8), nullptr, 2));
  }
  if (Mnemonic(entropy) != std::string(mnemonic)) return std::nullopt;
  return entropy;
}

// ---- Key derivation, 17 September 2020 form ---------------------------------

namespace {

bool AllZero(ByteView bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

Bytes HmacSha512(ByteView key, ByteView data) {
  Bytes out(EVP_MAX_MD_SIZE);
  std::size_t size = 0;
  Require(
      EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA512", nullptr, Data(key), key.size(),
                static_cast<const unsigned char*>(Data(data)), data.size(), out.data(), out.size(), &size) != nullptr,
      "EVP_Q_mac");
  out.resize(size);
  return out;
}

}  // namespace

Bytes HkdfModRSep2020(ByteView ikm) {
  Bytes salt(kKeygenSalt.begin(), kKeygenSalt.end());
  Bytes input(ikm.begin(), ikm.end());
  input.push_back(0);
  const Bytes info = {0, static_cast<std::uint8_t>(kHkdfModRLength)};
  while (true) {
    salt = Sha256(salt);
    const Bytes sk = ModR(*HkdfExpand(HkdfExtract(salt, input), info, kHkdfModRLength));
    if (!AllZero(sk)) return sk;
  }
}

Bytes DeriveChildSkSep2020(ByteView parentSk, std::uint32_t index) {
  return HkdfModRSep2020(ParentSkToLamportPk(parentSk, index));
}

std::optional<Bytes> DeriveMasterSkSep2020(ByteView seed) {
  if (seed.size() < 32) return std::nullopt;
  return HkdfModRSep2020(seed);
}

std::optional<Bytes> DeriveAlongPathSep2020(ByteView seed, std::span<const std::uint32_t> indices) {
  auto sk = DeriveMasterSkSep2020(seed);
  if (!sk) return std::nullopt;
  for (const std::uint32_t index : indices) sk = DeriveChildSkSep2020(*sk, index);
  return sk;
}

std::optional<Bytes> SigningKeySep2020(ByteView seed, std::uint32_t index) {
  const std::uint32_t path[] = {12381, 3600, index, 0, 0};
  return DeriveAlongPathSep2020(seed, path);
}

Bytes Bip39Seed(std::string_view mnemonic, std::string_view passphrase) {
  constexpr std::uint32_t kRounds = 2048;
  const std::string salt = "mnemonic" + std::string(passphrase);
  // One block of PBKDF2: 64 bytes, the size of SHA-512's output.
  Bytes block(salt.begin(), salt.end());
  block.insert(block.end(), {0, 0, 0, 1});
  Bytes u = HmacSha512(View(mnemonic), block);
  Bytes t = u;
  for (std::uint32_t round = 1; round < kRounds; ++round) {
    u = HmacSha512(View(mnemonic), u);
    for (std::size_t i = 0; i < t.size(); ++i) t[i] ^= u[i];
  }
  return t;
}

}  // namespace orsolan::tests::reference
