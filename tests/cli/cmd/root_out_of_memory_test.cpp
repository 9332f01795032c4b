// Running out of memory at any point of an invocation: each allocation in
// turn is made to fail, and every such run must end as an error with
// "Error: out of memory" (never std::terminate), leaving the tree fit for
// the next invocation.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cmd/root.hpp"
#include "cli/startup.hpp"
#include "tests/support/captured_output.hpp"
#include "tests/support/captured_file.hpp"
#include "tests/support/heap_watch.hpp"

namespace orsolan::cli::cmd {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Allocations fail only inside ExecuteWith: the captured streams live on
// C's heap, which the failure does not touch.
Outcome RunStarved(const std::vector<std::string>& args, std::size_t allowedAllocations) {
  tests::CapturedOutput out;
  tests::CapturedFile err;
  Outcome r;
  tests::FailAllocationsAfter(allowedAllocations);
  r.status = ExecuteWith(args, {.out = out.File(), .err = err.File()});
  tests::AllowAllAllocations();
  r.out = out.Text();
  r.err = err.Text();
  return r;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class OutOfMemory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startUp(); }
};

TEST_F(OutOfMemory, AtEveryAllocationOfAnInvocation) {
  const std::string seed = "000102030405060708090a0b0c0d0e0f";
  const std::vector<std::vector<std::string>> invocations = {
      {"portfolio", "account", "create", "--index", "3", "--seed", seed},
      {"portfolio", "seed", "generate", "--mnemonic", "--seed", seed},
      {"portfolio", "seed", "generate", "--seed", "text"},
      {"portfolio", "account", "create", "--seed=xyz"},
      {"help", "portfolio"},
      {"--bogus"},
      {"__complete", "portfolio", "account", "create", "--"},
  };
  constexpr std::size_t kEnough = static_cast<std::size_t>(-1);
  for (const auto& args : invocations) {
    SCOPED_TRACE(args.front() + " ... " + args.back());
    const Outcome normal = RunStarved(args, kEnough);
    std::size_t allowed = 0;
    for (;; ++allowed) {
      const Outcome starved = RunStarved(args, allowed);
      if (starved == normal) break;
      SCOPED_TRACE("allocation " + std::to_string(allowed) + " failed");
      EXPECT_EQ(starved.status, 1);
      EXPECT_TRUE(EndsWith(starved.err, "Error: out of memory\n")) << starved.err;
      EXPECT_TRUE(EndsWith(starved.out, "out of memory\n")) << starved.out;
      ASSERT_EQ(RunStarved(args, kEnough), normal) << "the tree was left out of order";
    }
    EXPECT_GT(allowed, 0U) << "the invocation allocated nothing: the test proves nothing";
  }
}

// Execute copies the process's words before anything else runs: running out
// of memory there, before the first word, or after some, ends the process
// with status 1 and the error, like any other failure.
TEST_F(OutOfMemory, WhileExecuteCopiesTheArguments) {
  // Each word too long to fit inside a std::string: one allocation a word.
  std::vector<std::string> words(4, std::string(40, 'w'));
  std::vector<char*> argv = {const_cast<char*>("orsolan-cli")};
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size() - 1);
  for (std::size_t allowed = 0; allowed <= words.size(); ++allowed) {
    SCOPED_TRACE(std::to_string(allowed) + " allocations allowed");
    EXPECT_EXIT(
        {
          tests::FailAllocationsAfter(allowed);
          Execute(argc, argv.data());
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "^Error: out of memory\n$");
  }
}

}  // namespace
}  // namespace orsolan::cli::cmd
