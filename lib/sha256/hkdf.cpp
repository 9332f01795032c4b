#include "lib/sha256/hkdf.hpp"

#include <algorithm>
#include <array>

#include "lib/secret/secret.hpp"
#include "lib/sha256/hmac.hpp"
#include "lib/sha256/lanes.hpp"

namespace orsolan::lib::sha256 {

void HkdfExtract(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm, DigestOut prk) noexcept {
  static constexpr std::array<std::uint8_t, kDigestSize> kZeroSalt{};
  HmacSha256 mac(salt.empty() ? std::span<const std::uint8_t>(kZeroSalt) : salt);
  mac.Update(ikm);
  mac.Final(prk);
}

void detail::ExpandChecked(std::span<const std::uint8_t> prk, std::span<const std::uint8_t> info,
                           std::span<std::uint8_t> out) noexcept {
  if (out.empty()) return;
  HmacSha256 mac(prk);
  // T(1) = HMAC(PRK, info | 1).
  const std::uint8_t one = 1;
  mac.Update(info);
  mac.Update(std::span<const std::uint8_t>(&one, 1));
  if (out.size() < kDigestSize) {
    alignas(16) std::array<std::uint8_t, kDigestSize> first;
    mac.Final(first);
    std::copy_n(first.begin(), out.size(), out.begin());
    secret::Wipe(first.data(), first.size());
    return;
  }
  mac.Final(out.first<kDigestSize>());
  if (kLanes && info.size() <= kMaxOneBlockInfo) {
    Blocks::ExpandRestInLanes(mac, info, out);
  } else {
    Blocks::ExpandRestByUpdate(mac, info, out);
  }
}

}  // namespace orsolan::lib::sha256
