#include "cli/cmd/portfolio/cmd/account/pubkey.hpp"

#include "cli/cmd/portfolio/cmd/account/handler/handler.hpp"
#include "cli/cmd/root.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account {

lib::command::Command pubkeyCmd({
    .use = "pubkey",
    .shortText = "Shows the public keys of wallet accounts.",
    .longText = "This command shows the public keys of accounts using seed, index and count.",
    .run = [](lib::command::Command& cmd, const std::vector<std::string>& args) {
      return handler::New(*ResultPrinter).PublicKey(cmd, args);
    },
});

}  // namespace orsolan::cli::cmd::portfolio::cmd::account
