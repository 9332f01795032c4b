#include "lib/bls/bls.hpp"

#include <openssl/bn.h>
#include <openssl/ec.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "lib/bls/g1.hpp"

// The build constant this layer was compiled with. A caller built against
// other headers passes another value to blsInit and is refused; the tests build
// a copy of the layer with a different value to watch that refusal.
#ifndef ORSOLAN_BLS_BUILD_VALUE
#define ORSOLAN_BLS_BUILD_VALUE 246
#endif

namespace orsolan::lib::bls {
namespace {

constexpr int kBuildValue = ORSOLAN_BLS_BUILD_VALUE;
constexpr int kNoMode = -1;

// Process-wide configuration. blsInit only ever moves the curve from unset to
// BLS12-381, so readers need no lock.
std::atomic<bool> curveIsSet{false};
std::atomic<int> ethMode{kNoMode};
std::atomic<int> initCalls{0};

// True when the big-endian value in bytes is below r. The loop runs over every
// byte whatever their values: it subtracts r and keeps only the final borrow.
bool IsBelowGroupOrder(std::span<const std::uint8_t, kSecretKeySize> bytes) noexcept {
  unsigned borrow = 0;
  for (std::size_t i = kSecretKeySize; i-- > 0;) {
    const unsigned diff = unsigned{bytes[i]} - unsigned{kGroupOrder[i]} - borrow;
    borrow = (diff >> 8U) & 1U;
  }
  return borrow == 1U;
}

// ---- G1 ----------------------------------------------------------------------

struct BnFree {
  void operator()(BIGNUM* bn) const noexcept { BN_free(bn); }
};
struct BnClearFree {
  void operator()(BIGNUM* bn) const noexcept { BN_clear_free(bn); }
};
struct BnCtxFree {
  void operator()(BN_CTX* ctx) const noexcept { BN_CTX_free(ctx); }
};
struct PointClearFree {
  void operator()(EC_POINT* point) const noexcept { EC_POINT_clear_free(point); }
};
struct GroupFree {
  void operator()(EC_GROUP* group) const noexcept { EC_GROUP_free(group); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using SecretBn = std::unique_ptr<BIGNUM, BnClearFree>;
using BnCtx = std::unique_ptr<BN_CTX, BnCtxFree>;
using Point = std::unique_ptr<EC_POINT, PointClearFree>;
using Group = std::unique_ptr<EC_GROUP, GroupFree>;

template <std::size_t N>
Bn BnOf(const std::array<std::uint8_t, N>& bytes) {
  return Bn(BN_bin2bn(bytes.data(), static_cast<int>(N), nullptr));
}

// The group and the field prime, built by the first successful blsInit and
// never changed after (so readers need no lock), kept for the process's life.
struct G1 {
  Group group;
  Bn fieldPrime;
};
std::once_flag g1Once;
const G1* theG1 = nullptr;

// G1 from the standard parameters. The order and cofactor are set, which is
// what makes EC_POINT_mul take OpenSSL's Montgomery ladder
// (ossl_ec_scalar_mul_ladder: one step per bit of the group's cardinality
// r * h whatever the scalar, with conditional swaps and blinded projective
// coordinates) instead of its variable-time wNAF.
const G1* BuildG1() noexcept {
  const BnCtx ctx(BN_CTX_new());
  const Bn p = BnOf(g1::kFieldPrime);
  const Bn a(BN_new());
  const Bn b = BnOf(g1::kCurveB);
  const Bn x = BnOf(g1::kGeneratorX);
  const Bn y = BnOf(g1::kGeneratorY);
  const Bn r = BnOf(kGroupOrder);
  const Bn h = BnOf(g1::kCofactor);
  if (!ctx || !p || !a || !b || !x || !y || !r || !h) return nullptr;
  BN_zero(a.get());
  Group group(EC_GROUP_new_curve_GFp(p.get(), a.get(), b.get(), ctx.get()));
  if (!group) return nullptr;
  const Point generator(EC_POINT_new(group.get()));
  if (!generator || EC_POINT_set_affine_coordinates(group.get(), generator.get(), x.get(), y.get(), ctx.get()) != 1 ||
      EC_GROUP_set_generator(group.get(), generator.get(), r.get(), h.get()) != 1) {
    return nullptr;
  }
  Bn fieldPrime(BN_dup(p.get()));
  if (!fieldPrime) return nullptr;
  return new (std::nothrow) G1{std::move(group), std::move(fieldPrime)};  // NOLINT(cppcoreguidelines-owning-memory)
}

bool IsZero(std::span<const std::uint8_t, kSecretKeySize> bytes) noexcept {
  unsigned any = 0;
  for (const std::uint8_t byte : bytes) any |= byte;
  return any == 0;
}

}  // namespace

int blsInit(int curve, int compiledTimeVar) noexcept {
  initCalls.fetch_add(1, std::memory_order_relaxed);
  if (compiledTimeVar != kBuildValue) return -1;
  if (curve != kCurveBls12_381) return -1;
  std::call_once(g1Once, [] { theG1 = BuildG1(); });
  if (theG1 == nullptr) return -1;
  curveIsSet.store(true, std::memory_order_release);
  return 0;
}

int blsSetETHmode(int mode) noexcept {
  if (!IsInitialised()) return -1;
  if (mode < kEthModeOld || mode > kEthModeDraft07) return -1;
  ethMode.store(mode, std::memory_order_release);
  return 0;
}

std::size_t blsSecretKeyDeserialize(SecretKey& sk, std::span<const std::uint8_t> buf) noexcept {
  if (!IsInitialised() || buf.size() != kSecretKeySize) return 0;
  const auto bytes = buf.first<kSecretKeySize>();
  if (!IsBelowGroupOrder(bytes)) return 0;
  std::copy(bytes.begin(), bytes.end(), sk.value_.data());
  return kSecretKeySize;
}

std::size_t blsSecretKeySerialize(std::span<std::uint8_t> buf, const SecretKey& sk) noexcept {
  if (!IsInitialised() || buf.size() < kSecretKeySize) return 0;
  std::copy(sk.value_.span().begin(), sk.value_.span().end(), buf.begin());
  return kSecretKeySize;
}

PublicKey::PublicKey() noexcept { Clear(); }

PublicKey::PublicKey(PublicKey&& other) noexcept : compressed_(other.compressed_) { other.Clear(); }

PublicKey& PublicKey::operator=(PublicKey&& other) noexcept {
  if (this != &other) {
    compressed_ = other.compressed_;
    other.Clear();
  }
  return *this;
}

PublicKey::~PublicKey() { secret::Wipe(compressed_.data(), compressed_.size()); }

void PublicKey::Clear() noexcept {
  compressed_.fill(0);
  compressed_[0] = 0xC0;  // compressed, the point at infinity
}

int blsGetPublicKey(PublicKey& pk, const SecretKey& sk) noexcept {
  if (!IsInitialised() || IsZero(sk.value_.span())) return -1;
  const EC_GROUP* group = theG1->group.get();
  const BnCtx ctx(BN_CTX_new());
  const SecretBn scalar(BN_new());
  const Point point(EC_POINT_new(group));
  const Bn x(BN_new());
  const Bn y(BN_new());
  const Bn otherY(BN_new());
  if (!ctx || !scalar || !point || !x || !y || !otherY) return -1;
  BN_set_flags(scalar.get(), BN_FLG_CONSTTIME);
  if (BN_bin2bn(sk.value_.data(), static_cast<int>(kSecretKeySize), scalar.get()) == nullptr) return -1;
  // A scalar times the generator and no other point: the ladder's case.
  if (EC_POINT_mul(group, point.get(), scalar.get(), nullptr, nullptr, ctx.get()) != 1) return -1;
  // 0 < sk < r, so the point is never the point at infinity.
  if (EC_POINT_get_affine_coordinates(group, point.get(), x.get(), y.get(), ctx.get()) != 1) return -1;
  if (BN_sub(otherY.get(), theG1->fieldPrime.get(), y.get()) != 1) return -1;

  std::array<std::uint8_t, kPublicKeySize> compressed{};
  if (BN_bn2binpad(x.get(), compressed.data(), static_cast<int>(compressed.size())) !=
      static_cast<int>(compressed.size())) {
    return -1;
  }
  compressed[0] |= 0x80U;
  if (BN_cmp(y.get(), otherY.get()) > 0) compressed[0] |= 0x20U;
  pk.compressed_ = compressed;
  return 0;
}

std::size_t blsPublicKeySerialize(std::span<std::uint8_t> buf, const PublicKey& pk) noexcept {
  if (!IsInitialised() || buf.size() < kPublicKeySize) return 0;
  std::copy(pk.compressed_.begin(), pk.compressed_.end(), buf.begin());
  return kPublicKeySize;
}

bool IsInitialised() noexcept { return curveIsSet.load(std::memory_order_acquire); }

int EthMode() noexcept { return ethMode.load(std::memory_order_acquire); }

int InitCallCount() noexcept { return initCalls.load(std::memory_order_relaxed); }

error::Status Init(int curve) {
  if (curve != kCurveBls12_381) return error::Fail("ERR only BLS12-381");
  if (blsInit(curve, kCompiledTimeVar) != 0) return error::Fail("ERR Init curve=" + std::to_string(curve));
  return {};
}

error::Result<SecretKey> SecretKeyFromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kSecretKeySize) return error::Fail("private key must be 32 bytes");
  SecretKey sk;
  if (blsSecretKeyDeserialize(sk, bytes) != kSecretKeySize) {
    const error::Error cause(IsInitialised() ? "value is not below the group order"
                                             : "the BLS library is not initialised");
    return error::Fail(error::Wrap("invalid private key", cause));
  }
  return sk;
}

error::Result<secret::Array<kSecretKeySize>> SecretKeyToBytes(const SecretKey& sk) {
  secret::Array<kSecretKeySize> bytes;
  if (blsSecretKeySerialize(bytes.span(), sk) != kSecretKeySize) {
    return error::Fail("failed to serialise private key: the BLS library is not initialised");
  }
  return bytes;
}

error::Result<std::array<std::uint8_t, kPublicKeySize>> PublicKeyOf(const SecretKey& sk) {
  constexpr std::string_view kContext = "failed to compute public key";
  if (!IsInitialised()) return error::Fail(error::Wrap(kContext, error::Error("the BLS library is not initialised")));
  PublicKey pk;
  if (blsGetPublicKey(pk, sk) != 0) {
    const bool zero = sk == SecretKey{};
    return error::Fail(
        error::Wrap(kContext, error::Error(zero ? "secret key is zero" : "the curve arithmetic failed")));
  }
  std::array<std::uint8_t, kPublicKeySize> bytes{};
  if (blsPublicKeySerialize(bytes, pk) != kPublicKeySize) {
    return error::Fail(error::Wrap(kContext, error::Error("the BLS library is not initialised")));
  }
  return bytes;
}

}  // namespace orsolan::lib::bls
