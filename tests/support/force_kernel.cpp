// Linked into a test binary, runs every test of it on one SHA-256 kernel:
// ORSOLAN_TEST_KERNEL names it (OpenSsl or ShaNi). On a CPU that cannot run
// the kernel, every test is skipped rather than run on another one.
#include <gtest/gtest.h>

#include "lib/sha256/compress.hpp"

namespace {

using orsolan::lib::sha256::Kernel;

#define ORSOLAN_KERNEL_NAME(name) Kernel::k##name
#define ORSOLAN_KERNEL(name) ORSOLAN_KERNEL_NAME(name)

class ForceKernel : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!orsolan::lib::sha256::UseKernelForTesting(ORSOLAN_KERNEL(ORSOLAN_TEST_KERNEL))) {
      GTEST_SKIP() << "this CPU cannot run the kernel";
    }
  }
};

[[maybe_unused]] const ::testing::Environment* const kForced = ::testing::AddGlobalTestEnvironment(new ForceKernel);

}  // namespace
