#include "cli/cmd/portfolio/cmd/seed/generate.hpp"

#include "cli/cmd/portfolio/cmd/seed/handler/handler.hpp"
#include "cli/cmd/root.hpp"
#include "cli/util/startupobject/startupobject.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed {

namespace {
constinit util::startupobject::StartUpObject<lib::command::Command> slot;
}  // namespace

constinit lib::command::Command& generateCmd = slot.Object();

void buildGenerateCommand() {
  slot.Build(lib::command::Command::Options{
      .use = "generate",
      .shortText = "Generates a portfolio seed.",
      .longText = "This command generates a random seed of the current portfolio.",
      .run = [](lib::command::Command& cmd, const std::vector<std::string>& args) {
        return handler::New(*ResultPrinter).Generate(cmd, args);
      },
      .output = "hex64 mnemonic echo",
  });
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed
