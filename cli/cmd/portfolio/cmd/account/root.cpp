#include "cli/cmd/portfolio/cmd/account/root.hpp"

#include "cli/cmd/portfolio/cmd/account/create.hpp"
#include "cli/cmd/portfolio/cmd/account/flag/create.hpp"
#include "cli/cmd/portfolio/root.hpp"
#include "cli/util/wallet/wallet.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account {

lib::command::Command Command({
    .use = "account",
    .shortText = "Manage portfolio account",
    .longText = "",
    .run = {},
});

lib::error::Status Register() {
  if (auto added = flag::AddIndexFlag(generateCmd); !added) return added;
  if (auto added = flag::AddSeedFlag(generateCmd); !added) return added;
  if (auto added = util::wallet::AddWordsFlags(generateCmd, "seed"); !added) return added;
  Command.AddCommand(generateCmd);
  portfolio::Command.AddCommand(Command);
  return {};
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::account
