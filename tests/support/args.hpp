// The words of the program's leaf commands followed by their flags, as tests
// of whole invocations write them.
#pragma once

#include <string>
#include <vector>

namespace orsolan::tests {

inline std::vector<std::string> CreateArgs(const std::vector<std::string>& flags) {
  std::vector<std::string> args = {"portfolio", "account", "create"};
  args.insert(args.end(), flags.begin(), flags.end());
  return args;
}

inline std::vector<std::string> PubkeyArgs(const std::vector<std::string>& flags) {
  std::vector<std::string> args = {"portfolio", "account", "pubkey"};
  args.insert(args.end(), flags.begin(), flags.end());
  return args;
}

inline std::vector<std::string> GenerateArgs(const std::vector<std::string>& flags) {
  std::vector<std::string> args = {"portfolio", "seed", "generate"};
  args.insert(args.end(), flags.begin(), flags.end());
  return args;
}

}  // namespace orsolan::tests
