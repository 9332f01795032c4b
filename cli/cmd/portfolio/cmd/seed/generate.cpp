#include "cli/cmd/portfolio/cmd/seed/generate.hpp"

#include "cli/cmd/portfolio/cmd/seed/handler/handler.hpp"
#include "cli/cmd/root.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed {

lib::command::Command generateCmd({
    .use = "generate",
    .shortText = "Generates a portfolio seed.",
    .longText = "This command generates a random seed of the current portfolio.",
    .run = [](lib::command::Command& cmd, const std::vector<std::string>& args) {
      return handler::New(*ResultPrinter).Generate(cmd, args);
    },
});

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed
