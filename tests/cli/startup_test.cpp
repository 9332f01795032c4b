// Start-up turns core dumps off before anything else can hold a secret: the
// core size limit drops to zero, soft and hard, and the process is no longer
// dumpable.
#include "cli/startup.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

// Started without standard input and output, the process must not let a file
// it opens become its standard output (a seed would be written into it);
// reading and writing them still fail as on closed descriptors.
int runWithoutStandardInputAndOutput() {
  close(STDIN_FILENO);
  close(STDOUT_FILENO);
  startUp();
  const int opened = open("/dev/null", O_RDONLY);
  if (opened <= STDERR_FILENO) return 2;
  char byte = 'x';
  if (write(STDOUT_FILENO, &byte, 1) != -1 || errno != EBADF) return 3;
  if (read(STDIN_FILENO, &byte, 1) != -1 || errno != EBADF) return 4;
  return 0;
}

TEST(StartUpDeathTest, HoldsMissingStandardDescriptors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, start-up not yet run
  EXPECT_EXIT(std::_Exit(runWithoutStandardInputAndOutput()), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orsolan::cli
