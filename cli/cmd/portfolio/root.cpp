#include "cli/cmd/portfolio/root.hpp"

#include "cli/cmd/root.hpp"

namespace orsolan::cli::cmd::portfolio {

lib::command::Command Command({
    .use = "portfolio",
    .shortText = "Manage portfolio",
    .longText = "",
    .run = {},
});

void Register() { RootCmd.AddCommand(Command); }

}  // namespace orsolan::cli::cmd::portfolio
