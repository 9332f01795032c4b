// The SHA-256 compression on the x86 SHA extensions, for one chain of blocks
// and for up to four independent lanes in one instruction stream.
//
// Each kernel works in the instructions' layout: the chaining value as the
// two lanes ABEF and CDGH, the message schedule as four lanes of four words,
// rounds four at a time (two sha256rnds2 of two rounds each). The lanes of
// the multi-lane kernel are advanced together, four rounds of every lane
// before the next four, so that the rounds of one lane issue while another
// waits for its previous result.
#include "lib/sha256/compress.hpp"

#include "lib/sha256/sha256.hpp"

#if defined(ORSOLAN_SHA256_SHANI)

#include <cpuid.h>
#include <immintrin.h>

#include <array>

#define ORSOLAN_SHANI_TARGET __attribute__((target("sha,ssse3,sse4.1")))

namespace orsolan::lib::sha256::detail {
namespace {

using Vec = __m128i;

// The round constants K, four to a lane in the order the rounds take them.
alignas(16) constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// A chaining value in the instructions' layout.
struct Working {
  Vec abef;
  Vec cdgh;
};

ORSOLAN_SHANI_TARGET inline Working LoadState(const SHA256_CTX& ctx) noexcept {
  const Vec dcba = _mm_loadu_si128(reinterpret_cast<const Vec*>(ctx.h));
  const Vec hgfe = _mm_loadu_si128(reinterpret_cast<const Vec*>(ctx.h + 4));
  const Vec cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const Vec efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  return {_mm_alignr_epi8(cdab, efgh, 8), _mm_blend_epi16(efgh, cdab, 0xF0)};
}

ORSOLAN_SHANI_TARGET inline void StoreState(SHA256_CTX& ctx, Working w) noexcept {
  const Vec feba = _mm_shuffle_epi32(w.abef, 0x1B);
  const Vec dchg = _mm_shuffle_epi32(w.cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<Vec*>(ctx.h), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<Vec*>(ctx.h + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// Four message words from big-endian bytes.
ORSOLAN_SHANI_TARGET inline Vec LoadWords(const std::uint8_t* p) noexcept {
  const Vec swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const Vec*>(p)), swap);
}

// Compresses one block into each of N working values, the lanes' rounds
// interleaved four at a time. w[g % 4] holds message words 4g..4g+3 while
// rounds 4g..4g+3 run; from g = 4 on they are computed from the four before.
template <std::size_t N>
ORSOLAN_SHANI_TARGET inline void Rounds(std::array<Working, N>& state, const std::array<const std::uint8_t*, N>& blocks) noexcept {
  Vec w[N][4];  // NOLINT(modernize-avoid-c-arrays): std::array drops the vector type's attributes
  std::array<Working, N> start = state;
#pragma GCC unroll 16
  for (std::size_t g = 0; g < 16; ++g) {
    const Vec k = _mm_load_si128(reinterpret_cast<const Vec*>(kRoundConstants.data() + 4 * g));
#pragma GCC unroll 4
    for (std::size_t n = 0; n < N; ++n) {
      Vec* x = w[n];
      if (g < 4) {
        x[g] = LoadWords(blocks[n] + 16 * g);
      } else {
        const Vec prev = x[(g + 3) % 4];
        const Vec carried = _mm_alignr_epi8(prev, x[(g + 2) % 4], 4);
        x[g % 4] = _mm_sha256msg2_epu32(
            _mm_add_epi32(_mm_sha256msg1_epu32(x[g % 4], x[(g + 1) % 4]), carried), prev);
      }
      const Vec message = _mm_add_epi32(x[g % 4], k);
      state[n].cdgh = _mm_sha256rnds2_epu32(state[n].cdgh, state[n].abef, message);
      state[n].abef = _mm_sha256rnds2_epu32(state[n].abef, state[n].cdgh, _mm_shuffle_epi32(message, 0x0E));
    }
  }
#pragma GCC unroll 4
  for (std::size_t n = 0; n < N; ++n) {
    state[n].abef = _mm_add_epi32(state[n].abef, start[n].abef);
    state[n].cdgh = _mm_add_epi32(state[n].cdgh, start[n].cdgh);
  }
}

template <std::size_t N>
ORSOLAN_SHANI_TARGET inline void CompressN(const Lane* lanes) noexcept {
  std::array<Working, N> state;
  std::array<const std::uint8_t*, N> blocks;
  for (std::size_t n = 0; n < N; ++n) {
    state[n] = LoadState(*lanes[n].state);
    blocks[n] = lanes[n].block;
  }
  Rounds<N>(state, blocks);
  for (std::size_t n = 0; n < N; ++n) StoreState(*lanes[n].state, state[n]);
}

}  // namespace

bool CpuHasShaNi() noexcept {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool sha = (ebx & bit_SHA) != 0;
  return ssse3 && sse41 && sha;
}

ORSOLAN_SHANI_TARGET void ShaNiBlocks(SHA256_CTX& state, const std::uint8_t* blocks, std::size_t count) noexcept {
  std::array<Working, 1> working = {LoadState(state)};
  for (std::size_t i = 0; i < count; ++i) Rounds<1>(working, {blocks + i * kBlockSize});
  StoreState(state, working[0]);
}

ORSOLAN_SHANI_TARGET void ShaNiLanes1(const Lane* lanes) noexcept { CompressN<1>(lanes); }
ORSOLAN_SHANI_TARGET void ShaNiLanes2(const Lane* lanes) noexcept { CompressN<2>(lanes); }
ORSOLAN_SHANI_TARGET void ShaNiLanes3(const Lane* lanes) noexcept { CompressN<3>(lanes); }
ORSOLAN_SHANI_TARGET void ShaNiLanes4(const Lane* lanes) noexcept { CompressN<4>(lanes); }

}  // namespace orsolan::lib::sha256::detail

#endif
