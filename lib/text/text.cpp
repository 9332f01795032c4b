#include "lib/text/text.hpp"

#include <algorithm>
#include <cstdint>

#include <utf8proc.h>

namespace orsolan::lib::text {
namespace {

constexpr Rune kInvalid{kReplacementChar, 1, false};

bool IsContinuation(unsigned char b) noexcept { return (b & 0xC0U) == 0x80U; }

// Letters, marks, numbers, punctuation, symbols and the ASCII space. ASCII is
// answered here, so utf8proc's tables (hundreds of KiB) are only read for a
// message that holds other characters.
bool IsPrintable(char32_t c) noexcept {
  if (c < 0x80) return c >= 0x20 && c < 0x7F;
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_SO;
}

void AppendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out.append(prefix);
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xFU]);
}

void AppendHexByte(std::string& out, const char* prefix, unsigned value) { AppendHex(out, prefix, value, 2); }

// Appends one decoded character of s in quoted form; quote is the delimiter
// that must be escaped.
void AppendQuotedRune(std::string& out, std::string_view s, const Rune& r, char quote) {
  if (!r.valid) {
    AppendHexByte(out, "\\x", static_cast<unsigned char>(s.front()));
    return;
  }
  const char32_t c = r.value;
  if (c == static_cast<char32_t>(quote) || c == U'\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(c));
    return;
  }
  switch (c) {
    case U'\a': out.append("\\a"); return;
    case U'\b': out.append("\\b"); return;
    case U'\f': out.append("\\f"); return;
    case U'\n': out.append("\\n"); return;
    case U'\r': out.append("\\r"); return;
    case U'\t': out.append("\\t"); return;
    case U'\v': out.append("\\v"); return;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    AppendHexByte(out, "\\x", static_cast<unsigned>(c));
  } else if (IsPrintable(c)) {
    out.append(s.substr(0, r.width));
  } else if (c <= 0xFFFF) {
    AppendHex(out, "\\u", static_cast<unsigned>(c), 4);
  } else {
    AppendHex(out, "\\U", static_cast<unsigned>(c), 8);
  }
}

}  // namespace

Rune DecodeRune(std::string_view s) noexcept {
  if (s.empty()) return kInvalid;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1, true};

  // Lead byte: sequence length and the allowed range of the second byte,
  // which is what excludes overlong forms, surrogates and values past U+10FFFF.
  std::size_t width = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  char32_t value = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    width = 2;
    value = b0 & 0x1FU;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    width = 3;
    value = b0 & 0x0FU;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    width = 4;
    value = b0 & 0x07U;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return kInvalid;
  }
  if (s.size() < width) return kInvalid;
  const auto b1 = static_cast<unsigned char>(s[1]);
  if (b1 < lo || b1 > hi) return kInvalid;
  value = (value << 6U) | (b1 & 0x3FU);
  for (std::size_t i = 2; i < width; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (!IsContinuation(b)) return kInvalid;
    value = (value << 6U) | (b & 0x3FU);
  }
  return {value, width, true};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0U | (c >> 6U)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0U | (c >> 12U)));
    out.push_back(static_cast<char>(0x80U | ((c >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  } else {
    out.push_back(static_cast<char>(0xF0U | (c >> 18U)));
    out.push_back(static_cast<char>(0x80U | ((c >> 12U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | ((c >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  }
}

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  while (!s.empty()) {
    const Rune r = DecodeRune(s);
    AppendQuotedRune(out, s, r, '"');
    s.remove_prefix(r.width);
  }
  out.push_back('"');
  return out;
}

std::string QuoteLetter(std::string_view s) {
  std::string out = "'";
  if (!s.empty()) AppendQuotedRune(out, s, DecodeRune(s), '\'');
  out.push_back('\'');
  return out;
}

bool ShowsAsIs(std::string_view s) noexcept {
  while (!s.empty()) {
    const Rune r = DecodeRune(s);
    if (!r.valid || !IsPrintable(r.value)) return false;
    s.remove_prefix(r.width);
  }
  return true;
}

std::string QuoteUnlessShown(std::string_view s) { return ShowsAsIs(s) ? std::string(s) : Quote(s); }

bool CanBackquote(std::string_view s) noexcept {
  return s.find('`') == std::string_view::npos && ShowsAsIs(s);
}

std::string QuoteWordList(std::span<const std::string> words) {
  std::string out = "[";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0) out.push_back(' ');
    if (CanBackquote(words[i])) {
      out.append("`").append(words[i]).append("`");
    } else {
      out.append(Quote(words[i]));
    }
  }
  out.push_back(']');
  return out;
}

}  // namespace orsolan::lib::text
