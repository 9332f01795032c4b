// Integer and on/off conversion of flag values: every base prefix, the
// underscore rules, the 64-bit limits and which error a bad text gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "lib/command/convert.hpp"

namespace orsolan::lib::command {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct IntCase {
  std::string text;
  std::int64_t value;
};

TEST(ParseInt64, AcceptsEveryForm) {
  const std::vector<IntCase> cases = {
      {"0", 0},
      {"7", 7},
      {"+7", 7},
      {"-7", -7},
      {"-0", 0},
      {"1234567890", 1234567890},
      {"010", 8},
      {"-010", -8},
      {"00", 0},
      {"0777", 511},
      {"0x10", 16},
      {"0X10", 16},
      {"0xaBcDeF", 0xabcdef},
      {"-0x10", -16},
      {"0o17", 15},
      {"0O17", 15},
      {"0b101", 5},
      {"0B101", 5},
      {"+0b1", 1},
      {"1_000", 1000},
      {"1_0_0", 100},
      {"0x_1f", 31},
      {"0b_1", 1},
      {"0o_7", 7},
      {"0_7", 7},
      {"0x1_f", 31},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"0x7fffffffffffffff", kMax},
      {"-0x8000000000000000", kMin},
      {"0777777777777777777777", kMax},
      {"-01000000000000000000000", kMin},
      {"0b111111111111111111111111111111111111111111111111111111111111111", kMax},
      {"00000000000000000000000000000000000000000000000000000000000000001", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = ParseInt64(c.text);
    ASSERT_TRUE(v.has_value()) << v.error().Text();
    EXPECT_EQ(*v, c.value);
  }
}

struct BadCase {
  std::string text;
  std::string quoted;  // the text as the message shows it
  bool outOfRange;
};

TEST(ParseInt64, RefusesWithTheRightReason) {
  const std::vector<BadCase> cases = {
      {"", "\"\"", false},
      {"+", "\"+\"", false},
      {"-", "\"-\"", false},
      {"+-1", "\"+-1\"", false},
      {"--1", "\"--1\"", false},
      {" 1", "\" 1\"", false},
      {"1 ", "\"1 \"", false},
      {"08", "\"08\"", false},
      {"09", "\"09\"", false},
      {"0x", "\"0x\"", false},
      {"0X", "\"0X\"", false},
      {"0o", "\"0o\"", false},
      {"0b", "\"0b\"", false},
      {"-0x", "\"-0x\"", false},
      {"0x_", "\"0x_\"", false},
      {"0xg", "\"0xg\"", false},
      {"0b2", "\"0b2\"", false},
      {"0o8", "\"0o8\"", false},
      {"12a", "\"12a\"", false},
      {"a", "\"a\"", false},
      {"_1", "\"_1\"", false},
      {"1_", "\"1_\"", false},
      {"1__0", "\"1__0\"", false},
      {"0_", "\"0_\"", false},
      {"0x__1", "\"0x__1\"", false},
      {"-_1", "\"-_1\"", false},
      {"_", "\"_\"", false},
      {"0_x1", "\"0_x1\"", false},
      {"１", "\"１\"", false},  // a full-width digit is no digit
      {"1\xff", "\"1\\xff\"", false},
      {std::string("1\0" "2", 3), "\"1\\x002\"", false},
      // A text with 16 hex digits in a row is withheld, one x per character.
      {"9223372036854775808", "\"xxxxxxxxxxxxxxxxxxx\"", true},
      {"-9223372036854775809", "\"xxxxxxxxxxxxxxxxxxxx\"", true},
      {"0x8000000000000000", "\"xxxxxxxxxxxxxxxxxx\"", true},
      {"-0x8000000000000001", "\"xxxxxxxxxxxxxxxxxxx\"", true},
      {"0xffffffffffffffff", "\"xxxxxxxxxxxxxxxxxx\"", true},
      {"18446744073709551616", "\"xxxxxxxxxxxxxxxxxxxx\"", true},
      {"1_000_000_000_000_000_000_000", "\"1_000_000_000_000_000_000_000\"", true},
      // Syntax is judged over the whole text before the magnitude.
      {"99999999999999999999x", "\"xxxxxxxxxxxxxxxxxxxxx\"", false},
      {"99999999999999999999_", "\"xxxxxxxxxxxxxxxxxxxxx\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = ParseInt64(c.text);
    ASSERT_FALSE(v.has_value()) << *v;
    EXPECT_EQ(v.error().Text(), "parsing " + c.quoted + (c.outOfRange ? ": value out of range" : ": invalid syntax"));
  }
}

TEST(ParseInt64, LongTextsAreLinear) {
  const std::string zeros(1 << 20, '0');
  const auto v = ParseInt64(zeros + "17");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, 15);
  const std::string nines(1 << 20, '9');
  EXPECT_EQ(ParseInt64(nines).error().Text(), "parsing \"" + std::string(nines.size(), 'x') + "\": value out of range");
}

TEST(ParseBool, AcceptsExactlyTheTwelveWords) {
  for (const char* on : {"1", "t", "T", "TRUE", "true", "True"}) {
    SCOPED_TRACE(on);
    const auto v = ParseBool(on);
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(*v);
  }
  for (const char* off : {"0", "f", "F", "FALSE", "false", "False"}) {
    SCOPED_TRACE(off);
    const auto v = ParseBool(off);
    ASSERT_TRUE(v.has_value());
    EXPECT_FALSE(*v);
  }
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"", "\"\""},         {"yes", "\"yes\""},   {"tRUE", "\"tRUE\""}, {"2", "\"2\""},
      {"true ", "\"true \""}, {"on", "\"on\""},   {"\n", "\"\\n\""},  {"01", "\"01\""},
  };
  for (const auto& [text, quoted] : bad) {
    SCOPED_TRACE(text);
    const auto v = ParseBool(text);
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error().Text(), "parsing " + quoted + ": invalid syntax");
  }
}

}  // namespace
}  // namespace orsolan::lib::command
