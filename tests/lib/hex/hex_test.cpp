#include "lib/hex/hex.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orsolan::lib::hex {
namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (const int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

std::vector<std::uint8_t> ToVector(const secret::Bytes& b) { return {b.span().begin(), b.span().end()}; }

TEST(HexEncode, AllByteValuesInLowerCaseAndBack) {
  std::vector<std::uint8_t> all(256);
  std::string expected;
  for (unsigned i = 0; i < 256; ++i) {
    all[i] = static_cast<std::uint8_t>(i);
    expected.push_back("0123456789abcdef"[i >> 4U]);
    expected.push_back("0123456789abcdef"[i & 0xFU]);
  }
  EXPECT_EQ(EncodeToString(all), expected);
  EXPECT_EQ(Encode(all).view(), expected);

  std::string upper = expected;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const std::string& text : {expected, upper}) {
    const auto decoded = Decode(text);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().Text();
    EXPECT_EQ(ToVector(*decoded), all);
  }
}

TEST(HexEncode, EmptyIsEmpty) {
  EXPECT_EQ(EncodeToString({}), "");
  EXPECT_TRUE(Encode({}).empty());
}

struct DecodeCase {
  const char* name;
  std::string text;
  std::vector<std::uint8_t> bytes;  // when error is empty
  std::string error;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class HexDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(HexDecode, GivesBytesOrExactError) {
  const DecodeCase& c = GetParam();
  const auto decoded = Decode(c.text);
  if (c.error.empty()) {
    ASSERT_TRUE(decoded.has_value()) << decoded.error().Text();
    EXPECT_EQ(ToVector(*decoded), c.bytes);
  } else {
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().Text(), c.error);
  }
}

const std::string kFFFD = "'\xEF\xBF\xBD'";

INSTANTIATE_TEST_SUITE_P(
    Table, HexDecode,
    testing::Values(
        DecodeCase{"Empty", "", {}, ""},
        DecodeCase{"OneByte", "00", Bytes({0}), ""},
        DecodeCase{"LowerCase", "0123456789abcdef", Bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}), ""},
        DecodeCase{"UpperCase", "ABCDEF", Bytes({0xab, 0xcd, 0xef}), ""},
        DecodeCase{"MixedCaseWithinAByte", "aBcD", Bytes({0xab, 0xcd}), ""},
        DecodeCase{"OneDigit", "a", {}, "odd length hex string"},
        DecodeCase{"OddDigits", "abcde", {}, "odd length hex string"},
        DecodeCase{"BadSecondOfPair", "0g", {}, "invalid hex character U+0067 'g'"},
        DecodeCase{"BadFirstOfPair", "g0", {}, "invalid hex character U+0067 'g'"},
        DecodeCase{"FirstOfTwoBadIsReported", "00xy", {}, "invalid hex character U+0078 'x'"},
        DecodeCase{"BadCharacterWinsOverOddLength", "g", {}, "invalid hex character U+0067 'g'"},
        DecodeCase{"BadLastCharacterOfOddText", "abg", {}, "invalid hex character U+0067 'g'"},
        DecodeCase{"BadEarlyInOddText", "0x123", {}, "invalid hex character U+0078 'x'"},
        DecodeCase{"Space", "12 34", {}, "invalid hex character U+0020 ' '"},
        DecodeCase{"NewlineIsEscaped", "12\n", {}, "invalid hex character U+000A '\\n'"},
        DecodeCase{"NulIsEscaped", std::string("00\0" "0", 4), {}, "invalid hex character U+0000 '\\x00'"},
        DecodeCase{"DelIsEscaped", "ab\x7f", {}, "invalid hex character U+007F '\\x7f'"},
        DecodeCase{"SingleQuoteIsEscaped", "'", {}, "invalid hex character U+0027 '\\''"},
        DecodeCase{"TwoByteCharacterIsOneCharacter", "\xC3\xA9", {}, "invalid hex character U+00E9 '\xC3\xA9'"},
        DecodeCase{"C1ControlIsEscaped", "00\xC2\x85", {}, "invalid hex character U+0085 '\\u0085'"},
        DecodeCase{"ThreeByteCharacter", "00\xE2\x82\xAC", {}, "invalid hex character U+20AC '\xE2\x82\xAC'"},
        DecodeCase{"AboveBmpHasFiveDigits", "\xF0\x9F\x98\x80", {}, "invalid hex character U+1F600 '\xF0\x9F\x98\x80'"},
        DecodeCase{"InvalidByteIsReplacementCharacter", "\xFF" "00", {}, "invalid hex character U+FFFD " + kFFFD},
        DecodeCase{"TruncatedSequenceAtEnd", "00\xC3", {}, "invalid hex character U+FFFD " + kFFFD},
        DecodeCase{"LoneContinuationByte", "0\x80", {}, "invalid hex character U+FFFD " + kFFFD},
        DecodeCase{"FormatCharacterIsEscaped", "00\xE2\x80\xAE", {}, "invalid hex character U+202E '\\u202e'"},
        DecodeCase{"FullWidthDigitIsNotADigit", "\xEF\xBC\x91", {}, "invalid hex character U+FF11 '\xEF\xBC\x91'"}),
    [](const testing::TestParamInfo<DecodeCase>& row) { return std::string(row.param.name); });

// Digits are computed, not looked up: every byte value, in either place of a
// pair and as the last of an odd text, against a plain reading of the digits.
TEST(HexDecode, EveryByteValueInEveryPlace) {
  const auto digit = [](unsigned c) -> int {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
  };
  for (unsigned c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const int d = digit(c);
    SCOPED_TRACE(c);
    for (const std::string& text : {std::string{ch, '7'}, std::string{'7', ch}, std::string{'7', '7', ch}}) {
      const auto decoded = Decode(text);
      if (d < 0) {
        ASSERT_FALSE(decoded.has_value());
        EXPECT_TRUE(decoded.error().Text().starts_with("invalid hex character U+")) << decoded.error().Text();
      } else if (text.size() == 3) {
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().Text(), "odd length hex string");
      } else {
        ASSERT_TRUE(decoded.has_value()) << decoded.error().Text();
        const unsigned expected = text[0] == '7' ? 0x70U + static_cast<unsigned>(d) : static_cast<unsigned>(d) * 16 + 7;
        EXPECT_EQ(ToVector(*decoded), std::vector<std::uint8_t>{static_cast<std::uint8_t>(expected)});
      }
    }
  }
}

TEST(HexDecode, EmptyTextIsAPresentEmptyValue) {
  const auto decoded = Decode("");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(decoded->empty());
}

TEST(HexDecode, ErrorShowsOnlyTheOffendingCharacter) {
  const auto decoded = Decode("deadbeefcafe!babe");
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().Text(), "invalid hex character U+0021 '!'");
}

TEST(HexDecode, ReadsNothingPastTheView) {
  // The bytes after each view are not hex; decoding must stop at the view's end.
  const std::string backing = "abcdefZZ";
  const auto even = Decode(std::string_view(backing).substr(0, 6));
  ASSERT_TRUE(even.has_value());
  EXPECT_EQ(ToVector(*even), Bytes({0xab, 0xcd, 0xef}));
  const auto odd = Decode(std::string_view(backing).substr(0, 5));
  ASSERT_FALSE(odd.has_value());
  EXPECT_EQ(odd.error().Text(), "odd length hex string");
}

class LongText : public testing::Test {
 protected:
  static constexpr std::size_t kBytes = 128 * 1024;
  void SetUp() override {
    bytes_.resize(kBytes);
    for (std::size_t i = 0; i < kBytes; ++i) bytes_[i] = static_cast<std::uint8_t>(i * 131 + 7);
    text_ = EncodeToString(bytes_);
  }
  std::vector<std::uint8_t> bytes_;
  std::string text_;
};

TEST_F(LongText, RoundTrips) {
  ASSERT_EQ(text_.size(), 2 * kBytes);
  const auto decoded = Decode(text_);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(ToVector(*decoded), bytes_);
}

TEST_F(LongText, BadCharacterAtTheEndIsFound) {
  text_.back() = 'q';
  const auto decoded = Decode(text_);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().Text(), "invalid hex character U+0071 'q'");
}

TEST_F(LongText, OddLength) {
  text_.push_back('0');
  const auto decoded = Decode(text_);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().Text(), "odd length hex string");
}

TEST(HexDecodeInto, FillsAnExactBuffer) {
  std::array<std::uint8_t, 4> out{};
  const auto written = DecodeInto("DEADbeef", out);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, 4U);
  EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0xde, 0xad, 0xbe, 0xef}));
}

TEST(HexDecodeInto, LeavesTheRestOfALargerBufferAlone) {
  std::array<std::uint8_t, 4> out{0x11, 0x22, 0x33, 0x44};
  const auto written = DecodeInto("ff", out);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, 1U);
  EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0xff, 0x22, 0x33, 0x44}));
}

TEST(HexDecodeInto, BufferTooSmall) {
  std::array<std::uint8_t, 2> out{};
  const auto written = DecodeInto("001122", out);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().Text(), "hex output buffer too small");
}

TEST(HexDecodeInto, BadTextIsReportedBeforeASmallBuffer) {
  std::array<std::uint8_t, 1> out{};
  EXPECT_EQ(DecodeInto("0011x2", out).error().Text(), "invalid hex character U+0078 'x'");
  EXPECT_EQ(DecodeInto("00112", out).error().Text(), "odd length hex string");
}

TEST(HexDecodeInto, ErrorLeavesNoDecodedBytesBehind) {
  for (const std::string_view text : {std::string_view("a1b2c3zz"), std::string_view("a1b2c3d")}) {
    SCOPED_TRACE(text);
    std::array<std::uint8_t, 4> out{};
    out.fill(0x55);
    ASSERT_FALSE(DecodeInto(text, out).has_value());
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
  }
}

}  // namespace
}  // namespace orsolan::lib::hex
