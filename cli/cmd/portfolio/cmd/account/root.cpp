#include "cli/cmd/portfolio/cmd/account/root.hpp"

#include "cli/cmd/portfolio/cmd/account/create.hpp"
#include "cli/cmd/portfolio/cmd/account/flag/create.hpp"
#include "cli/cmd/portfolio/cmd/account/pubkey.hpp"
#include "cli/cmd/portfolio/root.hpp"
#include "cli/util/rangeflag/rangeflag.hpp"
#include "cli/util/startupobject/startupobject.hpp"
#include "cli/util/wallet/wallet.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account {

namespace {

constinit util::startupobject::StartUpObject<lib::command::Command> slot;

void buildCommand() {
  slot.Build(lib::command::Command::Options{
      .use = "account",
      .shortText = "Manage portfolio account",
      .longText = "",
      .run = {},
  });
}

}  // namespace

constinit lib::command::Command& Command = slot.Object();

lib::error::Status Register() {
  buildCommand();
  buildGenerateCommand();
  buildPubkeyCommand();
  for (lib::command::Command* leaf : {&generateCmd, &pubkeyCmd}) {
    if (auto added = flag::AddIndexFlag(*leaf); !added) return added;
    if (auto added = flag::AddSeedFlag(*leaf); !added) return added;
    if (auto added = util::rangeflag::AddCountFlag(*leaf); !added) return added;
    if (auto added = util::wallet::AddWordsFlags(*leaf, flag::kSeedFlag); !added) return added;
    Command.AddCommand(*leaf);
  }
  if (auto added = flag::AddOutputFlag(generateCmd); !added) return added;
  portfolio::Command.AddCommand(Command);
  return {};
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::account
