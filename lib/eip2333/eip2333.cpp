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

// The draft's HKDF_mod_r always extracts under the same salt, so its HMAC
// key states are computed once per process; every use starts from a clone.
const HmacSha256& KeygenSalt() noexcept {
  static const HmacSha256 salt(AsBytes(kKeygenSalt));
  return salt;
}

// The 17 September 2020 form's first salt, SHA-256 of the same text; the
// loop hashes it again only when a result is zero, which no input is known
// to give.
const std::array<std::uint8_t, kHashSize>& HashedKeygenSalt() noexcept {
  static const std::array<std::uint8_t, kHashSize> salt = [] {
    std::array<std::uint8_t, kHashSize> digest{};
    sha256::Sha256::Hash(AsBytes(kKeygenSalt), digest);
    return digest;
  }();
  return salt;
}

const HmacSha256& HashedKeygenSaltKey() noexcept {
  static const HmacSha256 salt(HashedKeygenSalt());
  return salt;
}

// I2OSP(L, 2) for L = 48, the info of the 17 September 2020 form (its
// key_info is empty).
constexpr std::array<std::uint8_t, 2> kOkmLengthInfo = {0, kOkmSize};
// I2OSP(0, 1), appended to the input key material.
constexpr std::array<std::uint8_t, 1> kIkmSuffix = {0};

bool IsZero(const SecretKey& key) noexcept {
  std::uint8_t any = 0;
  for (const std::uint8_t b : key.span()) any |= b;
  return any == 0;
}

}  // namespace

SecretKey HkdfModRDraft(std::span<const std::uint8_t> ikm) noexcept {
  Digest prk;
  HmacSha256 extract = KeygenSalt().Clone();
  extract.Update(ikm);
  extract.Final(prk.span());
  secret::Array<kOkmSize> okm;
  sha256::HkdfExpand(prk.span(), {}, okm.span());
  return ReduceModR(okm.span());
}

SecretKey HkdfModRSep2020(std::span<const std::uint8_t> ikm) noexcept {
  std::array<std::uint8_t, kHashSize> salt = HashedKeygenSalt();
  for (bool first = true;; first = false) {
    Digest prk;
    {
      // The salt is public: only the first round's key states are kept.
      HmacSha256 extract = first ? HashedKeygenSaltKey().Clone() : HmacSha256(salt);
      extract.Update(ikm);
      extract.Update(kIkmSuffix);
      extract.Final(prk.span());
    }
    secret::Array<kOkmSize> okm;
    sha256::HkdfExpand(prk.span(), kOkmLengthInfo, okm.span());
    SecretKey sk = ReduceModR(okm.span());
    if (!IsZero(sk)) return sk;
    const std::array<std::uint8_t, kHashSize> previous = salt;
    sha256::Sha256::Hash(previous, salt);
  }
}

SecretKey HkdfModR(Revision revision, std::span<const std::uint8_t> ikm) noexcept {
  return revision == Revision::kDraft ? HkdfModRDraft(ikm) : HkdfModRSep2020(ikm);
}

namespace {

const char* ShortSeedText(Revision revision) noexcept {
  return revision == Revision::kDraft ? "seed must be at least 128 bits" : "seed must be at least 256 bits";
}

}  // namespace

error::Result<SecretKey> DeriveMasterSk(std::span<const std::uint8_t> seed, Revision revision) {
  if (seed.size() < MinSeedSize(revision)) return Fail(ShortSeedText(revision));
  return HkdfModR(revision, seed);
}

SecretKey DeriveChildSk(const SecretKey& parent, std::uint32_t index, Revision revision) noexcept {
  return HkdfModR(revision, ParentSkToLamportPk(parent, index).span());
}

SecretKey DeriveDescendantSk(const SecretKey& parent, std::span<const std::uint32_t> path, Revision revision) noexcept {
  SecretKey sk = parent.Clone();
  for (const std::uint32_t index : path) sk = DeriveChildSk(sk, index, revision);
  return sk;
}

SecretKey SigningSkBelowParent(const SecretKey& parent, std::uint32_t account, Revision revision) noexcept {
  const std::array<std::uint32_t, 3> path = {account, 0, 0};
  return DeriveDescendantSk(parent, path, revision);
}

SecretKey WithdrawalSkBelowParent(const SecretKey& parent, std::uint32_t account, Revision revision) noexcept {
  const std::array<std::uint32_t, 2> path = {account, 0};
  return DeriveDescendantSk(parent, path, revision);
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

error::Result<SecretKey> DeriveSkAlongPath(std::span<const std::uint8_t> seed, std::string_view path,
                                           Revision revision) {
  if (path.empty()) return Fail("no path");
  // The master key before the walk, so that its check of the seed's length
  // comes before any component's.
  auto master = DeriveMasterSk(seed, revision);
  if (!master) return Fail(master.error());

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
      sk = std::move(*master);  // "m" stands only first
    } else {
      if (i == 0) return Fail("not master" + at());
      const auto index = ParsePathIndex(component);
      if (!index) return Fail(index.error().Text() + at());
      sk = DeriveChildSk(sk, *index, revision);
    }

    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return sk;
}

}  // namespace orsolan::lib::eip2333
