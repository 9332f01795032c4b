#include "cli/cmd/portfolio/cmd/account/flag/create.hpp"

#include "cli/util/cliflag/cliflag.hpp"
#include "cli/util/secretflag/secretflag.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account::flag {
namespace {

constexpr std::string_view kOutputFlag = "output";

}  // namespace

Status AddIndexFlag(Command& c) {
  return util::cliflag::AddPersistentIntFlag(c, kIndexFlag, 0, "account index", true);
}

Status AddSeedFlag(Command& c) {
  return util::cliflag::AddPersistentStringFlag(c, kSeedFlag, "", "orsolan seed", true);
}

Result<std::int64_t> GetIndexFlagValue(Command& c) { return c.Flags().GetInt(kIndexFlag); }

Result<std::string> GetSeedFlagValue(Command& c) { return c.Flags().GetString(kSeedFlag); }

Status AddOutputFlag(Command& c) {
  return util::cliflag::AddPersistentStringFlag(
      c, kOutputFlag, "", "write the result to this new file (mode 0600) instead of standard output", false);
}

Result<std::string> GetOutputFlagValue(Command& c) { return c.Flags().GetString(kOutputFlag); }

}  // namespace orsolan::cli::cmd::portfolio::cmd::account::flag
