// What secret work leaves outside its buffers: dead stack frames and
// registers. Each test plants a known pattern where a secret would be left
// and looks for it after the wipe.
#include "lib/secret/traces.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <thread>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace orsolan::lib::secret {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif
#else
constexpr bool kUnderAsan = false;
#endif

constexpr std::size_t kPlanted = 48 * 1024;

// A frame deep enough to reach pages no earlier call used, filled with a
// pattern; returns where the pattern lay, which is dead stack on return.
[[gnu::noinline]] std::uintptr_t PlantDeepFrame() {
  std::array<unsigned char, kPlanted> frame;
  std::memset(frame.data(), 0x5a, frame.size());
  // The address, not the memory, goes back: the caller reads the dead frame
  // as raw stack. Passing it through the asm keeps the pattern written and
  // the address opaque.
  unsigned char* where = frame.data();
  asm volatile("" : "+r"(where) : : "memory");
  return reinterpret_cast<std::uintptr_t>(where);
}

// Inlined into its caller, so that even an unoptimised build keeps its own
// locals out of the dead frame it counts.
[[gnu::always_inline]] inline std::size_t PatternBytesAt(std::uintptr_t at) {
  const auto* bytes = reinterpret_cast<const volatile unsigned char*>(at);
  std::size_t count = 0;
  for (std::size_t i = 0; i < kPlanted; ++i) count += bytes[i] == 0x5a ? 1U : 0U;
  return count;
}

// Pages in memory among the 2 MiB below `top`, as far as they are mapped.
std::size_t ResidentPagesBelow(std::uintptr_t top) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  top &= ~(page - 1);
  std::array<unsigned char, 512> resident{};
  std::size_t pages = resident.size();
  while (pages > 0 && mincore(reinterpret_cast<void*>(top - pages * page), pages * page, resident.data()) != 0) --pages;
  return static_cast<std::size_t>(std::count_if(resident.begin(), resident.begin() + static_cast<std::ptrdiff_t>(pages),
                                                [](unsigned char r) { return (r & 1U) != 0; }));
}

TEST(WipeUsedStack, ClearsDeadFramesAndKeepsLiveOnesAndUntouchedPages) {
  if (kUnderAsan) GTEST_SKIP() << "the wipe is off under AddressSanitizer";
  std::array<unsigned char, 256> live;
  live.fill(0xc3);
  const std::uintptr_t planted = PlantDeepFrame();
  ASSERT_EQ(PatternBytesAt(planted), kPlanted);
  const std::size_t residentBefore = ResidentPagesBelow(reinterpret_cast<std::uintptr_t>(live.data()));

  WipeUsedStack();

  EXPECT_EQ(PatternBytesAt(planted), 0U);
  EXPECT_TRUE(std::all_of(live.begin(), live.end(), [](unsigned char b) { return b == 0xc3; }));
  EXPECT_EQ(ResidentPagesBelow(reinterpret_cast<std::uintptr_t>(live.data())), residentBefore);
}

// A worker thread's stack lies between a guard page and, maybe, another
// mapping: the wipe stays within the thread's own stack.
TEST(WipeUsedStack, ClearsTheDeadFramesOfAWorkerThread) {
  if (kUnderAsan) GTEST_SKIP() << "the wipe is off under AddressSanitizer";
  std::size_t before = 0;
  std::size_t after = 0;
  std::thread worker([&] {
    const std::uintptr_t planted = PlantDeepFrame();
    before = PatternBytesAt(planted);
    WipeUsedStack();
    after = PatternBytesAt(planted);
  });
  worker.join();
  EXPECT_EQ(before, kPlanted);
  EXPECT_EQ(after, 0U);
}

#if defined(__x86_64__)
struct Units {
  bool avx = false;
  bool avx512 = false;
};

Units CpuUnits() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  Units u;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & (1U << 27U)) == 0 || (c & (1U << 28U)) == 0) return u;
  unsigned lo = 0, hi = 0;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  u.avx = (lo & 0x6U) == 0x6U;
  u.avx512 = u.avx && (lo & 0xe0U) == 0xe0U && __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & (1U << 16U)) != 0;
  return u;
}

// Every vector register filled with a pattern, ClearScratchRegisters called,
// and the registers read back whole: the upper halves of the YMM registers
// and the sixteen registers only AVX-512 has are where a wipe that only
// knows SSE would leave a secret.
TEST(ClearScratchRegisters, ZeroesEveryVectorRegisterWhole) {
  const Units units = CpuUnits();
  alignas(64) std::array<unsigned char, 64> pattern;
  pattern.fill(0xa7);
  alignas(64) std::array<unsigned char, 32 * 64> seen;
  seen.fill(0xff);
  void (*const clear)() noexcept = &ClearScratchRegisters;
  if (units.avx512) {
#define ORSOLAN_LOAD(n) "vmovdqu64 (%0), %%zmm" #n "\n\t"
#define ORSOLAN_STORE(n) "vmovdqu64 %%zmm" #n ", " #n "*64(%0)\n\t"
    asm volatile(ORSOLAN_LOAD(0) ORSOLAN_LOAD(1) ORSOLAN_LOAD(2) ORSOLAN_LOAD(3) ORSOLAN_LOAD(4) ORSOLAN_LOAD(5)
                     ORSOLAN_LOAD(6) ORSOLAN_LOAD(7) ORSOLAN_LOAD(8) ORSOLAN_LOAD(9) ORSOLAN_LOAD(10) ORSOLAN_LOAD(11)
                         ORSOLAN_LOAD(12) ORSOLAN_LOAD(13) ORSOLAN_LOAD(14) ORSOLAN_LOAD(15) ORSOLAN_LOAD(16)
                             ORSOLAN_LOAD(17) ORSOLAN_LOAD(18) ORSOLAN_LOAD(19) ORSOLAN_LOAD(20) ORSOLAN_LOAD(21)
                                 ORSOLAN_LOAD(22) ORSOLAN_LOAD(23) ORSOLAN_LOAD(24) ORSOLAN_LOAD(25) ORSOLAN_LOAD(26)
                                     ORSOLAN_LOAD(27) ORSOLAN_LOAD(28) ORSOLAN_LOAD(29) ORSOLAN_LOAD(30)
                                         ORSOLAN_LOAD(31)
                 :
                 : "r"(pattern.data())
                 : "memory");
    clear();
    asm volatile(ORSOLAN_STORE(0) ORSOLAN_STORE(1) ORSOLAN_STORE(2) ORSOLAN_STORE(3) ORSOLAN_STORE(4) ORSOLAN_STORE(5)
                     ORSOLAN_STORE(6) ORSOLAN_STORE(7) ORSOLAN_STORE(8) ORSOLAN_STORE(9) ORSOLAN_STORE(10)
                         ORSOLAN_STORE(11) ORSOLAN_STORE(12) ORSOLAN_STORE(13) ORSOLAN_STORE(14) ORSOLAN_STORE(15)
                             ORSOLAN_STORE(16) ORSOLAN_STORE(17) ORSOLAN_STORE(18) ORSOLAN_STORE(19) ORSOLAN_STORE(20)
                                 ORSOLAN_STORE(21) ORSOLAN_STORE(22) ORSOLAN_STORE(23) ORSOLAN_STORE(24)
                                     ORSOLAN_STORE(25) ORSOLAN_STORE(26) ORSOLAN_STORE(27) ORSOLAN_STORE(28)
                                         ORSOLAN_STORE(29) ORSOLAN_STORE(30) ORSOLAN_STORE(31)
                 :
                 : "r"(seen.data())
                 : "memory");
#undef ORSOLAN_LOAD
#undef ORSOLAN_STORE
    for (std::size_t r = 0; r < 32; ++r) {
      EXPECT_TRUE(std::all_of(seen.begin() + static_cast<std::ptrdiff_t>(r * 64),
                              seen.begin() + static_cast<std::ptrdiff_t>(r * 64 + 64),
                              [](unsigned char b) { return b == 0; }))
          << "zmm" << r;
    }
  } else if (units.avx) {
#define ORSOLAN_LOAD(n) "vmovdqu (%0), %%ymm" #n "\n\t"
#define ORSOLAN_STORE(n) "vmovdqu %%ymm" #n ", " #n "*32(%0)\n\t"
    asm volatile(ORSOLAN_LOAD(0) ORSOLAN_LOAD(1) ORSOLAN_LOAD(2) ORSOLAN_LOAD(3) ORSOLAN_LOAD(4) ORSOLAN_LOAD(5)
                     ORSOLAN_LOAD(6) ORSOLAN_LOAD(7) ORSOLAN_LOAD(8) ORSOLAN_LOAD(9) ORSOLAN_LOAD(10) ORSOLAN_LOAD(11)
                         ORSOLAN_LOAD(12) ORSOLAN_LOAD(13) ORSOLAN_LOAD(14) ORSOLAN_LOAD(15)
                 :
                 : "r"(pattern.data())
                 : "memory");
    clear();
    asm volatile(ORSOLAN_STORE(0) ORSOLAN_STORE(1) ORSOLAN_STORE(2) ORSOLAN_STORE(3) ORSOLAN_STORE(4) ORSOLAN_STORE(5)
                     ORSOLAN_STORE(6) ORSOLAN_STORE(7) ORSOLAN_STORE(8) ORSOLAN_STORE(9) ORSOLAN_STORE(10)
                         ORSOLAN_STORE(11) ORSOLAN_STORE(12) ORSOLAN_STORE(13) ORSOLAN_STORE(14) ORSOLAN_STORE(15)
                 :
                 : "r"(seen.data())
                 : "memory");
#undef ORSOLAN_LOAD
#undef ORSOLAN_STORE
    for (std::size_t r = 0; r < 16; ++r) {
      EXPECT_TRUE(std::all_of(seen.begin() + static_cast<std::ptrdiff_t>(r * 32),
                              seen.begin() + static_cast<std::ptrdiff_t>(r * 32 + 32),
                              [](unsigned char b) { return b == 0; }))
          << "ymm" << r;
    }
  } else {
    GTEST_SKIP() << "no AVX: the SSE registers alone are cleared";
  }
}
#endif

}  // namespace
}  // namespace orsolan::lib::secret
