#include "cli/cmd/portfolio/cmd/seed/root.hpp"

#include "cli/cmd/portfolio/cmd/seed/flag/generate.hpp"
#include "cli/cmd/portfolio/cmd/seed/generate.hpp"
#include "cli/cmd/portfolio/cmd/seed/recover.hpp"
#include "cli/cmd/portfolio/root.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed {

lib::command::Command Command({
    .use = "seed",
    .shortText = "Manage portfolio seed",
    .longText = "",
    .run = {},
});

lib::error::Status Register() {
  if (auto added = flag::AddMnemonicFlag(generateCmd); !added) return added;
  if (auto added = flag::AddSeedFlag(generateCmd); !added) return added;
  if (auto added = flag::AddOutputFlag(generateCmd); !added) return added;
  Command.AddCommand(generateCmd);
  Command.AddCommand(recoverCmd);
  portfolio::Command.AddCommand(Command);
  return {};
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed
