// Flag value conversion: the integer and on/off parsers, and the storing of
// a value in a flag with the "invalid argument" error when it does not convert.
#include "lib/command/convert.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <string>

#include "lib/command/internal.hpp"
#include "lib/secret/secret.hpp"
#include "lib/text/text.hpp"
#include "lib/withhold/withhold.hpp"

namespace orsolan::lib::command {
namespace {

std::unexpected<error::Error> syntaxError(std::string_view text) {
  return error::Fail("parsing " + text::Quote(withhold::Withhold(text)) + ": invalid syntax");
}

std::unexpected<error::Error> rangeError(std::string_view text) {
  return error::Fail("parsing " + text::Quote(withhold::Withhold(text)) + ": value out of range");
}

// The value of c as a digit in base, or base itself when it is none.
unsigned digitValue(char c, unsigned base) noexcept {
  const unsigned d = text::HexDigitValue(c);  // bases go up to 16
  return d < base ? d : base;
}

// How a flag is named in a conversion error: its letter form too, if it has one.
std::string displayName(const Flag& f) {
  std::string out;
  if (f.shorthand != 0) out.append("-").append(1, f.shorthand).append(", ");
  return out.append("--").append(f.name);
}

Status invalidArgument(const Flag& f, std::string_view value, const Error& why) {
  std::string message = "invalid argument ";
  message.append(text::Quote(withhold::Withhold(value)))
      .append(" for ")
      .append(text::Quote(displayName(f)))
      .append(" flag: ");
  return error::Fail(message.append(why.Text()));
}

}  // namespace

error::Result<std::int64_t> ParseInt64(std::string_view text) {
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return syntaxError(text);

  unsigned base = 10;
  // After a prefix an underscore may follow at once, as if the prefix were a digit.
  bool afterDigit = false;
  if (rest.size() >= 3 && rest.front() == '0') {
    switch (rest[1]) {
      case 'x': case 'X': base = 16; break;
      case 'o': case 'O': base = 8; break;
      case 'b': case 'B': base = 2; break;
      default: break;
    }
    if (base != 10) {
      rest.remove_prefix(2);
      afterDigit = true;
    }
  }
  // Otherwise a leading 0 means octal, the 0 being a digit of the number.
  if (base == 10 && rest.size() >= 2 && rest.front() == '0') base = 8;

  // Syntax over the whole text first: digits of the base, and underscores
  // only between digits (or right after a prefix).
  bool sawDigit = false;
  for (const char c : rest) {
    if (c == '_') {
      if (!afterDigit) return syntaxError(text);
      afterDigit = false;
      continue;
    }
    if (digitValue(c, base) == base) return syntaxError(text);
    afterDigit = true;
    sawDigit = true;
  }
  if (!afterDigit || !sawDigit) return syntaxError(text);

  // Then the magnitude, which may reach 2^63 for a negative number.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63U;
  const std::uint64_t max = negative ? kLimit : kLimit - 1;
  std::uint64_t magnitude = 0;
  for (const char c : rest) {
    if (c == '_') continue;
    const unsigned d = digitValue(c, base);
    if (magnitude > (max - d) / base) return rangeError(text);
    magnitude = magnitude * base + d;
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  if (magnitude == kLimit) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(magnitude);
}

error::Result<bool> ParseBool(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kOn = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> kOff = {"0", "f", "F", "FALSE", "false", "False"};
  for (const auto word : kOn) {
    if (text == word) return true;
  }
  for (const auto word : kOff) {
    if (text == word) return false;
  }
  return syntaxError(text);
}

std::string Decimal(std::int64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

Status SetFlagValue(Flag& f, std::string_view value) {
  switch (f.kind) {
    case FlagKind::String:
      // A longer value would move to a new buffer and free the old one as it is.
      secret::WipeString(f.stringValue);
      f.stringValue.assign(value);
      break;
    case FlagKind::Int: {
      auto v = ParseInt64(value);
      if (!v) return invalidArgument(f, value, v.error());
      f.intValue = *v;
      f.stringValue = Decimal(*v);
      break;
    }
    case FlagKind::Bool: {
      auto v = ParseBool(value);
      if (!v) return invalidArgument(f, value, v.error());
      f.boolValue = *v;
      f.stringValue = *v ? "true" : "false";
      break;
    }
  }
  f.changed = true;
  return {};
}

}  // namespace orsolan::lib::command
