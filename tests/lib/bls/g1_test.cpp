// G1's numbers (g1.hpp, and the order kGroupOrder) against what they must
// be: p, r and h recomputed from BLS12-381's curve parameter
// x = -0xd201000000010000, the generator on y^2 = x^3 + 4 with order r
// (in plain BIGNUM arithmetic), the same generator as the test reference's
// own copy of it, and OpenSSL's own check of a group built from them.
#include "lib/bls/g1.hpp"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "lib/bls/bls.hpp"
#include "tests/support/reference.hpp"

namespace orsolan::lib::bls::g1 {
namespace {

using Bignum = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

Bignum Of(std::span<const std::uint8_t> bytes) {
  return {BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr), BN_free};
}

Bignum New() { return {BN_new(), BN_free}; }

// The text of a number, for messages.
std::string Hex(const BIGNUM* n) {
  char* text = BN_bn2hex(n);
  std::string copy = text != nullptr ? text : "?";
  OPENSSL_free(text);
  return copy;
}

class G1Parameters : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ctx_ && p_ && b_ && gx_ && gy_ && r_ && h_); }

  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx_{BN_CTX_new(), BN_CTX_free};
  Bignum p_ = Of(kFieldPrime);
  Bignum b_ = Of(kCurveB);
  Bignum gx_ = Of(kGeneratorX);
  Bignum gy_ = Of(kGeneratorY);
  Bignum r_ = Of(kGroupOrder);
  Bignum h_ = Of(kCofactor);
};

TEST_F(G1Parameters, PrimeOrderAndCofactorFollowFromTheCurveParameter) {
  BIGNUM* x = nullptr;
  ASSERT_NE(BN_hex2bn(&x, "-d201000000010000"), 0);
  const Bignum owned(x, BN_free);
  const Bignum one = New();
  const Bignum three = New();
  ASSERT_EQ(BN_set_word(one.get(), 1), 1);
  ASSERT_EQ(BN_set_word(three.get(), 3), 1);

  // r = x^4 - x^2 + 1
  const Bignum x2 = New();
  const Bignum x4 = New();
  const Bignum r = New();
  ASSERT_EQ(BN_sqr(x2.get(), x, ctx_.get()), 1);
  ASSERT_EQ(BN_sqr(x4.get(), x2.get(), ctx_.get()), 1);
  ASSERT_EQ(BN_sub(r.get(), x4.get(), x2.get()), 1);
  ASSERT_EQ(BN_add(r.get(), r.get(), one.get()), 1);

  // h = (x - 1)^2 / 3 and p = (x - 1)^2 r / 3 + x, both divisions exact.
  const Bignum xMinusOne = New();
  const Bignum square = New();
  const Bignum h = New();
  const Bignum p = New();
  const Bignum rest = New();
  ASSERT_EQ(BN_sub(xMinusOne.get(), x, one.get()), 1);
  ASSERT_EQ(BN_sqr(square.get(), xMinusOne.get(), ctx_.get()), 1);
  ASSERT_EQ(BN_div(h.get(), rest.get(), square.get(), three.get(), ctx_.get()), 1);
  EXPECT_TRUE(BN_is_zero(rest.get()));
  ASSERT_EQ(BN_mul(p.get(), square.get(), r.get(), ctx_.get()), 1);
  ASSERT_EQ(BN_div(p.get(), rest.get(), p.get(), three.get(), ctx_.get()), 1);
  EXPECT_TRUE(BN_is_zero(rest.get()));
  ASSERT_EQ(BN_add(p.get(), p.get(), x), 1);

  const struct {
    const char* name;
    const BIGNUM* computed;
    const BIGNUM* constant;
    int bits;
  } cases[] = {
      {"p (kFieldPrime)", p.get(), p_.get(), 381},
      {"r (kGroupOrder)", r.get(), r_.get(), 255},
      {"h (kCofactor)", h.get(), h_.get(), 126},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BN_cmp(c.computed, c.constant), 0) << c.name << ": " << Hex(c.constant) << ", not " << Hex(c.computed);
    EXPECT_EQ(BN_num_bits(c.constant), c.bits) << c.name;
  }
  EXPECT_EQ(BN_check_prime(p_.get(), ctx_.get(), nullptr), 1) << "p";
  EXPECT_EQ(BN_check_prime(r_.get(), ctx_.get(), nullptr), 1) << "r";
  EXPECT_TRUE(BN_is_word(b_.get(), 4)) << Hex(b_.get());
}

TEST_F(G1Parameters, GeneratorIsOnTheCurve) {
  // y^2 and x^3 + 4 mod p.
  const Bignum left = New();
  const Bignum right = New();
  ASSERT_EQ(BN_mod_sqr(left.get(), gy_.get(), p_.get(), ctx_.get()), 1);
  ASSERT_EQ(BN_mod_sqr(right.get(), gx_.get(), p_.get(), ctx_.get()), 1);
  ASSERT_EQ(BN_mod_mul(right.get(), right.get(), gx_.get(), p_.get(), ctx_.get()), 1);
  ASSERT_EQ(BN_mod_add(right.get(), right.get(), b_.get(), p_.get(), ctx_.get()), 1);
  EXPECT_EQ(BN_cmp(left.get(), right.get()), 0);
  EXPECT_LT(BN_cmp(gx_.get(), p_.get()), 0);
  EXPECT_LT(BN_cmp(gy_.get(), p_.get()), 0);
}

// The generator compressed by hand (x with 0x80, y the smaller root, as the
// reference's 1 * G also says) is the reference's, which is written from
// the curve's documents apart from g1.hpp.
TEST_F(G1Parameters, GeneratorIsTheReferencesGenerator) {
  std::vector<std::uint8_t> compressed(kGeneratorX.begin(), kGeneratorX.end());
  compressed[0] |= 0x80;
  const Bignum otherY = New();
  ASSERT_EQ(BN_sub(otherY.get(), p_.get(), gy_.get()), 1);
  ASSERT_LT(BN_cmp(gy_.get(), otherY.get()), 0) << "the generator's y is the smaller root";
  EXPECT_EQ(tests::reference::G1Multiply(std::vector<std::uint8_t>{1}), compressed);
}

// On a group built from the constants without its order: r * G is the point
// at infinity and (r - 1) * G is -G. Then, with order and cofactor set as
// lib/bls sets them, OpenSSL's own check of the whole group passes.
TEST_F(G1Parameters, GeneratorHasOrderRAndTheGroupPassesOpenSslsCheck) {
  const Bignum zero = New();
  BN_zero(zero.get());
  const std::unique_ptr<EC_GROUP, decltype(&EC_GROUP_free)> group(
      EC_GROUP_new_curve_GFp(p_.get(), zero.get(), b_.get(), ctx_.get()), EC_GROUP_free);
  ASSERT_TRUE(group);
  using Point = std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)>;
  const Point g(EC_POINT_new(group.get()), EC_POINT_free);
  const Point product(EC_POINT_new(group.get()), EC_POINT_free);
  ASSERT_TRUE(g && product);
  ASSERT_EQ(EC_POINT_set_affine_coordinates(group.get(), g.get(), gx_.get(), gy_.get(), ctx_.get()), 1);
  EXPECT_EQ(EC_POINT_is_on_curve(group.get(), g.get(), ctx_.get()), 1);
  EXPECT_EQ(EC_POINT_is_at_infinity(group.get(), g.get()), 0);

  ASSERT_EQ(EC_POINT_mul(group.get(), product.get(), nullptr, g.get(), r_.get(), ctx_.get()), 1);
  EXPECT_EQ(EC_POINT_is_at_infinity(group.get(), product.get()), 1) << "r * G";
  const Bignum rMinusOne(BN_dup(r_.get()), BN_free);
  ASSERT_EQ(BN_sub_word(rMinusOne.get(), 1), 1);
  ASSERT_EQ(EC_POINT_mul(group.get(), product.get(), nullptr, g.get(), rMinusOne.get(), ctx_.get()), 1);
  ASSERT_EQ(EC_POINT_invert(group.get(), product.get(), ctx_.get()), 1);
  EXPECT_EQ(EC_POINT_cmp(group.get(), product.get(), g.get(), ctx_.get()), 0) << "(r - 1) * G is -G";

  ASSERT_EQ(EC_GROUP_set_generator(group.get(), g.get(), r_.get(), h_.get()), 1);
  EXPECT_EQ(EC_GROUP_check(group.get(), ctx_.get()), 1);
}

}  // namespace
}  // namespace orsolan::lib::bls::g1
