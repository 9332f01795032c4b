#include "lib/sha256/hmac.hpp"

#include <algorithm>

#include "lib/secret/secret.hpp"
#include "lib/sha256/compress.hpp"
#include "lib/sha256/lanes.hpp"

namespace orsolan::lib::sha256 {

HmacSha256::HmacSha256(std::span<const std::uint8_t> key) noexcept {
  // A key longer than a block is replaced by its digest (RFC 2104).
  std::array<std::uint8_t, kBlockSize> block{};
  if (key.size() > kBlockSize) {
    Sha256::Hash(key, std::span<std::uint8_t, kDigestSize>(block.data(), kDigestSize));
  } else {
    std::copy(key.begin(), key.end(), block.begin());
  }

  // The state after the padded key block: the start of every inner (or
  // outer) hash under this key.
  const auto padState = [this, &block](std::uint8_t pad, Sha256::ChainingValue& state) {
    for (std::uint8_t& b : block) b ^= pad;
    hash_.Restart(kInitialState, 0);
    hash_.Compress(block.data(), 1);
    std::copy(std::begin(hash_.ctx_.h), std::end(hash_.ctx_.h), state.begin());
    for (std::uint8_t& b : block) b ^= pad;
  };
  padState(detail::kInnerPad, inner_);
  padState(detail::kOuterPad, outer_);
  secret::Wipe(block.data(), block.size());
  hash_.Restart(inner_, kBlockSize);
}

HmacSha256::HmacSha256(CloneTag, const HmacSha256& other) noexcept : inner_(other.inner_), outer_(other.outer_) {
  hash_.Restart(inner_, kBlockSize);
}

HmacSha256::~HmacSha256() {
  secret::Wipe(inner_.data(), sizeof inner_);
  secret::Wipe(outer_.data(), sizeof outer_);
  secret::Wipe(innerDigest_.data(), innerDigest_.size());
}

HmacSha256 HmacSha256::Clone() const noexcept { return HmacSha256(CloneTag{}, *this); }

void HmacSha256::Final(DigestOut out) noexcept {
  hash_.Pad();
  detail::Blocks::FinishMac(*this, out);
}

}  // namespace orsolan::lib::sha256
