// UTF-8 decoding at every boundary of the encoding, and the quoting that
// shows untrusted text back to the user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/text/text.hpp"

namespace orsolan::lib::text {
namespace {

struct DecodeCase {
  std::string name;
  std::string input;
  char32_t value;
  std::size_t width;
  bool valid;
};

TEST(DecodeRune, EveryBoundary) {
  const std::vector<DecodeCase> cases = {
      {"NUL", std::string(1, '\0'), 0, 1, true},
      {"ASCII", "a", U'a', 1, true},
      {"last ASCII", "\x7f", 0x7F, 1, true},
      {"only the first character", "ab", U'a', 1, true},
      {"first two-byte", "\xc2\x80", 0x80, 2, true},
      {"last two-byte", "\xdf\xbf", 0x7FF, 2, true},
      {"first three-byte", "\xe0\xa0\x80", 0x800, 3, true},
      {"before the surrogates", "\xed\x9f\xbf", 0xD7FF, 3, true},
      {"after the surrogates", "\xee\x80\x80", 0xE000, 3, true},
      {"last three-byte", "\xef\xbf\xbf", 0xFFFF, 3, true},
      {"first four-byte", "\xf0\x90\x80\x80", 0x10000, 4, true},
      {"last scalar value", "\xf4\x8f\xbf\xbf", 0x10FFFF, 4, true},
      {"euro sign then more", "\xe2\x82\xac!", 0x20AC, 3, true},
      {"lone continuation byte", "\x80", kReplacementChar, 1, false},
      {"overlong two-byte C0", "\xc0\x80", kReplacementChar, 1, false},
      {"overlong two-byte C1", "\xc1\xbf", kReplacementChar, 1, false},
      {"overlong three-byte", "\xe0\x9f\xbf", kReplacementChar, 1, false},
      {"first surrogate", "\xed\xa0\x80", kReplacementChar, 1, false},
      {"last surrogate", "\xed\xbf\xbf", kReplacementChar, 1, false},
      {"overlong four-byte", "\xf0\x8f\xbf\xbf", kReplacementChar, 1, false},
      {"above U+10FFFF", "\xf4\x90\x80\x80", kReplacementChar, 1, false},
      {"F5 lead byte", "\xf5\x80\x80\x80", kReplacementChar, 1, false},
      {"FF", "\xff", kReplacementChar, 1, false},
      {"truncated two-byte", "\xc3", kReplacementChar, 1, false},
      {"truncated three-byte", "\xe2\x82", kReplacementChar, 1, false},
      {"truncated four-byte", "\xf0\x9f\x98", kReplacementChar, 1, false},
      {"bad second byte", "\xc3\x28", kReplacementChar, 1, false},
      {"bad third byte", "\xe2\x82\x28", kReplacementChar, 1, false},
      {"bad fourth byte", "\xf0\x9f\x98\x28", kReplacementChar, 1, false},
      {"empty", "", kReplacementChar, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Rune r = DecodeRune(c.input);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.valid, c.valid);
  }
}

TEST(IsValidUtf8, JudgesTheWholeText) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));
  EXPECT_TRUE(IsValidUtf8(std::string("\0", 1)));
  EXPECT_FALSE(IsValidUtf8("abc\xff"));
  EXPECT_FALSE(IsValidUtf8("\xff" "abc"));
  EXPECT_FALSE(IsValidUtf8("ends truncated \xe2\x82"));
  EXPECT_FALSE(IsValidUtf8("surrogate \xed\xa0\x80 inside"));
}

TEST(AppendUtf8, RoundTripsEveryScalarValue) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string s;
    AppendUtf8(s, c);
    const Rune r = DecodeRune(s);
    ASSERT_TRUE(r.valid) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(r.value, c);
    ASSERT_EQ(r.width, s.size());
    ASSERT_EQ(s.size(), c < 0x80 ? 1U : c < 0x800 ? 2U : c < 0x10000 ? 3U : 4U);
  }
}

struct QuoteCase {
  std::string name;
  std::string input;
  std::string quoted;
};

TEST(Quote, EscapesWhatCannotBeShown) {
  const std::vector<QuoteCase> cases = {
      {"empty", "", "\"\""},
      {"plain", "abc 123", "\"abc 123\""},
      {"double quote", "a\"b", "\"a\\\"b\""},
      {"backslash", "a\\b", "\"a\\\\b\""},
      {"single quote is kept", "'", "\"'\""},
      {"back quote is kept", "`", "\"`\""},
      {"named escapes", "\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {"NUL", std::string("a\0b", 3), "\"a\\x00b\""},
      {"escape character", "\x1b[31m", "\"\\x1b[31m\""},
      {"unit separator", "\x1f", "\"\\x1f\""},
      {"DEL", "\x7f", "\"\\x7f\""},
      {"first C1 control", "\xc2\x80", "\"\\u0080\""},
      {"next line", "\xc2\x85", "\"\\u0085\""},
      {"last C1 control", "\xc2\x9f", "\"\\u009f\""},
      {"accented letter", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"euro sign", "\xe2\x82\xac", "\"\xe2\x82\xac\""},
      {"four-byte character", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
      {"invalid byte", "\xff", "\"\\xff\""},
      {"invalid byte then ASCII", "\xc3\x28", "\"\\xc3(\""},
      {"truncated sequence, byte by byte", "\xe2\x82", "\"\\xe2\\x82\""},
      {"surrogate, byte by byte", "\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
      {"overlong slash", "\xc0\xaf", "\"\\xc0\\xaf\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Quote(c.input), c.quoted);
  }
}

TEST(QuoteLetter, QuotesTheFirstCharacterOnly) {
  const std::vector<QuoteCase> cases = {
      {"letter", "x", "'x'"},
      {"first of several", "xyz", "'x'"},
      {"single quote is escaped", "'", "'\\''"},
      {"double quote is not", "\"", "'\"'"},
      {"backslash", "\\", "'\\\\'"},
      {"equals sign", "=", "'='"},
      {"newline", "\n", "'\\n'"},
      {"control", "\x01", "'\\x01'"},
      {"C1 control", "\xc2\x9b", "'\\u009b'"},
      {"two-byte character", "\xc3\xa9x", "'\xc3\xa9'"},
      {"four-byte character", "\xf0\x9f\x98\x80", "'\xf0\x9f\x98\x80'"},
      {"invalid byte", "\xff\xfe", "'\\xff'"},
      {"truncated sequence", "\xe2\x82", "'\\xe2'"},
      {"empty", "", "''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QuoteLetter(c.input), c.quoted);
  }
}

struct ListCase {
  std::string name;
  std::vector<std::string> words;
  std::string shown;
};

TEST(QuoteWordList, BackQuotesWhatItCan) {
  const std::vector<ListCase> cases = {
      {"no words", {}, "[]"},
      {"one word", {"nothing"}, "[`nothing`]"},
      {"words and spaces", {"a b", "c"}, "[`a b` `c`]"},
      {"an empty word", {""}, "[``]"},
      {"a tab may stand in back quotes", {"a\tb"}, "[`a\tb`]"},
      {"non-ASCII letters may too", {"caf\xc3\xa9"}, "[`caf\xc3\xa9`]"},
      {"a back quote", {"a`b"}, "[\"a`b\"]"},
      {"a double quote stays in back quotes", {"a\"b"}, "[`a\"b`]"},
      {"a newline", {"a\nb"}, "[\"a\\nb\"]"},
      {"an escape sequence", {"bad\x1b[31m"}, "[\"bad\\x1b[31m\"]"},
      {"DEL", {"\x7f"}, "[\"\\x7f\"]"},
      {"a C1 control", {"\xc2\x85"}, "[\"\\u0085\"]"},
      {"an invalid byte", {"\xff"}, "[\"\\xff\"]"},
      {"mixed", {"ok", "\xff", "a`"}, "[`ok` \"\\xff\" \"a`\"]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QuoteWordList(c.words), c.shown);
  }
}

}  // namespace
}  // namespace orsolan::lib::text
