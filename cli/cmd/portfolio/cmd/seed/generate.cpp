#include "cli/cmd/portfolio/cmd/seed/generate.hpp"

#include "cli/cmd/portfolio/cmd/seed/flag/generate.hpp"
#include "cli/cmd/portfolio/cmd/seed/handler/handler.hpp"
#include "cli/cmd/root.hpp"
#include "cli/util/printer/file.hpp"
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
      .run = [](lib::command::Command& cmd, const std::vector<std::string>& args) -> lib::error::Status {
        const auto output = flag::GetOutputFlagValue(cmd);
        if (!output) return lib::error::Fail(output.error());
        if (output->empty()) return handler::New(*ResultPrinter).Generate(cmd, args);
        // The result reaches the file only once the command has succeeded.
        util::printer::FilePrinter file;
        if (auto done = handler::New(file).Generate(cmd, args); !done) return done;
        return file.WriteTo(*output);
      },
      .output = "hex64 mnemonic echo file",
  });
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed
