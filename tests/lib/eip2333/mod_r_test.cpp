#include "lib/eip2333/mod_r.hpp"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/hex.hpp"

namespace orsolan::lib::eip2333 {
namespace {

using Value = std::array<std::uint8_t, kModRInputSize>;

constexpr std::array<std::uint8_t, 32> kR = {
    0x73, 0xed, 0xa7, 0x53, 0x29, 0x9d, 0x7d, 0x48, 0x33, 0x39, 0xd8, 0x08, 0x09, 0xa1, 0xd8, 0x05,
    0x53, 0xbd, 0xa4, 0x02, 0xff, 0xfe, 0x5b, 0xfe, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01};

// The reference: OpenSSL's general big-number reduction.
std::string BigNumModR(const Value& value) {
  struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
  };
  struct CtxFree {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
  };
  const std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
  const std::unique_ptr<BIGNUM, BnFree> v(BN_bin2bn(value.data(), static_cast<int>(value.size()), nullptr));
  const std::unique_ptr<BIGNUM, BnFree> r(BN_bin2bn(kR.data(), static_cast<int>(kR.size()), nullptr));
  const std::unique_ptr<BIGNUM, BnFree> rest(BN_new());
  std::array<std::uint8_t, 32> out{};
  EXPECT_EQ(BN_mod(rest.get(), v.get(), r.get(), ctx.get()), 1);
  EXPECT_EQ(BN_bn2binpad(rest.get(), out.data(), static_cast<int>(out.size())), 32);
  return tests::HexOf(out);
}

// k * r + add (a small non-negative add), as 48 bytes: values next to the
// multiples of r, where a reduction that is off by one r shows.
Value MultipleOfR(std::uint64_t k, std::uint32_t add) {
  Value out{};
  std::uint64_t carry = add;
  for (std::size_t i = 0; i < 32; ++i) {
    const std::uint64_t p = static_cast<std::uint64_t>(kR[31 - i]) * k + carry;
    out[47 - i] = static_cast<std::uint8_t>(p);
    carry = p >> 8U;
  }
  for (std::size_t i = 32; i < 48 && carry != 0; ++i) {
    out[47 - i] = static_cast<std::uint8_t>(carry);
    carry >>= 8U;
  }
  return out;
}

Value Filled(std::uint8_t byte) {
  Value out;
  out.fill(byte);
  return out;
}

// 2^bit.
Value Power(std::size_t bit) {
  Value out{};
  out[47 - bit / 8] = static_cast<std::uint8_t>(1U << (bit % 8));
  return out;
}

TEST(ReduceModR, EdgeValuesMatchBigNumbers) {
  struct Case {
    std::string name;
    Value value;
  };
  const std::vector<Case> cases = {
      {"zero", Value{}},
      {"one", MultipleOfR(0, 1)},
      {"r - 1", [] {
         Value v = MultipleOfR(1, 0);
         v[47] = 0;  // r ends in 0x01
         return v;
       }()},
      {"r", MultipleOfR(1, 0)},
      {"r + 1", MultipleOfR(1, 1)},
      {"2r", MultipleOfR(2, 0)},
      {"2r + 5", MultipleOfR(2, 5)},
      {"3r", MultipleOfR(3, 0)},
      {"(2^64 - 1) r", MultipleOfR(~std::uint64_t{0}, 0)},
      {"(2^64 - 1) r + 2^32 - 1", MultipleOfR(~std::uint64_t{0}, 0xFFFFFFFFU)},
      {"2^255", Power(255)},
      {"2^256", Power(256)},
      {"2^383", Power(383)},
      {"2^256 - 1", [] {
         Value v{};
         for (std::size_t i = 16; i < 48; ++i) v[i] = 0xff;
         return v;
       }()},
      {"2^384 - 1", Filled(0xff)},
      {"alternating bits", Filled(0xaa)},
      {"every byte 0x80", Filled(0x80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tests::HexOf(ReduceModR(c.value).span()), BigNumModR(c.value));
  }
}

TEST(ReduceModR, ManyValuesMatchBigNumbers) {
  // A fixed pseudo-random sequence (xorshift64*), so a failure repeats.
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  const auto next = [&state] {
    state ^= state >> 12U;
    state ^= state << 25U;
    state ^= state >> 27U;
    return state * 0x2545f4914f6cdd1dULL;
  };
  for (int n = 0; n < 2000; ++n) {
    Value value;
    for (std::size_t i = 0; i < value.size(); i += 8) {
      const std::uint64_t word = next();
      for (std::size_t b = 0; b < 8; ++b) value[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    // Also values of fewer significant bytes, the way a leading zero of
    // HKDF's output would give them.
    const std::size_t zeros = static_cast<std::size_t>(n % 20);
    for (std::size_t i = 0; i < zeros; ++i) value[i] = 0;
    SCOPED_TRACE("value " + tests::HexOf(value));
    ASSERT_EQ(tests::HexOf(ReduceModR(value).span()), BigNumModR(value));
  }
}

}  // namespace
}  // namespace orsolan::lib::eip2333
