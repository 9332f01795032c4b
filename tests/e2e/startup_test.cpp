// Start-up configures the BLS library before any command line is looked at:
// with a library that refuses, every invocation, help included, ends with
// only the time-stamped fatal line and status 1.
#include <gmock/gmock.h>

#include "tests/e2e/e2e.hpp"

namespace orsolan::tests::e2e {
namespace {

using ::testing::MatchesRegex;

class RefusingLibrary : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(RefusingLibrary, PrintsOnlyTheFatalLine) {
  const ProcessResult r = RunProgram(GetParam());
  EXPECT_EQ(r.termSignal, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, MatchesRegex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ERR Init curve=5\n"));
  EXPECT_EQ(r.exitStatus, 1);
}

INSTANTIATE_TEST_SUITE_P(Invocations, RefusingLibrary,
                         ::testing::Values(std::vector<std::string>{"--help"}, std::vector<std::string>{},
                                           std::vector<std::string>{"portfolio", "seed", "generate"},
                                           std::vector<std::string>{"no-such-command"},
                                           std::vector<std::string>{"portfolio", "account", "create", "--seed",
                                                                    "00", "--index", "1"}));

}  // namespace
}  // namespace orsolan::tests::e2e
