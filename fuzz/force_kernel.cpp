// Linked into a fuzz target, runs every input on one SHA-256 kernel:
// ORSOLAN_FUZZ_KERNEL names it (OpenSsl or ShaNi). It is forced before
// main, so before libFuzzer runs anything. On a CPU that cannot run the
// kernel the target says so and ends at once with status 0 (scripts/fuzz.sh
// reports it as skipped) rather than fuzz another kernel under this name.
#include <cstdio>
#include <cstdlib>

#include "lib/sha256/compress.hpp"

namespace {

using orsolan::lib::sha256::Kernel;

#define ORSOLAN_KERNEL_NAME(name) Kernel::k##name
#define ORSOLAN_KERNEL(name) ORSOLAN_KERNEL_NAME(name)
#define ORSOLAN_TEXT_OF(name) #name
#define ORSOLAN_TEXT(name) ORSOLAN_TEXT_OF(name)

[[maybe_unused]] const bool kForced = [] {
  if (!orsolan::lib::sha256::UseKernelForTesting(ORSOLAN_KERNEL(ORSOLAN_FUZZ_KERNEL))) {
    std::fputs("this CPU cannot run the " ORSOLAN_TEXT(ORSOLAN_FUZZ_KERNEL) " kernel: skipped\n", stderr);
    std::_Exit(0);
  }
  return true;
}();

}  // namespace
