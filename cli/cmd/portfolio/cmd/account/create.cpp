#include "cli/cmd/portfolio/cmd/account/create.hpp"

#include "cli/cmd/portfolio/cmd/account/handler/handler.hpp"
#include "cli/cmd/root.hpp"
#include "cli/util/startupobject/startupobject.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account {

namespace {
constinit util::startupobject::StartUpObject<lib::command::Command> slot;
}  // namespace

constinit lib::command::Command& generateCmd = slot.Object();

void buildGenerateCommand() {
  slot.Build(lib::command::Command::Options{
      .use = "create",
      .shortText = "Creates a wallet account.",
      .longText = "This command creates an account using seed and index.",
      .run = [](lib::command::Command& cmd, const std::vector<std::string>& args) {
        return handler::New(*ResultPrinter).Create(cmd, args);
      },
      .output = "hex64 lines",
  });
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::account
