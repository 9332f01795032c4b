#include "cli/cmd/portfolio/cmd/keystore/root.hpp"

#include "cli/cmd/portfolio/cmd/keystore/create.hpp"
#include "cli/cmd/portfolio/cmd/keystore/flag/create.hpp"
#include "cli/cmd/portfolio/cmd/keystore/verify.hpp"
#include "cli/cmd/portfolio/root.hpp"
#include "cli/util/rangeflag/rangeflag.hpp"
#include "cli/util/startupobject/startupobject.hpp"
#include "cli/util/wallet/wallet.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore {

namespace {

constinit util::startupobject::StartUpObject<lib::command::Command> slot;

void buildCommand() {
  slot.Build(lib::command::Command::Options{
      .use = "keystore",
      .shortText = "Manage portfolio keystores",
      .longText = "",
      .run = {},
  });
}

}  // namespace

constinit lib::command::Command& Command = slot.Object();

lib::error::Status Register() {
  buildCommand();
  buildCreateCommand();
  buildVerifyCommand();
  for (auto* add : {flag::AddSeedFlag, flag::AddIndexFlag, util::rangeflag::AddCountFlag, flag::AddKdfFlag,
                    flag::AddPasswordFileFlag, flag::AddOutDirFlag}) {
    if (auto added = add(createCmd); !added) return added;
  }
  if (auto added = util::wallet::AddWordsFlags(createCmd, "seed"); !added) return added;
  if (auto added = flag::AddPasswordFileFlag(verifyCmd); !added) return added;
  Command.AddCommand(createCmd);
  Command.AddCommand(verifyCmd);
  portfolio::Command.AddCommand(Command);
  return {};
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore
