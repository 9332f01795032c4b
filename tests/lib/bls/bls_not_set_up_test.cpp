// The layer while the curve is not set up, built twice: as bls_uninitialised_test,
// a process in which nothing sets the curve up, and as bls_refusing_test,
// against the layer built with another build value (as a library built
// against other headers would be), where even the program's own call is
// refused. Every case sees the state a process starts in.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "lib/bls/bls.hpp"

namespace orsolan::lib::bls {
namespace {

TEST(BlsUninitialised, RefusesModesAndKeys) {
  EXPECT_FALSE(IsInitialised());
  EXPECT_EQ(blsSetETHmode(kEthModeDraft07), -1);
  EXPECT_EQ(EthMode(), -1);

  const std::vector<std::uint8_t> one(32, 0x01);
  SecretKey sk;
  EXPECT_EQ(blsSecretKeyDeserialize(sk, one), 0U);
  std::array<std::uint8_t, kSecretKeySize> out{};
  EXPECT_EQ(blsSecretKeySerialize(out, sk), 0U);

  const auto wrapped = SecretKeyFromBytes(one);
  ASSERT_FALSE(wrapped.has_value());
  EXPECT_EQ(wrapped.error().Text(), "invalid private key: the BLS library is not initialised");
  const auto bytes = SecretKeyToBytes(sk);
  EXPECT_FALSE(bytes.has_value());

  const auto shortKey = SecretKeyFromBytes(std::vector<std::uint8_t>(31, 0));
  ASSERT_FALSE(shortKey.has_value());
  EXPECT_EQ(shortKey.error().Text(), "private key must be 32 bytes") << "the size is checked first";
}

TEST(BlsUninitialised, RefusesPublicKeys) {
  const SecretKey sk;  // refused for want of a curve before its value is looked at
  PublicKey pk;
  EXPECT_EQ(blsGetPublicKey(pk, sk), -1);
  std::array<std::uint8_t, kPublicKeySize> out{};
  EXPECT_EQ(blsPublicKeySerialize(out, pk), 0U);
  const auto wrapped = PublicKeyOf(sk);
  ASSERT_FALSE(wrapped.has_value());
  EXPECT_EQ(wrapped.error().Text(), "failed to compute public key: the BLS library is not initialised");
}

TEST(BlsUninitialised, RefusedInitLeavesItUninitialised) {
  // Neither build of the layer takes this build value (246 and 245 do).
  EXPECT_NE(blsInit(kCurveBls12_381, kCompiledTimeVar + 1), 0);
  EXPECT_NE(blsInit(4, kCompiledTimeVar), 0);
  const auto other = Init(4);
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error().Text(), "ERR only BLS12-381");
  EXPECT_FALSE(IsInitialised());
  EXPECT_EQ(blsSetETHmode(kEthModeDraft07), -1);
}

#if defined(ORSOLAN_TEST_REFUSING_BUILD)
TEST(BlsRefusingBuild, RefusesTheProgramsBuildConstant) {
  const int calls = InitCallCount();
  EXPECT_NE(blsInit(kCurveBls12_381, kCompiledTimeVar), 0);
  EXPECT_EQ(InitCallCount(), calls + 1);

  const auto init = Init(kCurveBls12_381);
  ASSERT_FALSE(init.has_value());
  EXPECT_EQ(init.error().Text(), "ERR Init curve=5");

  const auto other = Init(4);
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error().Text(), "ERR only BLS12-381");

  EXPECT_FALSE(IsInitialised());
  EXPECT_EQ(blsSetETHmode(kEthModeDraft07), -1);
}
#endif

}  // namespace
}  // namespace orsolan::lib::bls
