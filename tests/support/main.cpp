// The main of every test binary. GoogleTest's threadsafe death tests run
// their statement in a new process by executing the test binary again, with
// the first word of the command line it was given. That word is made the
// start of BuiltProgramCommand for the binary, so the new process is started
// as every other program of the build is: under the emulator in a cross
// build (the kernel cannot run the binary itself), as it is otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> words = orsolan::tests::BuiltProgramCommand(argv[0]);
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  std::vector<char*> args;
  args.reserve(words.size() + 1);
  for (std::string& word : words) args.push_back(word.data());
  args.push_back(nullptr);
  int count = static_cast<int>(words.size());
  ::testing::InitGoogleTest(&count, args.data());
  return RUN_ALL_TESTS();
}
