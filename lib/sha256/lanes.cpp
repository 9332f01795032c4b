#include "lib/sha256/lanes.hpp"

#include <algorithm>
#include <array>

#include "lib/secret/secret.hpp"
#include "lib/sha256/compress.hpp"

namespace orsolan::lib::sha256::detail {

void StoreBigEndian32(std::uint8_t* p, std::uint32_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v >> 24U);
  p[1] = static_cast<std::uint8_t>(v >> 16U);
  p[2] = static_cast<std::uint8_t>(v >> 8U);
  p[3] = static_cast<std::uint8_t>(v);
}

void StoreBigEndian64(std::uint8_t* p, std::uint64_t v) noexcept {
  StoreBigEndian32(p, static_cast<std::uint32_t>(v >> 32U));
  StoreBigEndian32(p + 4, static_cast<std::uint32_t>(v));
}

namespace {

#if defined(ORSOLAN_SHA256_LANES)
using Lane = __m128i;
// A chaining value as two lanes of host-order words.
struct State {
  Lane lo;
  Lane hi;
};

Lane Load(const void* p) noexcept { return _mm_loadu_si128(static_cast<const Lane*>(p)); }
void Store(void* p, Lane v) noexcept { _mm_storeu_si128(static_cast<Lane*>(p), v); }
State LoadState(const SHA_LONG* words) noexcept { return {Load(words), Load(words + 4)}; }

// Reverses the bytes of each 32-bit word (SSE2 has no byte shuffle): turns
// chaining-value words into digest bytes.
Lane SwapWordBytes(Lane x) noexcept {
  x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
  return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}

// The last two lanes of the one block of a 32-byte message that follows
// `before` bytes already hashed: the 0x80 marker, zeros, the bit length.
Lane MarkerLane() noexcept { return _mm_cvtsi32_si128(0x80); }
Lane LengthLane(std::uint64_t before) noexcept {
  const std::uint64_t bits = (before + kDigestSize) * 8;
  return _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(bits)), 0);
}

// One compression of the block b0..b3 from `state`, through a scratch
// context and block, each written with whole-lane stores.
State Compress(SHA256_CTX& ctx, std::uint8_t* block, State state, Lane b0, Lane b1, Lane b2, Lane b3) noexcept {
  Store(ctx.h, state.lo);
  Store(ctx.h + 4, state.hi);
  Store(block, b0);
  Store(block + 16, b1);
  Store(block + 32, b2);
  Store(block + 48, b3);
  CompressBlocks(ctx, block, 1);
  return LoadState(ctx.h);
}

void StoreDigest(std::uint8_t* out, State state) noexcept {
  Store(out, SwapWordBytes(state.lo));
  Store(out + 16, SwapWordBytes(state.hi));
}
#endif

}  // namespace

void Blocks::WriteDigest(const Sha256& hash, DigestOut out) noexcept {
#if defined(ORSOLAN_SHA256_LANES)
  StoreDigest(out.data(), LoadState(hash.ctx_.h));
#else
  for (std::size_t i = 0; i < 8; ++i) StoreBigEndian32(out.data() + 4 * i, hash.ctx_.h[i]);
#endif
}

void Blocks::FinishMac(HmacSha256& mac, DigestOut out) noexcept {
  Sha256& hash = mac.hash_;
#if defined(ORSOLAN_SHA256_LANES)
  const State inner = LoadState(hash.ctx_.h);
  StoreDigest(out.data(), Compress(hash.ctx_, hash.buffer_.data(), LoadState(mac.outer_.data()),
                                   SwapWordBytes(inner.lo), SwapWordBytes(inner.hi), MarkerLane(),
                                   LengthLane(kBlockSize)));
#else
  WriteDigest(hash, mac.innerDigest_);
  hash.Restart(mac.outer_, kBlockSize);
  hash.Update(mac.innerDigest_);
  hash.Pad();
  WriteDigest(hash, out);
#endif
  hash.Restart(mac.inner_, kBlockSize);
}

void Blocks::ExpandRestByUpdate(HmacSha256& mac, std::span<const std::uint8_t> info,
                                std::span<std::uint8_t> out) noexcept {
  std::uint8_t counter = 1;
  for (std::size_t done = kDigestSize; done < out.size(); done += kDigestSize) {
    ++counter;
    mac.Update(out.subspan(done - kDigestSize, kDigestSize));
    mac.Update(info);
    mac.Update(std::span<const std::uint8_t>(&counter, 1));
    if (out.size() - done >= kDigestSize) {
      mac.Final(out.subspan(done).first<kDigestSize>());
    } else {
      std::array<std::uint8_t, kDigestSize> last;
      mac.Final(last);
      std::copy_n(last.begin(), out.size() - done, out.begin() + static_cast<std::ptrdiff_t>(done));
      secret::Wipe(last.data(), last.size());
    }
  }
}

void Blocks::ExpandRestInLanes([[maybe_unused]] HmacSha256& mac, [[maybe_unused]] std::span<const std::uint8_t> info,
                               [[maybe_unused]] std::span<std::uint8_t> out) noexcept {
#if defined(ORSOLAN_SHA256_LANES)
  alignas(16) std::array<std::uint8_t, 32> tail{};
  std::copy(info.begin(), info.end(), tail.begin());
  tail[info.size() + 1] = 0x80;
  StoreBigEndian64(tail.data() + 24, (kBlockSize + kDigestSize + info.size() + 1) * 8);
  const Lane tailLo = Load(tail.data());
  const Lane tailHi = Load(tail.data() + 16);
  // A lane with 0xff at the counter's byte, cut from a constant.
  alignas(16) static constexpr std::array<std::uint8_t, 32> kOneByte = {
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Lane counterMask = Load(kOneByte.data() + 16 - info.size() % 16);
  const bool counterInLo = info.size() < 16;

  const State inner = LoadState(mac.inner_.data());
  const State outer = LoadState(mac.outer_.data());
  const Lane marker = MarkerLane();
  const Lane length = LengthLane(kBlockSize);
  Sha256& scratch = mac.hash_;
  Lane previousLo = Load(out.data());
  Lane previousHi = Load(out.data() + 16);
  unsigned counter = 2;
  for (std::size_t done = kDigestSize; done < out.size(); done += kDigestSize, ++counter) {
    const Lane count = _mm_and_si128(_mm_set1_epi8(static_cast<char>(counter)), counterMask);
    const State innerHash = Compress(scratch.ctx_, scratch.buffer_.data(), inner, previousLo, previousHi,
                                     counterInLo ? _mm_or_si128(tailLo, count) : tailLo,
                                     counterInLo ? tailHi : _mm_or_si128(tailHi, count));
    const State t = Compress(scratch.ctx_, scratch.buffer_.data(), outer, SwapWordBytes(innerHash.lo),
                             SwapWordBytes(innerHash.hi), marker, length);
    previousLo = SwapWordBytes(t.lo);
    previousHi = SwapWordBytes(t.hi);
    if (out.size() - done >= kDigestSize) {
      Store(out.data() + done, previousLo);
      Store(out.data() + done + 16, previousHi);
    } else {
      alignas(16) std::array<std::uint8_t, kDigestSize> last;
      Store(last.data(), previousLo);
      Store(last.data() + 16, previousHi);
      std::copy_n(last.begin(), out.size() - done, out.begin() + static_cast<std::ptrdiff_t>(done));
      secret::Wipe(last.data(), last.size());
    }
  }
  secret::Wipe(tail.data(), tail.size());
  scratch.Restart(mac.inner_, kBlockSize);
#endif
}

}  // namespace orsolan::lib::sha256::detail
