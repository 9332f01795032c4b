#include "lib/eip2333/mod_r.hpp"

#include <array>

#include "lib/bls/bls.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::lib::eip2333 {
namespace {

// Numbers as little-endian 32-bit limbs, so every product fits in 64 bits
// without compiler extensions.
constexpr std::size_t kLimbs = 8;
using Limbs = std::array<std::uint32_t, kLimbs>;

constexpr Limbs FromBigEndian(const std::array<std::uint8_t, kSecretKeySize>& bytes) {
  Limbs out{};
  for (std::size_t i = 0; i < kSecretKeySize; ++i) {
    const std::size_t fromEnd = kSecretKeySize - 1 - i;
    out[fromEnd / 4] |= std::uint32_t{bytes[i]} << (8 * (fromEnd % 4));
  }
  return out;
}

// The order r of the BLS12-381 groups.
constexpr Limbs kR = FromBigEndian(bls::kGroupOrder);

// -r^-1 mod 2^32, by Newton's iteration (each step doubles the correct bits).
constexpr std::uint32_t NegatedInverse(std::uint32_t r0) {
  std::uint32_t inverse = 1;
  for (int i = 0; i < 5; ++i) inverse *= 2U - r0 * inverse;
  return 0U - inverse;
}
constexpr std::uint32_t kNPrime = NegatedInverse(kR[0]);
static_assert(kR[0] * kNPrime == 0xFFFFFFFFU, "-r^-1 mod 2^32");

// 2^512 mod r (R^2 for Montgomery's R = 2^256), by doubling 1 512 times;
// every value stays below r < 2^255, so doubling never leaves 256 bits.
constexpr Limbs RSquared() {
  Limbs v{1};
  for (int bit = 0; bit < 512; ++bit) {
    std::uint32_t carry = 0;
    for (std::uint32_t& limb : v) {
      const std::uint32_t next = limb >> 31U;
      limb = (limb << 1U) | carry;
      carry = next;
    }
    bool below = false;
    for (std::size_t i = kLimbs; i-- > 0;) {
      if (v[i] != kR[i]) {
        below = v[i] < kR[i];
        break;
      }
    }
    if (!below) {
      std::uint64_t borrow = 0;
      for (std::size_t i = 0; i < kLimbs; ++i) {
        const std::uint64_t d = std::uint64_t{v[i]} - kR[i] - borrow;
        v[i] = static_cast<std::uint32_t>(d);
        borrow = d >> 63U;
      }
    }
  }
  return v;
}
constexpr Limbs kRSquared = RSquared();

// Room for a product of two numbers below 2^256, plus the carries of a
// Montgomery reduction.
constexpr std::size_t kWide = 2 * kLimbs + 1;
using Wide = std::array<std::uint32_t, kWide>;

// value - r when value (9 limbs, below 2r) is not below r, else value;
// chosen by mask, without a branch on the value.
void SubtractROnce(const std::uint32_t* value, Limbs& out) noexcept {
  Limbs difference;
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < kLimbs; ++i) {
    const std::uint64_t d = std::uint64_t{value[i]} - kR[i] - borrow;
    difference[i] = static_cast<std::uint32_t>(d);
    borrow = d >> 63U;
  }
  const std::uint64_t top = std::uint64_t{value[kLimbs]} - borrow;
  const std::uint32_t keepValue = 0U - static_cast<std::uint32_t>(top >> 63U);  // all ones when value < r
  for (std::size_t i = 0; i < kLimbs; ++i) out[i] = (value[i] & keepValue) | (difference[i] & ~keepValue);
  secret::Wipe(difference.data(), sizeof difference);
}

// Montgomery reduction: t * 2^-256 mod r for t < r * 2^256. Overwrites t.
void Reduce(Wide& t, Limbs& out) noexcept {
  for (std::size_t i = 0; i < kLimbs; ++i) {
    const std::uint32_t m = t[i] * kNPrime;
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < kLimbs; ++j) {
      const std::uint64_t s = std::uint64_t{t[i + j]} + std::uint64_t{m} * kR[j] + carry;
      t[i + j] = static_cast<std::uint32_t>(s);
      carry = s >> 32U;
    }
    for (std::size_t k = i + kLimbs; k < kWide; ++k) {
      const std::uint64_t s = std::uint64_t{t[k]} + carry;
      t[k] = static_cast<std::uint32_t>(s);
      carry = s >> 32U;
    }
  }
  SubtractROnce(t.data() + kLimbs, out);
}

}  // namespace

SecretKey ReduceModR(std::span<const std::uint8_t, kModRInputSize> value) noexcept {
  struct Scratch {
    Wide wide{};
    Limbs limbs{};
  } s;

  // value < 2^384 < r * 2^256, so one reduction gives value * 2^-256 mod r;
  // multiplying that by 2^512 mod r and reducing again gives value mod r.
  for (std::size_t i = 0; i < kModRInputSize; ++i) {
    const std::size_t fromEnd = kModRInputSize - 1 - i;
    s.wide[fromEnd / 4] |= std::uint32_t{value[i]} << (8 * (fromEnd % 4));
  }
  Reduce(s.wide, s.limbs);

  s.wide = {};
  for (std::size_t i = 0; i < kLimbs; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < kLimbs; ++j) {
      const std::uint64_t p = std::uint64_t{s.wide[i + j]} + std::uint64_t{s.limbs[i]} * kRSquared[j] + carry;
      s.wide[i + j] = static_cast<std::uint32_t>(p);
      carry = p >> 32U;
    }
    s.wide[i + kLimbs] = static_cast<std::uint32_t>(carry);
  }
  Reduce(s.wide, s.limbs);

  SecretKey key;
  for (std::size_t i = 0; i < kSecretKeySize; ++i) {
    key[kSecretKeySize - 1 - i] = static_cast<std::uint8_t>(s.limbs[i / 4] >> (8 * (i % 4)));
  }
  secret::Wipe(&s, sizeof s);
  return key;
}

}  // namespace orsolan::lib::eip2333
