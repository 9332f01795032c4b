#include "lib/hex/hex.hpp"

#include <array>
#include <cstdint>

#include "lib/text/text.hpp"

namespace orsolan::lib::hex {
namespace {

// Seeds and keys pass through here, so neither direction indexes a table
// with a secret or branches on one: each digit is computed with masks, and a
// text's validity is gathered over all of it before anything depends on it.

// All ones when a < b, else zero; for a and b below 2^31.
constexpr std::uint32_t lessMask(std::uint32_t a, std::uint32_t b) noexcept { return 0U - ((a - b) >> 31U); }

struct Digit {
  std::uint32_t value;  // 0 to 15 for a hex digit, 0 for anything else
  std::uint32_t bad;    // 1 when c is not a hex digit, else 0
};

constexpr Digit digitOf(char c) noexcept {
  const std::uint32_t v = text::HexDigitValue(c);  // 16 for anything else
  return {v & 0xFU, v >> 4U};
}

// The lower-case digit of a nibble: '0' + n, and 39 more from 'a' on.
constexpr char digitChar(std::uint32_t nibble) noexcept {
  return static_cast<char>(0x30U + nibble + (lessMask(9U, nibble) & 39U));
}

// "invalid hex character U+XXXX 'c'" for the character that starts rest. Only
// that one character is shown; an invalid byte is shown as U+FFFD itself, never
// raw.
error::Error invalidCharacter(std::string_view rest) {
  const text::Rune rune = text::DecodeRune(rest);
  std::string message = "invalid hex character U+";
  char32_t code = rune.value;
  std::array<char, 8> digits{};
  std::size_t count = 0;
  do {
    digits[count++] = "0123456789ABCDEF"[code & 0xFU];
    code >>= 4U;
  } while (code != 0);
  for (; count < 4; ++count) digits[count] = '0';
  while (count > 0) message.push_back(digits[--count]);
  message.push_back(' ');
  if (rune.valid) {
    message.append(text::QuoteLetter(rest.substr(0, rune.width)));
  } else {
    std::string replacement;
    text::AppendUtf8(replacement, text::kReplacementChar);
    message.append(text::QuoteLetter(replacement));
  }
  return error::Error(std::move(message));
}

// The first character of text that is not a hex digit; text holds one. Only
// a text that failed is searched, so the branch here reveals nothing of a
// seed that decodes.
std::size_t firstNonDigit(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size() && digitOf(text[i]).bad == 0) ++i;
  return i;
}

// Checks text and, when out is not empty, writes its bytes there (out then
// holds at least text.size() / 2 bytes). On error the bytes written are wiped.
error::Status decode(std::string_view text, std::span<std::uint8_t> out) {
  const std::size_t pairs = text.size() / 2;
  const bool write = !out.empty();
  std::uint32_t bad = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    const Digit hi = digitOf(text[2 * i]);
    const Digit lo = digitOf(text[2 * i + 1]);
    bad |= hi.bad | lo.bad;
    if (write) out[i] = static_cast<std::uint8_t>((hi.value << 4U) | lo.value);
  }
  if (text.size() % 2 != 0) bad |= digitOf(text.back()).bad;
  if (bad == 0 && text.size() % 2 == 0) return {};
  if (write) secret::Wipe(out.data(), pairs);
  if (bad != 0) return error::Fail(invalidCharacter(text.substr(firstNonDigit(text))));
  return error::Fail("odd length hex string");
}

template <class Out>
void encodeInto(Out& out, std::span<const std::uint8_t> bytes) {
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out.push_back(digitChar(b >> 4U));
    out.push_back(digitChar(b & 0xFU));
  }
}

}  // namespace

secret::String Encode(std::span<const std::uint8_t> bytes) {
  secret::String out;
  encodeInto(out, bytes);
  return out;
}

std::string EncodeToString(std::span<const std::uint8_t> bytes) {
  std::string out;
  encodeInto(out, bytes);
  return out;
}

error::Result<std::size_t> DecodeInto(std::string_view text, std::span<std::uint8_t> out) {
  const std::size_t size = text.size() / 2;
  if (out.size() < size) {
    // A bad text is the more useful report, so check it before blaming the buffer.
    if (auto checked = decode(text, {}); !checked) return error::Fail(checked.error());
    return error::Fail("hex output buffer too small");
  }
  if (auto decoded = decode(text, out.first(size)); !decoded) return error::Fail(decoded.error());
  return size;
}

error::Result<secret::Bytes> Decode(std::string_view text) {
  secret::Bytes bytes(text.size() / 2);
  if (auto decoded = DecodeInto(text, bytes.span()); !decoded) return error::Fail(decoded.error());
  return bytes;
}

}  // namespace orsolan::lib::hex
