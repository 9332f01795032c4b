// The SHA-256 compression function, internal to lib/sha256 and the key
// derivation: one chain of blocks, or up to kMaxLanes independent chaining
// values advanced together in one instruction stream.
//
// Where one compression with the CPU's SHA instructions is bound by the
// latency of its round instruction, independent compressions interleaved
// fill the wait; where it is bound by the SHA unit's throughput, they gain
// little. Measured (bench/README.md, CompressLanes/N, one call): on an AMD
// EPYC (Zen 4, family 25 model 17) two lanes cost 1.17 times one lane and
// four 2.45 times; on an Intel Xeon (family 6 model 207) two cost 1.73
// times one and four 4.03 times. Which code runs is chosen once, on first use, from
// the CPU's features: the SHA-NI kernels where SHA-NI, SSSE3 and SSE4.1 are
// all present, else OpenSSL's block function (one lane after another). Both
// take the same time for every input: no branch or memory access depends on
// the data hashed. Chaining values are OpenSSL contexts, of which only the
// eight words h are read and written, so the fallback hands them to its block
// function as they are.
#pragma once

#include <openssl/sha.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#define ORSOLAN_SHA256_SHANI 1
#endif

namespace orsolan::lib::sha256 {

inline constexpr std::size_t kMaxLanes = 4;

// H(0), the chaining value every message starts from.
alignas(16) inline constexpr std::array<SHA_LONG, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Sets `state` to H(0).
inline void StartState(SHA256_CTX& state) noexcept {
  for (std::size_t i = 0; i < kInitialState.size(); ++i) state.h[i] = kInitialState[i];
}

// dst's chaining value becomes src's. Copied in two 16-byte moves where
// SSE2 exists, which a kernel's 16-byte loads of it are then served from
// (a copy of the whole context, as a compiler makes it, is not).
inline void CopyState(SHA256_CTX& dst, const SHA256_CTX& src) noexcept {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst.h), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.h)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst.h + 4),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.h + 4)));
#else
  for (std::size_t i = 0; i < 8; ++i) dst.h[i] = src.h[i];
#endif
}

// The chaining value as 32 digest bytes (big-endian words) at out. Written
// in two 16-byte stores where SSE2 exists, so a kernel that loads them as a
// block's first half is served from the stores in flight.
inline void WriteDigest(const SHA256_CTX& state, std::uint8_t* out) noexcept {
#if defined(__SSE2__)
  const auto swap = [](__m128i x) {
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
    return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   swap(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.h))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                   swap(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.h + 4))));
#else
  for (std::size_t i = 0; i < 8; ++i) {
    out[4 * i] = static_cast<std::uint8_t>(state.h[i] >> 24U);
    out[4 * i + 1] = static_cast<std::uint8_t>(state.h[i] >> 16U);
    out[4 * i + 2] = static_cast<std::uint8_t>(state.h[i] >> 8U);
    out[4 * i + 3] = static_cast<std::uint8_t>(state.h[i]);
  }
#endif
}

// One compression: the chaining value it advances in place, and its block of
// 64 bytes. The lanes of one call have distinct states.
struct Lane {
  SHA256_CTX* state;
  const std::uint8_t* block;
};

// Advances `state` over `count` consecutive blocks.
void CompressBlocks(SHA256_CTX& state, const std::uint8_t* blocks, std::size_t count) noexcept;

// Advances each lane's state by its block: 1 to kMaxLanes lanes.
void CompressLanes(std::span<const Lane> lanes) noexcept;

enum class Kernel { kOpenSsl, kShaNi };

// The kernel in use.
[[nodiscard]] Kernel ActiveKernel() noexcept;

// For tests and benchmarks only, never the program: makes `kernel` the one in
// use from now on, for every thread. Returns false, and changes nothing, when
// this CPU or build cannot run it. Call it only while no other thread hashes.
[[nodiscard]] bool UseKernelForTesting(Kernel kernel) noexcept;

#if defined(ORSOLAN_SHA256_SHANI)
namespace detail {
// The SHA-NI kernels (compress_shani.cpp), and whether this CPU runs them.
[[nodiscard]] bool CpuHasShaNi() noexcept;
void ShaNiBlocks(SHA256_CTX& state, const std::uint8_t* blocks, std::size_t count) noexcept;
void ShaNiLanes1(const Lane* lanes) noexcept;
void ShaNiLanes2(const Lane* lanes) noexcept;
void ShaNiLanes3(const Lane* lanes) noexcept;
void ShaNiLanes4(const Lane* lanes) noexcept;
}  // namespace detail
#endif

}  // namespace orsolan::lib::sha256
