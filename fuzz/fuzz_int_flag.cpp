// The conversion of integer and on/off flag values. A reference reading of
// the integer grammar, with 128-bit arithmetic, must agree with ParseInt64 on
// every text: the same value for an accepted text, and for a refused one the
// same reason ("invalid syntax" for a text outside the grammar, "value out of
// range" for a well-formed integer outside 64 signed bits) in the same words,
// which quote the text as every message shows an echoed word: withheld
// (lib/withhold) when it has the shape of a secret typed in the wrong place.
// The grammar: an optional sign; then 0x/0X, 0o/0O or 0b/0B followed by at
// least one digit of that base, or a 0 followed by octal digits, or decimal
// digits; one underscore may stand between two digits or right after a
// prefix. Nothing else, no white space. The on/off parser accepts exactly
// twelve words.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "lib/command/convert.hpp"
#include "lib/text/text.hpp"
#include "lib/withhold/withhold.hpp"

namespace {

using Int128 = __int128;

enum class Verdict { Value, Syntax, Range };

struct Reading {
  Verdict verdict = Verdict::Syntax;
  std::int64_t value = 0;
};

int digitIn(char c, int base) {
  int d = 99;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
  return d < base ? d : -1;
}

Reading reference(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  bool underscoreMayFollow = false;  // right after a prefix
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X' || s[1] == 'o' || s[1] == 'O' || s[1] == 'b' || s[1] == 'B') &&
      s.size() > 2) {
    base = (s[1] == 'x' || s[1] == 'X') ? 16 : (s[1] == 'o' || s[1] == 'O') ? 8 : 2;
    s.remove_prefix(2);
    underscoreMayFollow = true;
  } else if (s.size() >= 2 && s[0] == '0') {
    base = 8;
  }
  if (s.empty()) return {};

  // Digits and single underscores, each underscore between two digits (or
  // after the prefix), the text ending in a digit.
  Int128 magnitude = 0;
  bool saturated = false;
  bool previousWasDigit = underscoreMayFollow;
  std::size_t digits = 0;
  for (const char c : s) {
    if (c == '_') {
      if (!previousWasDigit) return {};
      previousWasDigit = false;
      continue;
    }
    const int d = digitIn(c, base);
    if (d < 0) return {};
    ++digits;
    previousWasDigit = true;
    if (!saturated) {
      magnitude = magnitude * base + d;
      if (magnitude > (Int128{1} << 64)) saturated = true;
    }
  }
  if (digits == 0 || !previousWasDigit) return {};

  const Int128 value = negative ? -magnitude : magnitude;
  if (saturated || value > std::numeric_limits<std::int64_t>::max() || value < std::numeric_limits<std::int64_t>::min()) {
    return {Verdict::Range, 0};
  }
  return {Verdict::Value, static_cast<std::int64_t>(value)};
}

// The text as the messages show it. Which texts are withheld is the rule of
// lib/withhold, checked by its own tests and the dispatch target; this target
// holds the integer grammar.
std::string shownAs(std::string_view text) { return orsolan::lib::withhold::Withhold(text); }

[[noreturn]] void broken(const char* rule, std::string_view text, const std::string& got) {
  std::fprintf(stderr, "contract broken: %s\ntext: %s\ngot: %s\n", rule, orsolan::lib::text::Quote(text).c_str(),
               got.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Reading want = reference(text);
  const auto got = orsolan::lib::command::ParseInt64(text);
  const std::string quoted = orsolan::lib::text::Quote(shownAs(text));
  switch (want.verdict) {
    case Verdict::Value:
      if (!got) broken("an integer of the grammar in range is accepted", text, got.error().Text());
      if (*got != want.value) broken("the value is the reference's", text, std::to_string(*got));
      break;
    case Verdict::Syntax:
      if (got) broken("a text outside the grammar is refused", text, std::to_string(*got));
      if (got.error().Text() != "parsing " + quoted + ": invalid syntax") broken("invalid syntax", text, got.error().Text());
      break;
    case Verdict::Range:
      if (got) broken("an integer beyond 64 bits is refused", text, std::to_string(*got));
      if (got.error().Text() != "parsing " + quoted + ": value out of range") {
        broken("value out of range", text, got.error().Text());
      }
      break;
  }

  static constexpr std::array<std::string_view, 6> kOn = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> kOff = {"0", "f", "F", "FALSE", "false", "False"};
  const bool on = std::find(kOn.begin(), kOn.end(), text) != kOn.end();
  const bool off = std::find(kOff.begin(), kOff.end(), text) != kOff.end();
  const auto b = orsolan::lib::command::ParseBool(text);
  if (on || off) {
    if (!b || *b != on) broken("the on/off words", text, b ? (*b ? "on" : "off") : b.error().Text());
  } else if (b || b.error().Text() != "parsing " + quoted + ": invalid syntax") {
    broken("any other on/off text is invalid syntax", text, b ? "accepted" : b.error().Text());
  }
  return 0;
}
