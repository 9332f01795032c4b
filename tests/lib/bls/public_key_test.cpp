// The public keys of lib/bls against the known answers and against the test
// reference's plain double-and-add, built once for each SHA-256 kernel
// forced (as every test of a path that hashes is): every published key, the
// scalars where a ladder or the compressed form goes wrong (the smallest,
// those next to r and r/2, single bits, runs of ones), a fixed sample of
// random keys, and the zero key, which has no public key.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lib/bls/bls.hpp"
#include "tests/support/hex.hpp"
#include "tests/support/public_key_vectors.hpp"
#include "tests/support/reference.hpp"

namespace orsolan::lib::bls {
namespace {

using Bytes = std::vector<std::uint8_t>;

class PublicKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(blsInit(kCurveBls12_381, kCompiledTimeVar), 0); }
};

// The key through the int-returning calls and through the wrapper, which
// must agree; the hex of the key, or the text of the failure.
std::string PublicKeyHex(const Bytes& secret) {
  SecretKey sk;
  if (blsSecretKeyDeserialize(sk, secret) != kSecretKeySize) return "secret refused";
  PublicKey pk;
  if (blsGetPublicKey(pk, sk) != 0) return "blsGetPublicKey refused";
  std::array<std::uint8_t, kPublicKeySize> raw{};
  if (blsPublicKeySerialize(raw, pk) != kPublicKeySize) return "blsPublicKeySerialize refused";
  const auto wrapped = PublicKeyOf(sk);
  if (!wrapped) return wrapped.error().Text();
  if (*wrapped != raw) return "PublicKeyOf differs: " + tests::HexOf(*wrapped);
  return tests::HexOf(raw);
}

// r + delta, big-endian; delta small.
Bytes OrderPlus(int delta) {
  Bytes v(kGroupOrder.begin(), kGroupOrder.end());
  int carry = delta;
  for (std::size_t i = v.size(); i-- > 0 && carry != 0;) {
    const int sum = v[i] + carry;
    v[i] = static_cast<std::uint8_t>(sum & 0xFF);
    carry = sum >> 8;
  }
  return v;
}

// (r - 1) / 2 + delta.
Bytes HalfOrderPlus(int delta) {
  Bytes v = OrderPlus(-1);
  unsigned carry = 0;
  for (std::uint8_t& b : v) {
    const unsigned next = b & 1U;
    b = static_cast<std::uint8_t>((b >> 1U) | (carry << 7U));
    carry = next;
  }
  int add = delta;
  for (std::size_t i = v.size(); i-- > 0 && add != 0;) {
    const int sum = v[i] + add;
    v[i] = static_cast<std::uint8_t>(sum & 0xFF);
    add = sum >> 8;
  }
  return v;
}

Bytes Bit(std::size_t bit) {
  Bytes v(kSecretKeySize, 0);
  v[kSecretKeySize - 1 - bit / 8] = static_cast<std::uint8_t>(1U << (bit % 8));
  return v;
}

Bytes Small(std::uint8_t value) {
  Bytes v(kSecretKeySize, 0);
  v.back() = value;
  return v;
}

TEST_F(PublicKeyTest, EveryKnownAnswer) {
  const auto cases = tests::PublicKeyVectors();
  ASSERT_EQ(cases.size(), 47U);
  for (const auto& c : cases) EXPECT_EQ(PublicKeyHex(tests::BytesFromHex(c.sk)), c.pk) << c.name;
}

TEST_F(PublicKeyTest, EdgeScalarsAgreeWithTheReference) {
  Bytes ones(kSecretKeySize, 0xff);
  ones[0] = 0x3f;  // 2^254 - 1, below r
  Bytes leadingZeros(kSecretKeySize, 0xa5);
  std::fill_n(leadingZeros.begin(), 20, 0);
  const struct {
    const char* name;
    Bytes scalar;
  } cases[] = {
      {"1", Small(1)},
      {"2", Small(2)},
      {"3", Small(3)},
      {"r - 1", OrderPlus(-1)},
      {"r - 2", OrderPlus(-2)},
      {"(r - 1) / 2", HalfOrderPlus(0)},
      {"(r + 1) / 2", HalfOrderPlus(1)},
      {"2^64", Bit(64)},
      {"2^128", Bit(128)},
      {"2^254, the top bit a key below r can have", Bit(254)},
      {"2^254 - 1", ones},
      {"twenty zero bytes first", leadingZeros},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PublicKeyHex(c.scalar), tests::HexOf(tests::reference::G1Multiply(c.scalar))) << c.name;
  }
}

TEST_F(PublicKeyTest, RandomKeysAgreeWithTheReference) {
  std::mt19937_64 rng(20261221);
  const Bytes order(kGroupOrder.begin(), kGroupOrder.end());
  for (int done = 0; done < 16;) {
    Bytes sk(kSecretKeySize);
    for (auto& b : sk) b = static_cast<std::uint8_t>(rng());
    if (sk >= order) continue;
    ++done;
    EXPECT_EQ(PublicKeyHex(sk), tests::HexOf(tests::reference::G1Multiply(sk))) << tests::HexOf(sk);
  }
}

TEST_F(PublicKeyTest, ZeroHasNone) {
  EXPECT_EQ(PublicKeyHex(Small(0)), "blsGetPublicKey refused");
  const auto wrapped = PublicKeyOf(SecretKey{});
  ASSERT_FALSE(wrapped);
  EXPECT_EQ(wrapped.error().Text(), "failed to compute public key: secret key is zero");
}

}  // namespace
}  // namespace orsolan::lib::bls
