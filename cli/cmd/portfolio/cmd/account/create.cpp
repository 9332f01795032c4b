#include "cli/cmd/portfolio/cmd/account/create.hpp"

#include "cli/cmd/portfolio/cmd/account/handler/handler.hpp"
#include "cli/cmd/portfolio/cmd/account/flag/create.hpp"
#include "cli/cmd/root.hpp"
#include "cli/util/printer/file.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account {

lib::command::Command generateCmd({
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
});

}  // namespace orsolan::cli::cmd::portfolio::cmd::account
