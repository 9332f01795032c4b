#include "cli/cmd/portfolio/cmd/account/pubkey.hpp"

#include "cli/cmd/portfolio/cmd/account/handler/handler.hpp"
#include "cli/cmd/root.hpp"
#include "cli/util/startupobject/startupobject.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account {

namespace {
constinit util::startupobject::StartUpObject<lib::command::Command> slot;
}  // namespace

constinit lib::command::Command& pubkeyCmd = slot.Object();

void buildPubkeyCommand() {
  slot.Build(lib::command::Command::Options{
      .use = "pubkey",
      .shortText = "Shows the public keys of wallet accounts.",
      .longText = "This command shows the public keys of accounts using seed, index and count.",
      .run = [](lib::command::Command& cmd,
                const std::vector<std::string>& args) { return handler::New(*ResultPrinter).PublicKey(cmd, args); },
      .output = "hex96 lines",
  });
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::account
