// Start-up turns core dumps off before anything else can hold a secret: the
// core size limit drops to zero, soft and hard, and the process is no longer
// dumpable.
#include "cli/startup.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace orsolan::cli {
namespace {

TEST(StartUp, TurnsCoreDumpsOff) {
  // Start from limits that allow a core file, as far as this process may.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &before), 0);
  before.rlim_cur = before.rlim_max;
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &before), 0);
  ASSERT_EQ(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);
  ASSERT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);

  startUp();

  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &after), 0);
  EXPECT_EQ(after.rlim_cur, 0U);
  EXPECT_EQ(after.rlim_max, 0U);
  EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
  if (before.rlim_max == 0) GTEST_SKIP() << "core files were already off here; only dumpability was checked";
}

}  // namespace
}  // namespace orsolan::cli
