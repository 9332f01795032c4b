#include "lib/hex/hex.hpp"

#include <array>

#include "lib/text/text.hpp"

namespace orsolan::lib::hex {
namespace {

constexpr char kDigits[] = "0123456789abcdef";
constexpr std::uint8_t kNotHex = 0xFF;

// Digit value of every byte, kNotHex for the rest: one lookup per character
// keeps decoding linear and branch-light on long texts.
constexpr std::array<std::uint8_t, 256> kValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotHex);
  for (unsigned c = 0; c < 10; ++c) values['0' + c] = static_cast<std::uint8_t>(c);
  for (unsigned c = 0; c < 6; ++c) {
    values['a' + c] = static_cast<std::uint8_t>(10 + c);
    values['A' + c] = static_cast<std::uint8_t>(10 + c);
  }
  return values;
}();

std::uint8_t valueOf(char c) noexcept { return kValues[static_cast<unsigned char>(c)]; }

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

// Checks text and, when out is not empty, writes its bytes there (out then
// holds at least text.size() / 2 bytes). On error the bytes written so far are
// wiped.
error::Status decode(std::string_view text, std::span<std::uint8_t> out) {
  const std::size_t pairs = text.size() / 2;
  const bool write = !out.empty();
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::uint8_t hi = valueOf(text[2 * i]);
    const std::uint8_t lo = valueOf(text[2 * i + 1]);
    if (((hi | lo) & 0xF0U) != 0) {
      if (write) secret::Wipe(out.data(), i);
      return error::Fail(invalidCharacter(text.substr(hi == kNotHex ? 2 * i : 2 * i + 1)));
    }
    if (write) out[i] = static_cast<std::uint8_t>((hi << 4U) | lo);
  }
  if (text.size() % 2 != 0) {
    if (write) secret::Wipe(out.data(), pairs);
    if (valueOf(text.back()) == kNotHex) return error::Fail(invalidCharacter(text.substr(text.size() - 1)));
    return error::Fail("odd length hex string");
  }
  return {};
}

template <class Out>
void encodeInto(Out& out, std::span<const std::uint8_t> bytes) {
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4U]);
    out.push_back(kDigits[b & 0xFU]);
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
