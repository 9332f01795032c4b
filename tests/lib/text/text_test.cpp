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

// Whether every character of s decodes: DecodeRune over a whole text.
bool IsValidUtf8(std::string_view s) {
  while (!s.empty()) {
    const Rune r = DecodeRune(s);
    if (!r.valid) return false;
    s.remove_prefix(r.width);
  }
  return true;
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

// Every byte value against the plain definition: the masks must give the
// same answer as the comparisons they replace.
TEST(HexDigitValue, EveryByte) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    unsigned want = 16;
    if (c >= '0' && c <= '9') want = static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') want = static_cast<unsigned>(c - 'a') + 10U;
    if (c >= 'A' && c <= 'F') want = static_cast<unsigned>(c - 'A') + 10U;
    EXPECT_EQ(HexDigitValue(c), want) << "byte " << b;
  }
  static_assert(HexDigitValue('f') == 15 && HexDigitValue('g') == 16);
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
      {"right-to-left override", "a\xe2\x80\xae" "b", "\"a\\u202eb\""},
      {"byte order mark", "\xef\xbb\xbf", "\"\\ufeff\""},
      {"zero width space", "\xe2\x80\x8b", "\"\\u200b\""},
      {"no-break space", "1\xc2\xa0" "2", "\"1\\u00a02\""},
      {"line separator", "\xe2\x80\xa8", "\"\\u2028\""},
      {"ideographic space", "\xe3\x80\x80", "\"\\u3000\""},
      {"private use", "\xee\x80\x80", "\"\\ue000\""},
      {"private use beyond U+FFFF", "\xf4\x8f\xbf\xbd", "\"\\U0010fffd\""},
      {"unassigned", "\xf0\x9f\xbf\xbf", "\"\\U0001ffff\""},
      {"noncharacter", "\xef\xbf\xbf", "\"\\uffff\""},
      {"language tag beyond U+FFFF", "\xf3\xa0\x80\x81", "\"\\U000e0001\""},
      {"combining mark is kept", "e\xcc\x81", "\"e\xcc\x81\""},
      {"other scripts are kept", "\xd0\xb4\xd7\x90\xe4\xb8\xad", "\"\xd0\xb4\xd7\x90\xe4\xb8\xad\""},
      {"symbols and punctuation are kept", "\xc2\xa9\xe2\x80\x94\xc2\xbf", "\"\xc2\xa9\xe2\x80\x94\xc2\xbf\""},
      {"replacement character is kept", "\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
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
      {"right-to-left override", "\xe2\x80\xae", "'\\u202e'"},
      {"private use beyond U+FFFF", "\xf3\xb0\x80\x80", "'\\U000f0000'"},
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

// The test behind every word shown bare: what Quote would leave as it is,
// " and \ aside.
TEST(QuoteUnlessShown, QuotesOnlyWhatQuoteWouldEscape) {
  const std::vector<QuoteCase> cases = {
      {"plain", "--name", "--name"},
      {"empty", "", ""},
      {"quotes and backslashes", "a\"b\\c'`", "a\"b\\c'`"},
      {"non-ASCII letters", "caf\xc3\xa9 \xd0\xb4", "caf\xc3\xa9 \xd0\xb4"},
      {"an escape sequence", "a\x1b[2J", "\"a\\x1b[2J\""},
      {"a quote beside a control is escaped too", "\"\x01", "\"\\\"\\x01\""},
      {"a tab", "a\tb", "\"a\\tb\""},
      {"a line break", "a\n", "\"a\\n\""},
      {"DEL", "\x7f", "\"\\x7f\""},
      {"a C1 control", "\xc2\x85", "\"\\u0085\""},
      {"a format character", "\xef\xbb\xbf" "x", "\"\\ufeffx\""},
      {"an invalid byte", "x\xff", "\"x\\xff\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QuoteUnlessShown(c.input), c.quoted);
    EXPECT_EQ(ShowsAsIs(c.input), c.input == c.quoted);
  }
}

// Every character Quote leaves bare, and no other, is what ShowsAsIs accepts,
// and a bare character is never a control, a separator or a format character.
TEST(ShowsAsIs, AgreesWithQuoteOnEveryScalarValue) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string s;
    AppendUtf8(s, c);
    const std::string quoted = Quote(s);
    const bool bare = quoted == "\"" + s + "\"";
    ASSERT_EQ(ShowsAsIs(s), bare || c == U'"' || c == U'\\') << std::hex << static_cast<unsigned>(c);
    if (!bare && c != U'"' && c != U'\\') {
      ASSERT_EQ(quoted[1], '\\') << std::hex << static_cast<unsigned>(c);
    }
  }
  EXPECT_TRUE(ShowsAsIs(" "));
  for (const char* notShown : {"\xc2\xa0", "\xe2\x80\x80", "\xe2\x80\xa9", "\xc2\xad", "\xd8\x80", "\xf3\xa0\x80\xa0"}) {
    EXPECT_FALSE(ShowsAsIs(notShown)) << Quote(notShown);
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
      {"a tab is quoted", {"a\tb"}, "[\"a\\tb\"]"},
      {"non-ASCII letters may stand in back quotes", {"caf\xc3\xa9"}, "[`caf\xc3\xa9`]"},
      {"a right-to-left override", {"\xe2\x80\xae" "cba"}, "[\"\\u202ecba\"]"},
      {"a no-break space", {"a\xc2\xa0" "b"}, "[\"a\\u00a0b\"]"},
      {"a back quote", {"a`b"}, "[\"a`b\"]"},
      {"a double quote stays in back quotes", {"a\"b"}, "[`a\"b`]"},
      {"a backslash stays in back quotes", {"a\\b"}, "[`a\\b`]"},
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
