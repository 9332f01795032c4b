// The password's normal form: NFKD by utf8proc, into buffers that wipe
// themselves (utf8proc's own allocating calls would leave the password in
// freed memory).
#include <utf8proc.h>

#include "lib/keystore/keystore.hpp"

namespace orsolan::lib::keystore {
namespace {

constexpr auto kNfkd = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT);

bool isControl(utf8proc_int32_t c) noexcept { return c <= 0x1f || (c >= 0x7f && c <= 0x9f); }

}  // namespace

error::Result<secret::String> NormalisePassword(std::string_view password) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(password.data());
  const auto length = static_cast<utf8proc_ssize_t>(password.size());
  // The first call only counts the code points of the decomposition.
  const utf8proc_ssize_t count = utf8proc_decompose(bytes, length, nullptr, 0, kNfkd);
  if (count < 0) return error::Fail("not valid UTF-8");

  secret::Bytes points(static_cast<std::size_t>(count) * sizeof(utf8proc_int32_t));
  auto* buffer = reinterpret_cast<utf8proc_int32_t*>(points.data());
  if (utf8proc_decompose(bytes, length, buffer, count, kNfkd) != count) {
    return error::Fail("not valid UTF-8");
  }

  secret::String normal;
  normal.reserve(static_cast<std::size_t>(count) * 4);
  secret::Array<4> encoded;
  for (utf8proc_ssize_t i = 0; i < count; ++i) {
    if (isControl(buffer[i])) continue;
    const utf8proc_ssize_t n = utf8proc_encode_char(buffer[i], encoded.data());
    normal.append(std::string_view(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(n)));
  }
  return normal;
}

std::size_t CountCodePoints(std::string_view text) noexcept {
  std::size_t count = 0;
  for (const char c : text) {
    // Every byte but a continuation byte (10xxxxxx) starts a code point.
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++count;
  }
  return count;
}

}  // namespace orsolan::lib::keystore
