// Start-up against a BLS layer built with another build value: the vault
// core's set-up is refused. Each case needs a process in which initBLS has not
// run yet, so the fatal path runs in a re-executed child.
#include <gtest/gtest.h>

#include "lib/bls/bls.hpp"
#include "orsolan.hpp"

namespace orsolan {
namespace {

TEST(InitBLSRefused, FatalLineAndStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(initBLSOrExit(), ::testing::ExitedWithCode(1),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ERR Init curve=5\n$");
}

TEST(InitBLSRefused, FirstErrorIsNotRemembered) {
  const auto first = initBLS();
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().Text(), "ERR Init curve=5");
  EXPECT_EQ(lib::bls::InitCallCount(), 1);

  EXPECT_TRUE(initBLS().has_value());
  EXPECT_EQ(lib::bls::InitCallCount(), 1) << "the body ran once";
  EXPECT_FALSE(lib::bls::IsInitialised()) << "the mode is never set after a refused curve";
  EXPECT_EQ(lib::bls::EthMode(), -1);
}

}  // namespace
}  // namespace orsolan
