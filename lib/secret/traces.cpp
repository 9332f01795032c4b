#include "lib/secret/traces.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <cpuid.h>
// glibc's header declares its helpers with C's _Bool, which clang does not
// take in C++: clang builds ask cpuid instead.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define ORSOLAN_HAVE_GLIBC_CPU_FEATURES 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#define ORSOLAN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORSOLAN_UNDER_ASAN 1
#endif
#endif

namespace orsolan::lib::secret {
namespace {

#if defined(__x86_64__)
struct VectorUnits {
  bool avx = false;
  bool avx512 = false;
};

// What the processor has and the kernel saves: AVX needs the OS to have
// enabled the YMM state (XCR0 bits 1 and 2), AVX-512 also the opmask and
// ZMM states (bits 5 to 7). glibc has found out at start; asking the
// processor again (cpuid) would cost a trap to the hypervisor in a VM.
VectorUnits vectorUnits() noexcept {
  VectorUnits units;
#if defined(ORSOLAN_HAVE_GLIBC_CPU_FEATURES)
  units.avx = CPU_FEATURE_ACTIVE(AVX);
  units.avx512 = CPU_FEATURE_ACTIVE(AVX512F);
#else
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return units;
  constexpr unsigned kOsxsave = 1U << 27U;
  constexpr unsigned kAvx = 1U << 28U;
  if ((c & kOsxsave) == 0 || (c & kAvx) == 0) return units;
  unsigned lo = 0;
  unsigned hi = 0;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  units.avx = (lo & 0x6U) == 0x6U;
  if (units.avx && (lo & 0xe0U) == 0xe0U && __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0) {
    constexpr unsigned kAvx512f = 1U << 16U;
    units.avx512 = (b & kAvx512f) != 0;
  }
#endif
  return units;
}
#endif

}  // namespace

namespace detail {

std::uintptr_t UsedStackBottom() noexcept {
#if defined(ORSOLAN_UNDER_ASAN) || !(defined(__x86_64__) || defined(__aarch64__))
  return 0;
#else
  // How far down the stack is searched: 2 MiB of 4 KiB pages, far more than
  // the deepest command goes.
  constexpr std::size_t kMaxPages = 512;
  const auto sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (sp == 0 || pageSize <= 0) return 0;
  const auto page = static_cast<std::uintptr_t>(pageSize);
  const std::uintptr_t top = sp & ~(page - 1);
  // The main thread's stack mapping is followed by unmapped space (the
  // kernel keeps a gap below it), found as the largest number of pages
  // below `top` that mincore accepts (it fails on an unmapped page). Another
  // thread's stack has a guard page below it, mapped but never to be
  // written, and maybe another mapping below that: its bounds come from the
  // thread library.
  std::size_t limit = kMaxPages;
  if (gettid() != getpid()) {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    void* low = nullptr;
    std::size_t size = 0;
    std::size_t guard = 0;
    const bool known =
        pthread_attr_getstack(&attributes, &low, &size) == 0 && pthread_attr_getguardsize(&attributes, &guard) == 0;
    pthread_attr_destroy(&attributes);
    // glibc counts the guard in the stack; other thread libraries may not,
    // so it is left out either way, with a page more in doubt.
    const std::uintptr_t usable = reinterpret_cast<std::uintptr_t>(low) + guard + page;
    if (!known || top <= usable) return 0;
    limit = std::min<std::size_t>(limit, (top - usable) / page);
  }
  std::array<unsigned char, kMaxPages> resident{};
  std::size_t mapped = 0;
  std::size_t unmapped = limit + 1;
  while (unmapped - mapped > 1) {
    const std::size_t pages = mapped + (unmapped - mapped) / 2;
    if (pages * page <= top &&
        mincore(reinterpret_cast<void*>(top - pages * page), pages * page, resident.data()) == 0) {
      mapped = pages;
    } else {
      unmapped = pages;
    }
  }
  if (mapped == 0 || mincore(reinterpret_cast<void*>(top - mapped * page), mapped * page, resident.data()) != 0) {
    return 0;
  }
  std::size_t lowest = 0;
  while (lowest < mapped && (resident[lowest] & 1U) == 0) ++lowest;
  if (lowest == mapped) return 0;
  return top - (mapped - lowest) * page;
#endif
}

void ZeroStackDownTo(std::uintptr_t bottom) noexcept {
  if (bottom == 0) return;
#if defined(__x86_64__)
  asm volatile(
      "mov %%rsp, %%rdx\n\t"
      "cmp %%rdx, %0\n\t"
      "jae 2f\n\t"
      "mov %0, %%rsp\n"
      "1:\n\t"
      "movq $0, (%0)\n\t"
      "add $8, %0\n\t"
      "cmp %%rdx, %0\n\t"
      "jb 1b\n\t"
      "mov %%rdx, %%rsp\n"
      "2:"
      : "+r"(bottom)
      :
      : "rdx", "cc", "memory");
#elif defined(__aarch64__)
  asm volatile(
      "mov x9, sp\n\t"
      "cmp %0, x9\n\t"
      "b.hs 2f\n\t"
      "mov sp, %0\n"
      "1:\n\t"
      "str xzr, [%0], #8\n\t"
      "cmp %0, x9\n\t"
      "b.lo 1b\n\t"
      "mov sp, x9\n"
      "2:"
      : "+r"(bottom)
      :
      : "x9", "cc", "memory");
#endif
}

}  // namespace detail

void ClearScratchRegisters() noexcept {
#if defined(__x86_64__)
  static const VectorUnits units = vectorUnits();
  if (units.avx512) {
    // VZEROALL clears ZMM0-15 whole; these sixteen only AVX-512 has.
    asm volatile(
        "vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
        "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
        "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
        "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
        "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
        "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
        "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
        "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31" ::
            : "memory");
  }
  // The two statements differ only inside their asm text, which the clone
  // check does not compare.
  if (units.avx) {  // NOLINT(bugprone-branch-clone)
    asm volatile("vzeroall" ::
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
                       "xmm12", "xmm13", "xmm14", "xmm15", "memory");
  } else {
    asm volatile(
        "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
        "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\t"
        "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
        "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15" ::
            : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12",
              "xmm13", "xmm14", "xmm15", "memory");
  }
  asm volatile(
      "xorl %%eax, %%eax\n\txorl %%ecx, %%ecx\n\txorl %%edx, %%edx\n\txorl %%esi, %%esi\n\txorl %%edi, %%edi\n\t"
      "xorl %%r8d, %%r8d\n\txorl %%r9d, %%r9d\n\txorl %%r10d, %%r10d\n\txorl %%r11d, %%r11d" ::
          : "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "cc", "memory");
#elif defined(__aarch64__)
  asm volatile(
      "movi v0.16b, #0\n\tmovi v1.16b, #0\n\tmovi v2.16b, #0\n\tmovi v3.16b, #0\n\t"
      "movi v4.16b, #0\n\tmovi v5.16b, #0\n\tmovi v6.16b, #0\n\tmovi v7.16b, #0\n\t"
      "movi v8.16b, #0\n\tmovi v9.16b, #0\n\tmovi v10.16b, #0\n\tmovi v11.16b, #0\n\t"
      "movi v12.16b, #0\n\tmovi v13.16b, #0\n\tmovi v14.16b, #0\n\tmovi v15.16b, #0\n\t"
      "movi v16.16b, #0\n\tmovi v17.16b, #0\n\tmovi v18.16b, #0\n\tmovi v19.16b, #0\n\t"
      "movi v20.16b, #0\n\tmovi v21.16b, #0\n\tmovi v22.16b, #0\n\tmovi v23.16b, #0\n\t"
      "movi v24.16b, #0\n\tmovi v25.16b, #0\n\tmovi v26.16b, #0\n\tmovi v27.16b, #0\n\t"
      "movi v28.16b, #0\n\tmovi v29.16b, #0\n\tmovi v30.16b, #0\n\tmovi v31.16b, #0\n\t"
      "mov x0, xzr\n\tmov x1, xzr\n\tmov x2, xzr\n\tmov x3, xzr\n\tmov x4, xzr\n\tmov x5, xzr\n\t"
      "mov x6, xzr\n\tmov x7, xzr\n\tmov x8, xzr\n\tmov x9, xzr\n\tmov x10, xzr\n\tmov x11, xzr\n\t"
      "mov x12, xzr\n\tmov x13, xzr\n\tmov x14, xzr\n\tmov x15, xzr\n\tmov x16, xzr\n\tmov x17, xzr" ::
          : "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11", "v12", "v13", "v14", "v15", "v16",
            "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29", "v30", "v31",
            "x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10", "x11", "x12", "x13", "x14", "x15", "x16",
            "x17", "memory");
#endif
}

}  // namespace orsolan::lib::secret
