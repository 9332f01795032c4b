#include "lib/eip2333/eip2333.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "lib/eip2333/mod_r.hpp"
#include "lib/sha256/hkdf.hpp"
#include "lib/sha256/hmac.hpp"
#include "lib/text/text.hpp"

namespace orsolan::lib::eip2333 {
namespace {

using error::Fail;
using sha256::HmacSha256;

constexpr std::size_t kHashSize = sha256::kDigestSize;
constexpr std::size_t kOkmSize = kModRInputSize;

constexpr std::string_view kKeygenSalt = "BLS-SIG-KEYGEN-SALT-";

using Digest = secret::Array<kHashSize>;
using Bytes = std::span<const std::uint8_t>;

Bytes AsBytes(std::string_view s) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// HKDF_mod_r always extracts under the same salt, so its HMAC key states are
// computed once per process; every use starts from a clone.
const HmacSha256& KeygenSalt() noexcept {
  static const HmacSha256 salt(AsBytes(kKeygenSalt));
  return salt;
}

}  // namespace

SecretKey HkdfModR(std::span<const std::uint8_t> ikm) noexcept {
  Digest prk;
  HmacSha256 extract = KeygenSalt().Clone();
  extract.Update(ikm);
  extract.Final(prk.span());
  secret::Array<kOkmSize> okm;
  sha256::HkdfExpand(prk.span(), {}, okm.span());
  return ReduceModR(okm.span());
}

LamportSk IkmToLamportSk(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt) noexcept {
  LamportSk lamport;
  Digest prk;
  sha256::HkdfExtract(salt, ikm, prk.span());
  sha256::HkdfExpand(prk.span(), {}, lamport.span());
  return lamport;
}

error::Result<SecretKey> DeriveMasterSk(std::span<const std::uint8_t> seed) {
  if (seed.size() < kMinSeedSize) return Fail("seed must be at least 128 bits");
  return HkdfModR(seed);
}

SecretKey DeriveChildSk(const SecretKey& parent, std::uint32_t index) noexcept {
  return HkdfModR(ParentSkToLamportPk(parent, index).span());
}

error::Result<std::uint32_t> ParsePathIndex(std::string_view component) {
  constexpr std::uint32_t kMaxIndex = 2147483647;
  const auto invalid = [component] { return Fail("invalid index " + text::Quote(component)); };
  std::size_t pos = 0;
  bool negative = false;
  if (!component.empty() && (component.front() == '+' || component.front() == '-')) {
    negative = component.front() == '-';
    pos = 1;
  }
  if (pos == component.size()) return invalid();
  std::uint32_t value = 0;
  for (; pos < component.size(); ++pos) {
    const char c = component[pos];
    if (c < '0' || c > '9') return invalid();
    const auto digit = static_cast<std::uint32_t>(c - '0');
    if (value > (kMaxIndex - digit) / 10) return invalid();
    value = value * 10 + digit;
  }
  // Only "-0" (or "-000") survives with a sign: every other negative is refused.
  if (negative && value != 0) return invalid();
  return value;
}

error::Result<SecretKey> DeriveSkAlongPath(std::span<const std::uint8_t> seed, std::string_view path) {
  if (path.empty()) return Fail("no path");
  if (seed.size() < kMinSeedSize) return Fail("seed must be at least 128 bits");

  SecretKey sk;
  std::size_t i = 0;
  std::size_t start = 0;
  for (;; ++i) {
    const std::size_t slash = path.find('/', start);
    const std::string_view component =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Built only on a failure: the walk itself allocates nothing.
    const auto at = [i] { return " at path component " + std::to_string(i); };

    if (component.empty()) return Fail("no entry" + at());
    if (component == "m") {
      if (i != 0) return Fail("invalid master" + at());
      // The seed's length was checked before the first component.
      sk = HkdfModR(seed);
    } else {
      if (i == 0) return Fail("not master" + at());
      const auto index = ParsePathIndex(component);
      if (!index) return Fail(index.error().Text() + at());
      sk = DeriveChildSk(sk, *index);
    }

    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return sk;
}

}  // namespace orsolan::lib::eip2333
