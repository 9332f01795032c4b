#include "cli/cmd/portfolio/root.hpp"

#include "cli/cmd/root.hpp"
#include "cli/util/startupobject/startupobject.hpp"

namespace orsolan::cli::cmd::portfolio {

namespace {

constinit util::startupobject::StartUpObject<lib::command::Command> slot;

void buildCommand() {
  slot.Build(lib::command::Command::Options{
      .use = "portfolio",
      .shortText = "Manage portfolio",
      .longText = "",
      .run = {},
  });
}

}  // namespace

constinit lib::command::Command& Command = slot.Object();

void Register() {
  buildCommand();
  RootCmd.AddCommand(Command);
}

}  // namespace orsolan::cli::cmd::portfolio
