#include "lib/random/random.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "tests/support/failing_random.hpp"

namespace orsolan::lib::random {
namespace {

using Bytes32 = std::array<std::uint8_t, 32>;

TEST(Fill, TwoCallsDiffer) {
  Bytes32 a{};
  Bytes32 b{};
  ASSERT_TRUE(Fill(a).has_value());
  ASSERT_TRUE(Fill(b).has_value());
  EXPECT_NE(a, b);
  EXPECT_NE(a, Bytes32{});
}

TEST(Fill, FailingSourceIsAnErrorAndLeavesNothing) {
  Bytes32 out{};
  {
    const tests::FailingRandomSource failing;
    const auto filled = Fill(out);
    ASSERT_FALSE(filled.has_value());
    EXPECT_EQ(filled.error().Text(), "secure random source failed");
    EXPECT_EQ(out, Bytes32{});
  }
  EXPECT_TRUE(Fill(out).has_value());
}

}  // namespace
}  // namespace orsolan::lib::random
