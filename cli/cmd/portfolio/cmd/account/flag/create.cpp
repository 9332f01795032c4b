#include "cli/cmd/portfolio/cmd/account/flag/create.hpp"

#include "cli/util/cliflag/cliflag.hpp"
#include "cli/util/secretflag/secretflag.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account::flag {
namespace {

constexpr std::string_view kOutputFlag = "output";

}  // namespace

Status AddIndexFlag(Command& c) {
  if (auto added = util::cliflag::AddPersistentIntFlag(c, kIndexFlag, 0, "account index", true); !added) return added;
  return util::cliflag::SetManualValueName(c, kIndexFlag, "INDEX");
}

// Hexadecimal, or "-" for a line of standard input (handler::Account::withSeed).
Status AddSeedFlag(Command& c) {
  if (auto added = util::cliflag::AddPersistentStringFlag(c, kSeedFlag, "", "orsolan seed", true); !added) {
    return added;
  }
  return util::cliflag::SetManualValueName(c, kSeedFlag, "HEX|-");
}

Result<std::int64_t> GetIndexFlagValue(Command& c) { return c.Flags().GetInt(kIndexFlag); }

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

}  // namespace orsolan::cli::cmd::portfolio::cmd::account::flag
