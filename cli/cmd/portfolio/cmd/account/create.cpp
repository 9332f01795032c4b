#include "cli/cmd/portfolio/cmd/account/create.hpp"

#include "cli/cmd/portfolio/cmd/account/handler/handler.hpp"
#include "cli/cmd/root.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account {

lib::command::Command generateCmd({
    .use = "create",
    .shortText = "Creates a wallet account.",
    .longText = "This command creates an account using seed and index.",
    .run = [](lib::command::Command& cmd, const std::vector<std::string>& args) {
      return handler::New(*ResultPrinter).Create(cmd, args);
    },
});

}  // namespace orsolan::cli::cmd::portfolio::cmd::account
