// Shared pieces of the end-to-end tests: the path of the built program, a
// table row of {args, stdout, stderr, exit status}, and the help and usage
// texts that many rows expect.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/help_texts.hpp"
#include "tests/support/process.hpp"

namespace orsolan::tests::e2e {

inline const std::string kProgram = ORSOLAN_CLI_PATH;

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int exitStatus = 0;
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline ProcessResult RunProgram(const std::vector<std::string>& args) { return RunProcess(kProgram, args); }

inline void ExpectRun(const Case& c) {
  const ProcessResult r = RunProgram(c.args);
  EXPECT_EQ(r.termSignal, 0) << c.name;
  EXPECT_EQ(r.out, c.out) << c.name << ": stdout";
  EXPECT_EQ(r.err, c.err) << c.name << ": stderr";
  EXPECT_EQ(r.exitStatus, c.exitStatus) << c.name << ": exit status";
}

// Failure of a command whose usage follows the "Error:" line.
inline Case Failure(std::string name, std::vector<std::string> args, const std::string& message,
                    const std::string& usage) {
  return {std::move(name), std::move(args), message + "\n", "Error: " + message + "\n" + usage + "\n", 1};
}

// The help and usage texts, from the one table the in-process tests read too.
using help_texts::kAccountGroupHelp;
using help_texts::kCreateHelp;
using help_texts::kCreateUsage;
using help_texts::kGenerateHelp;
using help_texts::kGenerateUsage;
using help_texts::kHelpCommandHelp;
using help_texts::kPortfolioHelp;
using help_texts::kPortfolioUsage;
using help_texts::kPubkeyHelp;
using help_texts::kPubkeyUsage;
using help_texts::kRecoverUsage;
using help_texts::kRootHelp;
using help_texts::kRootUsage;
using help_texts::kRootUsageBody;
using help_texts::kRootUsageWithoutFlags;
using help_texts::kRootUseLine;
using help_texts::kSeedGroupHelp;

inline std::string UnknownCommand(const std::string& quotedWord, const std::string& suggestions = "") {
  return "unknown command " + quotedWord + " for \"orsolan-cli\"" + suggestions;
}

// An unknown command: the hint line instead of the usage.
inline Case UnknownCommandCase(std::string name, std::vector<std::string> args, const std::string& message) {
  return {std::move(name), std::move(args), message + "\n",
          "Error: " + message + "\nRun 'orsolan-cli --help' for usage.\n", 1};
}

}  // namespace orsolan::tests::e2e
