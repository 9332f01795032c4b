#include "cli/cmd/portfolio/cmd/seed/root.hpp"

#include "cli/cmd/portfolio/cmd/seed/flag/generate.hpp"
#include "cli/cmd/portfolio/cmd/seed/generate.hpp"
#include "cli/cmd/portfolio/cmd/seed/recover.hpp"
#include "cli/cmd/portfolio/root.hpp"
#include "cli/util/startupobject/startupobject.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed {

namespace {

constinit util::startupobject::StartUpObject<lib::command::Command> slot;

void buildCommand() {
  slot.Build(lib::command::Command::Options{
      .use = "seed",
      .shortText = "Manage portfolio seed",
      .longText = "",
      .run = {},
  });
}

}  // namespace

constinit lib::command::Command& Command = slot.Object();

lib::error::Status Register() {
  buildCommand();
  buildGenerateCommand();
  buildRecoverCommand();
  if (auto added = flag::AddMnemonicFlag(generateCmd); !added) return added;
  if (auto added = flag::AddSeedFlag(generateCmd); !added) return added;
  if (auto added = flag::AddOutputFlag(generateCmd); !added) return added;
  Command.AddCommand(generateCmd);
  Command.AddCommand(recoverCmd);
  portfolio::Command.AddCommand(Command);
  return {};
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed
