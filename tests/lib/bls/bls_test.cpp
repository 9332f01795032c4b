#include "lib/bls/bls.hpp"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/hex.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan::lib::bls {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Order() { return Bytes(kGroupOrder.begin(), kGroupOrder.end()); }

// r + delta for a small delta of either sign, big-endian.
Bytes OrderPlus(int delta) {
  Bytes v = Order();
  int carry = delta;
  for (std::size_t i = v.size(); i-- > 0 && carry != 0;) {
    const int sum = v[i] + carry;
    v[i] = static_cast<std::uint8_t>(sum & 0xFF);
    carry = sum >> 8;  // arithmetic shift keeps a borrow negative
  }
  return v;
}

class BlsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(blsInit(kCurveBls12_381, kCompiledTimeVar), 0); }
};

TEST(BlsConstants, MatchTheLibraryNumbers) {
  EXPECT_EQ(kCurveBls12_381, 5);
  EXPECT_EQ(kCompiledTimeVar, 246);
  EXPECT_EQ(kEthModeDraft07, 3);
  EXPECT_EQ(kSecretKeySize, 32U);
}

TEST(BlsInit, RefusesOtherCurvesAndBuildValues) {
  struct Case {
    const char* name;
    int curve;
    int compiledTimeVar;
  };
  for (const Case c : {Case{"BN254", 0, kCompiledTimeVar}, Case{"BLS12-377", 8, kCompiledTimeVar},
                       Case{"negative curve", -5, kCompiledTimeVar}, Case{"older build", kCurveBls12_381, 245},
                       Case{"no build value", kCurveBls12_381, 0}, Case{"both wrong", 4, 1}}) {
    SCOPED_TRACE(c.name);
    const bool before = IsInitialised();
    const int calls = InitCallCount();
    EXPECT_NE(blsInit(c.curve, c.compiledTimeVar), 0);
    EXPECT_EQ(InitCallCount(), calls + 1) << "a refused call is still a call";
    EXPECT_EQ(IsInitialised(), before) << "a refused call changes nothing";
  }
}

TEST(BlsInit, SucceedsAgainAndCountsEveryCall) {
  const int calls = InitCallCount();
  EXPECT_EQ(blsInit(kCurveBls12_381, kCompiledTimeVar), 0);
  EXPECT_EQ(blsInit(kCurveBls12_381, kCompiledTimeVar), 0);
  EXPECT_TRUE(IsInitialised());
  EXPECT_EQ(InitCallCount(), calls + 2);
  EXPECT_NE(blsInit(4, kCompiledTimeVar), 0);
  EXPECT_TRUE(IsInitialised()) << "a refused call after success must not undo it";
}

TEST(BlsInitWrapper, TextsAndWhetherTheLibraryIsCalled) {
  const int calls = InitCallCount();
  const auto other = Init(4);
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error().Text(), "ERR only BLS12-381");
  EXPECT_EQ(InitCallCount(), calls) << "another curve is refused before the library is asked";

  EXPECT_TRUE(Init(kCurveBls12_381).has_value());
  EXPECT_EQ(InitCallCount(), calls + 1);
}

TEST_F(BlsTest, EthModes) {
  struct Case {
    int mode;
    int code;
  };
  for (const Case c : {Case{kEthModeOld, 0}, Case{kEthModeDraft05, 0}, Case{kEthModeDraft06, 0},
                       Case{kEthModeDraft07, 0}, Case{4, -1}, Case{-1, -1}, Case{INT_MAX, -1},
                       Case{INT_MIN, -1}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    const int before = EthMode();
    EXPECT_EQ(blsSetETHmode(c.mode), c.code);
    EXPECT_EQ(EthMode(), c.code == 0 ? c.mode : before);
  }
  EXPECT_EQ(blsSetETHmode(kEthModeDraft07), 0);
}

TEST_F(BlsTest, DeserializeAcceptsExactlyTheValuesBelowTheOrder) {
  Bytes highLowered = Order();  // smaller in byte 27, larger in every byte after it
  highLowered[27] = 0xFE;
  highLowered[28] = highLowered[29] = highLowered[30] = highLowered[31] = 0xFF;
  Bytes highRaised(32, 0);  // larger in the first byte, smaller in all the rest
  highRaised[0] = 0x74;
  Bytes leadingZero(32, 0xFF);
  leadingZero[0] = 0;

  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
  };
  const std::vector<Case> table = {
      {"zero", Bytes(32, 0), true},
      {"r-1", OrderPlus(-1), true},
      {"r-256", OrderPlus(-256), true},
      {"r", Order(), false},
      {"r+1", OrderPlus(1), false},
      {"r+255", OrderPlus(255), false},
      {"all ones", Bytes(32, 0xFF), false},
      {"below r in a high byte, above in the low ones", highLowered, true},
      {"above r in the first byte only", highRaised, false},
      {"leading zero byte", leadingZero, true},
      {"empty", Bytes(), false},
      {"31 bytes", Bytes(31, 1), false},
      {"33 bytes", Bytes(33, 0), false},
      {"64 bytes", Bytes(64, 0), false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    SecretKey sk;
    ASSERT_EQ(blsSecretKeyDeserialize(sk, c.bytes), c.ok ? kSecretKeySize : 0U);
    std::array<std::uint8_t, kSecretKeySize> out{};
    ASSERT_EQ(blsSecretKeySerialize(out, sk), kSecretKeySize);
    const Bytes expected = c.ok ? c.bytes : Bytes(32, 0);
    EXPECT_EQ(Bytes(out.begin(), out.end()), expected) << "a refused key leaves the old value";
  }
}

TEST_F(BlsTest, RefusedDeserializeKeepsTheKey) {
  const Bytes key = OrderPlus(-12345);
  SecretKey sk;
  ASSERT_EQ(blsSecretKeyDeserialize(sk, key), kSecretKeySize);
  ASSERT_EQ(blsSecretKeyDeserialize(sk, Order()), 0U);
  ASSERT_EQ(blsSecretKeyDeserialize(sk, Bytes(31, 0)), 0U);
  std::array<std::uint8_t, kSecretKeySize> out{};
  ASSERT_EQ(blsSecretKeySerialize(out, sk), kSecretKeySize);
  EXPECT_EQ(Bytes(out.begin(), out.end()), key);
}

TEST_F(BlsTest, SerializeNeedsRoomForTheWholeKey) {
  SecretKey sk;
  ASSERT_EQ(blsSecretKeyDeserialize(sk, OrderPlus(-1)), kSecretKeySize);

  std::array<std::uint8_t, 31> small{};
  EXPECT_EQ(blsSecretKeySerialize(small, sk), 0U);
  EXPECT_EQ(small, (std::array<std::uint8_t, 31>{})) << "nothing is written into a short buffer";

  std::array<std::uint8_t, 40> large{};
  large.fill(0xAA);
  ASSERT_EQ(blsSecretKeySerialize(large, sk), kSecretKeySize);
  const Bytes want = OrderPlus(-1);
  EXPECT_EQ(Bytes(large.begin(), large.begin() + 32), want);
  EXPECT_EQ(Bytes(large.begin() + 32, large.end()), Bytes(8, 0xAA)) << "only the key's bytes are written";
}

TEST_F(BlsTest, BytesWrappers) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;  // nullptr: accepted
  };
  const std::vector<Case> table = {
      {"zero", Bytes(32, 0), nullptr},
      {"r-1", OrderPlus(-1), nullptr},
      {"r", Order(), "invalid private key: value is not below the group order"},
      {"all ones", Bytes(32, 0xFF), "invalid private key: value is not below the group order"},
      {"empty", Bytes(), "private key must be 32 bytes"},
      {"31 bytes", Bytes(31, 0), "private key must be 32 bytes"},
      {"33 bytes above r", Bytes(33, 0xFF), "private key must be 32 bytes"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const auto sk = SecretKeyFromBytes(c.bytes);
    if (c.error != nullptr) {
      ASSERT_FALSE(sk.has_value());
      EXPECT_EQ(sk.error().Text(), c.error);
      continue;
    }
    ASSERT_TRUE(sk.has_value()) << sk.error().Text();
    const auto bytes = SecretKeyToBytes(*sk);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(Bytes(bytes->span().begin(), bytes->span().end()), c.bytes);
  }
}

// The compressed public key of a key given as 32 bytes, or "" when refused.
std::string PublicKeyHex(const Bytes& secret) {
  SecretKey sk;
  if (blsSecretKeyDeserialize(sk, secret) != kSecretKeySize) return "bad secret";
  PublicKey pk;
  if (blsGetPublicKey(pk, sk) != 0) return "";
  std::array<std::uint8_t, kPublicKeySize> out{};
  if (blsPublicKeySerialize(out, pk) != kPublicKeySize) return "not serialised";
  return tests::HexOf(out);
}

TEST_F(BlsTest, PublicKeyKnownAnswers) {
  // Held in a variable: a range-for over a member of a temporary reads freed
  // memory (the temporary ends before the loop runs).
  const auto vectors = tests::LoadVectors("bls12-381-public-keys.json");
  for (const auto& c : vectors["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const Bytes secret = tests::BytesFromHex(c["secret"].get<std::string>());
    EXPECT_EQ(PublicKeyHex(secret), c["pubkey"].get<std::string>());
    const auto sk = SecretKeyFromBytes(secret);
    ASSERT_TRUE(sk.has_value());
    const auto wrapped = PublicKeyOf(*sk);
    ASSERT_TRUE(wrapped.has_value()) << wrapped.error().Text();
    EXPECT_EQ(tests::HexOf(*wrapped), c["pubkey"].get<std::string>());
  }
}

TEST_F(BlsTest, PublicKeyOfZeroIsRefused) {
  const SecretKey zero;
  PublicKey pk;
  EXPECT_EQ(blsGetPublicKey(pk, zero), -1);
  EXPECT_EQ(pk, PublicKey{}) << "a refused key leaves pk as it was";
  const auto wrapped = PublicKeyOf(zero);
  ASSERT_FALSE(wrapped.has_value());
  EXPECT_EQ(wrapped.error().Text(), "failed to compute public key: secret key is zero");
}

TEST_F(BlsTest, PublicKeySerialisation) {
  // The default key is the point at infinity: compressed and infinity bits set.
  std::array<std::uint8_t, 50> out{};
  out.fill(0xAA);
  ASSERT_EQ(blsPublicKeySerialize(out, PublicKey{}), kPublicKeySize);
  Bytes infinity(kPublicKeySize, 0);
  infinity[0] = 0xC0;
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 48), infinity);
  EXPECT_EQ(Bytes(out.begin() + 48, out.end()), Bytes(2, 0xAA)) << "only the key's bytes are written";

  std::array<std::uint8_t, 47> small{};
  EXPECT_EQ(blsPublicKeySerialize(small, PublicKey{}), 0U);
  EXPECT_EQ(small, (std::array<std::uint8_t, 47>{})) << "nothing is written into a short buffer";

  // A key moved from is the point at infinity; the one moved to holds the key.
  SecretKey one;
  Bytes oneBytes(32, 0);
  oneBytes[31] = 1;
  ASSERT_EQ(blsSecretKeyDeserialize(one, oneBytes), kSecretKeySize);
  PublicKey pk;
  ASSERT_EQ(blsGetPublicKey(pk, one), 0);
  PublicKey moved = std::move(pk);
  EXPECT_EQ(pk, PublicKey{});  // NOLINT(bugprone-use-after-move)
  EXPECT_NE(moved, PublicKey{});
}

}  // namespace
}  // namespace orsolan::lib::bls
