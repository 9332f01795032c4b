// Text helpers shared by the parsers and their messages: UTF-8 decoding and the
// quoting used when untrusted input is shown back to the user. Quoting never
// lets through a raw control character, an invalid UTF-8 byte, or anything
// else a terminal would not show as a glyph of its own (format characters
// such as U+202E, separators but the ASCII space, private use, unassigned).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orsolan::lib::text {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct Rune {
  char32_t value;      // kReplacementChar when !valid
  std::size_t width;   // bytes taken from the input, at least 1
  bool valid;
};

// Decodes the character at the start of a non-empty text. A byte that does not
// begin a well-formed UTF-8 sequence (overlong forms, surrogates and values
// above U+10FFFF included) decodes alone as an invalid rune of width 1.
[[nodiscard]] Rune DecodeRune(std::string_view s) noexcept;

// The value of a hex digit ('0' to '9', 'a' to 'f', 'A' to 'F'), or 16 for any
// other character: the one test of a hex digit, for the hex codec, integer
// flag values and the withholding of hex runs. Computed with masks, with no
// branch and no table, since the hex codec decodes seeds with it.
[[nodiscard]] constexpr unsigned HexDigitValue(char c) noexcept {
  const std::uint32_t b = static_cast<unsigned char>(c);
  const std::uint32_t decimal = b - 0x30U;           // '0'..'9' to 0..9
  const std::uint32_t letter = (b | 0x20U) - 0x61U;  // 'a'..'f' and 'A'..'F' to 0..5
  // All ones when the value is below the bound; the subtractions above wrap
  // below their range to values of 2^31 and more, which are not.
  const auto below = [](std::uint32_t v, std::uint32_t bound) {
    return (0U - ((v - bound) >> 31U)) & ~(0U - (v >> 31U));
  };
  const std::uint32_t isDecimal = below(decimal, 10U);
  const std::uint32_t isLetter = below(letter, 6U);
  return (decimal & isDecimal) | ((letter + 10U) & isLetter) | (16U & ~(isDecimal | isLetter));
}

// Appends the UTF-8 form of c (which must be a Unicode scalar value).
void AppendUtf8(std::string& out, char32_t c);

// The text in double quotes: \" and \\, the seven named C escapes, \xHH for
// other C0 controls, DEL and each invalid byte; every printable character
// (Unicode letters, marks, numbers, punctuation and symbols, and the ASCII
// space) as it is; any other character as \u and four lower-case hex digits,
// or \U and eight above U+FFFF (C1 controls are \u00HH).
[[nodiscard]] std::string Quote(std::string_view s);

// One character (the first of a non-empty text) in single quotes, with the
// escapes of Quote except that ' is escaped and " is not.
[[nodiscard]] std::string QuoteLetter(std::string_view s);

// True when Quote would escape none of the characters of s but " and \: the
// text is valid UTF-8 and every character is printable.
[[nodiscard]] bool ShowsAsIs(std::string_view s) noexcept;

// A word shown in a message without quotes: s itself when ShowsAsIs, its
// Quote otherwise.
[[nodiscard]] std::string QuoteUnlessShown(std::string_view s);

// True when the text can be shown between back quotes as it is: ShowsAsIs
// (so no tab either, as Quote escapes it) and no back quote.
[[nodiscard]] bool CanBackquote(std::string_view s) noexcept;

// Words as a bracketed, space-separated list, each in back quotes, or quoted
// with Quote when it cannot stand in back quotes: [`a` `b`].
[[nodiscard]] std::string QuoteWordList(std::span<const std::string> words);

}  // namespace orsolan::lib::text
