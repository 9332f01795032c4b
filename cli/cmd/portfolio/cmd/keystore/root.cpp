#include "cli/cmd/portfolio/cmd/keystore/root.hpp"

#include "cli/cmd/portfolio/cmd/keystore/create.hpp"
#include "cli/cmd/portfolio/cmd/keystore/flag/create.hpp"
#include "cli/cmd/portfolio/cmd/keystore/verify.hpp"
#include "cli/cmd/portfolio/root.hpp"
#include "cli/util/wallet/wallet.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore {

lib::command::Command Command({
    .use = "keystore",
    .shortText = "Manage portfolio keystores",
    .longText = "",
    .run = {},
});

lib::error::Status Register() {
  for (auto* add : {flag::AddSeedFlag, flag::AddIndexFlag, flag::AddCountFlag, flag::AddKdfFlag,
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
