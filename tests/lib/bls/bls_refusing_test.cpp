// The layer built with another build value, as a library built against other
// headers would be: the program's own call is refused.
#include <gtest/gtest.h>

#include "lib/bls/bls.hpp"

namespace orsolan::lib::bls {
namespace {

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

}  // namespace
}  // namespace orsolan::lib::bls
