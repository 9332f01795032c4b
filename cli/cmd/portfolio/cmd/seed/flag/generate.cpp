#include "cli/cmd/portfolio/cmd/seed/flag/generate.hpp"

#include "cli/util/cliflag/cliflag.hpp"
#include "cli/util/secretflag/secretflag.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed::flag {
namespace {

constexpr const char* kMnemonicFlag = "mnemonic";
constexpr std::string_view kSeedFlag = util::secretflag::kSeed;
constexpr std::string_view kOutputFlag = "output";

}  // namespace

Status AddMnemonicFlag(Command& c) {
  return util::cliflag::AddPersistentBoolFlag(c, kMnemonicFlag, false, "Generate mnemonic phrase", false);
}

// Hexadecimal, or "-" for a line of standard input with --mnemonic
// (handler::Seed::Generate).
Status AddSeedFlag(Command& c) {
  if (auto added = util::cliflag::AddPersistentStringFlag(c, kSeedFlag, "", "Seed to mnemonic phrase", false); !added) {
    return added;
  }
  return util::cliflag::SetManualValueName(c, kSeedFlag, "HEX|-");
}

Result<bool> GetMnemonicFlagValue(Command& c) { return c.Flags().GetBool(kMnemonicFlag); }

Result<std::string> GetSeedFlagValue(Command& c) { return c.Flags().GetString(kSeedFlag); }

Status AddOutputFlag(Command& c) {
  if (auto added = util::cliflag::AddPersistentStringFlag(
          c, kOutputFlag, "", "write the result to this new file (mode 0600) instead of standard output", false);
      !added) {
    return added;
  }
  return util::cliflag::SetManualValueName(c, kOutputFlag, "FILE");
}

Result<std::string> GetOutputFlagValue(Command& c) { return c.Flags().GetString(kOutputFlag); }

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed::flag
