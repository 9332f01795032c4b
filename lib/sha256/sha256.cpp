#include "lib/sha256/sha256.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "lib/secret/secret.hpp"
#include "lib/sha256/compress.hpp"
#include "lib/sha256/lanes.hpp"

namespace orsolan::lib::sha256 {
namespace {


}  // namespace

Sha256::Sha256() noexcept : ctx_{} { Restart(kInitialState, 0); }

Sha256::~Sha256() {
  secret::Wipe(&ctx_, sizeof ctx_);
  secret::Wipe(buffer_.data(), buffer_.size());
}

void Sha256::Restart(const ChainingValue& state, std::uint64_t length) noexcept {
  std::copy(state.begin(), state.end(), ctx_.h);
  buffered_ = 0;
  length_ = length;
}

void Sha256::Compress(const std::uint8_t* blocks, std::size_t count) noexcept {
  CompressBlocks(ctx_, blocks, count);
}

void Sha256::Update(std::span<const std::uint8_t> data) noexcept {
  // An empty span may carry a null pointer, which memcpy must not be given.
  if (data.empty()) return;
  const std::uint8_t* p = data.data();
  std::size_t size = data.size();
  length_ += size;
  if (buffered_ != 0) {
    const std::size_t take = std::min(kBlockSize - buffered_, size);
    std::memcpy(buffer_.data() + buffered_, p, take);
    buffered_ += take;
    p += take;
    size -= take;
    if (buffered_ < kBlockSize) return;
    Compress(buffer_.data(), 1);
    buffered_ = 0;
  }
  if (const std::size_t blocks = size / kBlockSize; blocks != 0) {
    Compress(p, blocks);
    p += blocks * kBlockSize;
    size -= blocks * kBlockSize;
  }
  if (size != 0) {
    std::memcpy(buffer_.data(), p, size);
    buffered_ = size;
  }
}

void Sha256::Pad() noexcept {
  buffer_[buffered_++] = 0x80;
  if (buffered_ > detail::kLengthOffset) {
    std::memset(buffer_.data() + buffered_, 0, kBlockSize - buffered_);
    Compress(buffer_.data(), 1);
    buffered_ = 0;
  }
  std::memset(buffer_.data() + buffered_, 0, detail::kLengthOffset - buffered_);
  detail::StoreBigEndian64(buffer_.data() + detail::kLengthOffset, length_ * 8);
  Compress(buffer_.data(), 1);
}

void Sha256::Final(DigestOut out) noexcept {
  Pad();
  detail::Blocks::WriteDigest(*this, out);
  Restart(kInitialState, 0);
}

void Sha256::Hash(std::span<const std::uint8_t> data, DigestOut out) noexcept {
  Sha256 hash;
  hash.Update(data);
  hash.Final(out);
}

}  // namespace orsolan::lib::sha256
