#include "cli/cmd/portfolio/cmd/account/create.hpp"

#include "cli/cmd/portfolio/cmd/account/flag/create.hpp"
#include "cli/cmd/portfolio/cmd/account/handler/handler.hpp"
#include "cli/cmd/root.hpp"
#include "cli/util/printer/file.hpp"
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
      .run = [](lib::command::Command& cmd, const std::vector<std::string>& args) -> lib::error::Status {
        const auto output = flag::GetOutputFlagValue(cmd);
        if (!output) return lib::error::Fail(output.error());
        if (output->empty()) return handler::New(*ResultPrinter).Create(cmd, args);
        // The result reaches the file only once the command has succeeded.
        util::printer::FilePrinter file;
        if (auto done = handler::New(file).Create(cmd, args); !done) return done;
        return file.WriteTo(*output);
      },
      .output = "hex64 lines file",
  });
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::account
