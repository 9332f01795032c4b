// The hex codec: decode(encode(x)) == x for any bytes, and on any text the
// decoder agrees with a plain reading of its contract. A text decodes when it
// is all hex digits in pairs, to the bytes those pairs spell; otherwise the
// error names the first character that is not a digit (its code point and
// the character as it stands in the text, U+FFFD for a byte that is not valid
// UTF-8), or says the length is odd when every character is a digit. Into a
// caller's buffer, a failure leaves nothing of the text behind.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lib/hex/hex.hpp"
#include "lib/text/text.hpp"

namespace {

using orsolan::lib::text::DecodeRune;

[[noreturn]] void broken(const char* rule, std::string_view text, const std::string& detail) {
  std::fprintf(stderr, "contract broken: %s\ntext (%zu bytes): ", rule, text.size());
  for (const char c : text) std::fprintf(stderr, "%02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n%s\n", detail.c_str());
  std::abort();
}

int digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What the error for the character at text[at] must say.
std::string expectedCharacterError(std::string_view text, std::size_t at) {
  const auto rune = DecodeRune(text.substr(at));
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(rune.value));
  std::string shown;
  if (rune.valid) {
    shown = orsolan::lib::text::QuoteLetter(text.substr(at, rune.width));
  } else {
    shown = orsolan::lib::text::QuoteLetter("\xef\xbf\xbd");
  }
  return std::string("invalid hex character ") + code + " " + shown;
}

void checkDecode(std::string_view text) {
  std::size_t firstBad = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (digit(text[i]) < 0) {
      firstBad = i;
      break;
    }
  }
  const auto decoded = orsolan::lib::hex::Decode(text);

  if (firstBad < text.size()) {
    const std::string expected = expectedCharacterError(text, firstBad);
    if (decoded) broken("a text with a non-digit is refused", text, expected);
    if (decoded.error().Text() != expected) broken("the first non-digit is named", text, decoded.error().Text());
  } else if (text.size() % 2 != 0) {
    if (decoded || decoded.error().Text() != "odd length hex string") {
      broken("an odd number of digits is refused as such", text, decoded ? "decoded" : decoded.error().Text());
    }
  } else {
    if (!decoded) broken("digits in pairs decode", text, decoded.error().Text());
    if (decoded->size() != text.size() / 2) broken("one byte per pair", text, "");
    for (std::size_t i = 0; i < decoded->size(); ++i) {
      if ((*decoded)[i] != digit(text[2 * i]) * 16 + digit(text[2 * i + 1])) broken("the bytes the pairs spell", text, "");
    }
  }

  // Into a buffer of the caller's, which may also be too small.
  std::vector<std::uint8_t> out(text.size() / 2 + 2, 0xA5);
  for (const std::size_t room : {out.size(), text.size() / 2, text.size() / 2 == 0 ? 0 : text.size() / 2 - 1}) {
    std::fill(out.begin(), out.end(), 0xA5);
    const auto into = orsolan::lib::hex::DecodeInto(text, std::span(out).first(room));
    if (decoded) {
      if (room < text.size() / 2) {
        if (into || into.error().Text() != "hex output buffer too small") broken("a short buffer is refused", text, "");
      } else if (!into || *into != decoded->size() || !std::equal(decoded->span().begin(), decoded->span().end(), out.begin())) {
        broken("DecodeInto writes what Decode gives", text, "");
      }
    } else {
      if (into || into.error() != decoded.error()) broken("DecodeInto fails as Decode does", text, "");
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != 0xA5 && out[i] != 0) broken("a failure leaves nothing of the text in the buffer", text, "");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As bytes to encode and back.
  const std::span<const std::uint8_t> bytes(data, size);
  const auto secretText = orsolan::lib::hex::Encode(bytes);
  const std::string text = orsolan::lib::hex::EncodeToString(bytes);
  if (secretText.view() != text || text.size() != 2 * size) broken("both encoders agree", text, "");
  for (const char c : text) {
    if (digit(c) < 0 || (c >= 'A' && c <= 'F')) broken("encoding is lower-case hex", text, "");
  }
  const auto back = orsolan::lib::hex::Decode(text);
  if (!back || !std::equal(bytes.begin(), bytes.end(), back->span().begin(), back->span().end())) {
    broken("decode(encode(x)) == x", text, back ? "other bytes" : back.error().Text());
  }

  // As a text to decode.
  checkDecode(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
