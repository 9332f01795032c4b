// The first code of the program that runs: a function in the executable's
// .preinit_array, which the C library (static build) or the dynamic loader
// calls before the shared libraries' initialisers, before the program's
// static initialisers and before main. Until it returns, other users can
// read the secret values on the command line in /proc/PID/cmdline and a
// crash would write them into a core file; what comes before it (exec and
// the loader) no program can shorten.
//
// Only what is ready that early may be used: system calls made directly
// (no C library function, no errno) and compile-time data (the secret flags'
// table). Its steps:
//   1. the core size limit drops to zero, soft and hard, and the process
//      stops being dumpable (start-up repeats both; they only lower limits);
//   2. each word holding a secret value is copied into a private anonymous
//      mapping left out of core files, argv[i] is pointed at the copy, and
//      the value in the argument area that /proc shows is overwritten with
//      'x' (cli/util/argvscrub). Execute later overwrites the copies, once
//      it holds its own.
// If the mapping cannot be made, the values are overwritten all the same:
// the command then fails as if it had been given the 'x's, which shows
// nothing of the secret.
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <cstddef>

#include "cli/util/argvscrub/argvscrub.hpp"

namespace {

long rawSystemCall(long number, long a, long b, long c, long d, long e, long f) noexcept {
#if defined(__x86_64__)
  register long r10 __asm__("r10") = d;
  register long r8 __asm__("r8") = e;
  register long r9 __asm__("r9") = f;
  long result = 0;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8), "r"(r9)
                   : "rcx", "r11", "memory");
  return result;
#elif defined(__aarch64__)
  register long x8 __asm__("x8") = number;
  register long x0 __asm__("x0") = a;
  register long x1 __asm__("x1") = b;
  register long x2 __asm__("x2") = c;
  register long x3 __asm__("x3") = d;
  register long x4 __asm__("x4") = e;
  register long x5 __asm__("x5") = f;
  __asm__ volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4), "r"(x5) : "memory");
  return x0;
#else
#error "no direct system call for this architecture"
#endif
}

void disableCoreDumps() noexcept {
  const rlimit none{.rlim_cur = 0, .rlim_max = 0};
  (void)rawSystemCall(SYS_prlimit64, 0, RLIMIT_CORE, reinterpret_cast<long>(&none), 0, 0, 0);
  (void)rawSystemCall(SYS_prctl, PR_SET_DUMPABLE, 0, 0, 0, 0, 0);
}

std::size_t length(const char* s) noexcept {
  std::size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

void moveSecretValues(int argc, char** argv) noexcept {
  using orsolan::cli::util::argvscrub::ForEachSecretValue;
  std::size_t needed = 0;
  ForEachSecretValue(argc, argv, [&](int i, std::size_t) { needed += length(argv[i]) + 1; });
  if (needed == 0) return;
  const long mapped =
      rawSystemCall(SYS_mmap, 0, static_cast<long>(needed), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // A failed call returns -errno, an address in the last page.
  char* copies = mapped < 0 && mapped > -4096 ? nullptr : reinterpret_cast<char*>(mapped);
  if (copies != nullptr) (void)rawSystemCall(SYS_madvise, mapped, static_cast<long>(needed), MADV_DONTDUMP, 0, 0, 0);
  ForEachSecretValue(argc, argv, [&](int i, std::size_t offset) {
    char* original = argv[i];
    if (copies != nullptr) {
      const std::size_t n = length(original);
      for (std::size_t k = 0; k <= n; ++k) copies[k] = original[k];
      argv[i] = copies;
      copies += n + 1;
    }
    for (char* c = original + offset; *c != '\0'; ++c) *c = 'x';
  });
}

}  // namespace

// Called by the C library or the loader with the arguments main gets.
extern "C" void orsolan_cli_early_start(int argc, char** argv, char** /*envp*/) noexcept {
  disableCoreDumps();
  moveSecretValues(argc, argv);
}

__attribute__((section(".preinit_array"), used)) void (*const orsolanCliEarlyStart)(int, char**,
                                                                                    char**) = orsolan_cli_early_start;
