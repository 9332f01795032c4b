// The only file that calls OpenSSL's low-level SHA-256 interface. OpenSSL 3
// marks it deprecated in favour of EVP, whose per-call dispatch costs more
// than a compression; it is still part of the library's API.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "lib/sha256/sha256.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "lib/secret/secret.hpp"

// Where SSE2 is part of the architecture (every x86-64), the hot fixed-shape
// blocks are assembled in 16-byte lanes; ORSOLAN_SHA256_PORTABLE selects the
// plain path everywhere, so tests can check it too.
#if defined(__SSE2__) && !defined(ORSOLAN_SHA256_PORTABLE)
#include <emmintrin.h>
#define ORSOLAN_SHA256_LANES 1
#endif

namespace orsolan::lib::sha256 {
namespace {

constexpr std::size_t kLengthOffset = kBlockSize - 8;
constexpr std::uint8_t kInnerPad = 0x36;
constexpr std::uint8_t kOuterPad = 0x5c;
constexpr std::string_view kChunkSizes = "chunks and digests differ in size";

// H(0), the chaining value every message starts from.
alignas(16) constexpr std::array<SHA_LONG, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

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

}  // namespace

// ---- Fixed-shape blocks ----------------------------------------------------------
//
// The block function loads its block and its chaining value 16 bytes at a
// time. A load that spans several narrower stores still on their way to the
// cache cannot be served from them and waits until they land: built byte by
// byte, every block of a chain of short messages (HMAC, HKDF-Expand, chunk
// hashes) would pay that wait, about a third of a compression. So the shapes
// those chains use are built and carried in whole lanes, stored once each.

namespace detail {

struct Blocks {
#if defined(ORSOLAN_SHA256_LANES)
  using Lane = __m128i;
  // A chaining value as two lanes of host-order words.
  struct State {
    Lane lo;
    Lane hi;
  };

  static Lane Load(const void* p) noexcept { return _mm_loadu_si128(static_cast<const Lane*>(p)); }
  static void Store(void* p, Lane v) noexcept { _mm_storeu_si128(static_cast<Lane*>(p), v); }
  static State Load(const Sha256::ChainingValue& state) noexcept {
    return {Load(state.data()), Load(state.data() + 4)};
  }

  // Reverses the bytes of each 32-bit word (SSE2 has no byte shuffle): turns
  // chaining-value words into digest bytes.
  static Lane SwapWordBytes(Lane x) noexcept {
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
    return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
  }

  // The last two lanes of the one block of a 32-byte message that follows
  // `before` bytes already hashed: the 0x80 marker, zeros, the bit length.
  static Lane MarkerLane() noexcept { return _mm_cvtsi32_si128(0x80); }
  static Lane LengthLane(std::uint64_t before) noexcept {
    const std::uint64_t bits = (before + kDigestSize) * 8;
    return _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(bits)), 0);
  }

  // One compression of the block b0..b3 from `state`, through the scratch
  // object's context and buffer, each written with whole-lane stores.
  static State Compress(Sha256& scratch, State state, Lane b0, Lane b1, Lane b2, Lane b3) noexcept {
    Store(scratch.ctx_.h, state.lo);
    Store(scratch.ctx_.h + 4, state.hi);
    std::uint8_t* block = scratch.buffer_.data();
    Store(block, b0);
    Store(block + 16, b1);
    Store(block + 32, b2);
    Store(block + 48, b3);
    SHA256_Transform(&scratch.ctx_, block);
    return {Load(scratch.ctx_.h), Load(scratch.ctx_.h + 4)};
  }

  static void StoreDigest(std::uint8_t* out, State state) noexcept {
    Store(out, SwapWordBytes(state.lo));
    Store(out + 16, SwapWordBytes(state.hi));
  }
#endif

  static void WriteDigest(const Sha256& hash, DigestOut out) noexcept {
#if defined(ORSOLAN_SHA256_LANES)
    StoreDigest(out.data(), {Load(hash.ctx_.h), Load(hash.ctx_.h + 4)});
#else
    for (std::size_t i = 0; i < 8; ++i) StoreBigEndian32(out.data() + 4 * i, hash.ctx_.h[i]);
#endif
  }

  // The outer hash of an HMAC whose inner message has been padded; leaves
  // the object ready for a new message.
  static void FinishMac(HmacSha256& mac, DigestOut out) noexcept {
    Sha256& hash = mac.hash_;
#if defined(ORSOLAN_SHA256_LANES)
    const State inner = {Load(hash.ctx_.h), Load(hash.ctx_.h + 4)};
    StoreDigest(out.data(), Compress(hash, Load(mac.outer_), SwapWordBytes(inner.lo), SwapWordBytes(inner.hi),
                                     MarkerLane(), LengthLane(kBlockSize)));
#else
    WriteDigest(hash, mac.innerDigest_);
    hash.Restart(mac.outer_, kBlockSize);
    hash.Update(mac.innerDigest_);
    hash.Pad();
    WriteDigest(hash, out);
#endif
    hash.Restart(mac.inner_, kBlockSize);
  }

  static void HashChunks(std::span<const std::uint8_t> chunks, std::span<std::uint8_t> digests) noexcept {
    Sha256 hash;
#if defined(ORSOLAN_SHA256_LANES)
    const State initial = Load(kInitialState);
    const Lane marker = MarkerLane();
    const Lane length = LengthLane(0);
    for (std::size_t at = 0; at < chunks.size(); at += kDigestSize) {
      const Lane lo = Load(chunks.data() + at);
      const Lane hi = Load(chunks.data() + at + 16);
      StoreDigest(digests.data() + at, Compress(hash, initial, lo, hi, marker, length));
    }
#else
    for (std::size_t at = 0; at < chunks.size(); at += kDigestSize) {
      // Update copies the chunk in before Final writes over it.
      hash.Update(chunks.subspan(at, kDigestSize));
      hash.Final(digests.subspan(at).first<kDigestSize>());
    }
#endif
  }

  // Blocks 2 onwards of HKDF-Expand, T(1) being already in out: T(i) =
  // HMAC(PRK, T(i-1) | info | i), each full T written into out and read back
  // from there as the next prefix.
  static void ExpandRest(HmacSha256& mac, std::span<const std::uint8_t> info, std::span<std::uint8_t> out) noexcept {
#if defined(ORSOLAN_SHA256_LANES)
    // Up to 22 bytes of info, T(i-1) | info | i fits one block whose last
    // 32 bytes differ from block to block only in the counter.
    constexpr std::size_t kMaxOneBlockInfo = kLengthOffset - kDigestSize - 2;
    if (info.size() <= kMaxOneBlockInfo) {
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

      const State inner = Load(mac.inner_);
      const State outer = Load(mac.outer_);
      const Lane marker = MarkerLane();
      const Lane length = LengthLane(kBlockSize);
      Sha256& scratch = mac.hash_;
      Lane previousLo = Load(out.data());
      Lane previousHi = Load(out.data() + 16);
      unsigned counter = 2;
      for (std::size_t done = kDigestSize; done < out.size(); done += kDigestSize, ++counter) {
        const Lane count = _mm_and_si128(_mm_set1_epi8(static_cast<char>(counter)), counterMask);
        const State innerHash = Compress(scratch, inner, previousLo, previousHi,
                                         counterInLo ? _mm_or_si128(tailLo, count) : tailLo,
                                         counterInLo ? tailHi : _mm_or_si128(tailHi, count));
        const State t = Compress(scratch, outer, SwapWordBytes(innerHash.lo), SwapWordBytes(innerHash.hi), marker,
                                 length);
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
      return;
    }
#endif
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
};

}  // namespace detail

// ---- SHA-256 -------------------------------------------------------------------

Sha256::Sha256() noexcept { SHA256_Init(&ctx_); }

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
  // One block goes straight to the block function; longer runs go through
  // Update, which hands them to it in one call. The context never buffers.
  if (count == 1) {
    SHA256_Transform(&ctx_, blocks);
  } else {
    static_cast<void>(SHA256_Update(&ctx_, blocks, count * kBlockSize));
  }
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
  if (buffered_ > kLengthOffset) {
    std::memset(buffer_.data() + buffered_, 0, kBlockSize - buffered_);
    Compress(buffer_.data(), 1);
    buffered_ = 0;
  }
  std::memset(buffer_.data() + buffered_, 0, kLengthOffset - buffered_);
  StoreBigEndian64(buffer_.data() + kLengthOffset, length_ * 8);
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

error::Status HashChunks(std::span<const std::uint8_t> chunks, std::span<std::uint8_t> digests) {
  if (chunks.size() != digests.size() || chunks.size() % kDigestSize != 0) return error::Fail(std::string(kChunkSizes));
  detail::Blocks::HashChunks(chunks, digests);
  return {};
}

// ---- HMAC-SHA256 ---------------------------------------------------------------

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
  padState(kInnerPad, inner_);
  padState(kOuterPad, outer_);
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

// ---- HKDF-SHA256 ---------------------------------------------------------------

void HkdfExtract(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm, DigestOut prk) noexcept {
  static constexpr std::array<std::uint8_t, kDigestSize> kZeroSalt{};
  HmacSha256 mac(salt.empty() ? std::span<const std::uint8_t>(kZeroSalt) : salt);
  mac.Update(ikm);
  mac.Final(prk);
}

error::Status HkdfExpand(std::span<const std::uint8_t> prk, std::span<const std::uint8_t> info,
                         std::span<std::uint8_t> out) {
  if (out.size() > kMaxHkdfSize) return error::Fail("HKDF-SHA256 cannot give more than 8160 bytes");
  if (out.empty()) return {};
  HmacSha256 mac(prk);
  // T(1) = HMAC(PRK, info | 1).
  const std::uint8_t one = 1;
  mac.Update(info);
  mac.Update(std::span<const std::uint8_t>(&one, 1));
  if (out.size() >= kDigestSize) {
    mac.Final(out.first<kDigestSize>());
  } else {
    alignas(16) std::array<std::uint8_t, kDigestSize> first;
    mac.Final(first);
    std::copy_n(first.begin(), out.size(), out.begin());
    secret::Wipe(first.data(), first.size());
    return {};
  }
  detail::Blocks::ExpandRest(mac, info, out);
  return {};
}

}  // namespace orsolan::lib::sha256
