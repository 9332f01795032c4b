#include "cli/cmd/portfolio/cmd/keystore/create.hpp"

#include "cli/cmd/portfolio/cmd/keystore/handler/handler.hpp"
#include "cli/cmd/root.hpp"
#include "cli/util/startupobject/startupobject.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore {

namespace {
constinit util::startupobject::StartUpObject<lib::command::Command> slot;
}  // namespace

constinit lib::command::Command& createCmd = slot.Object();

void buildCreateCommand() {
  slot.Build(lib::command::Command::Options{
      .use = "create",
      .shortText = "Creates keystores of accounts.",
      .longText = "This command encrypts the secret keys of the accounts from index on (count of them) "
                  "into EIP-2335 keystores under a password read from a file or typed at the terminal. "
                  "Without --out-dir the one keystore is written to standard output; with it, each goes to "
                  "its own file there and one line per file (public key and path) to standard output.",
      .run = [](lib::command::Command& cmd,
                const std::vector<std::string>& args) { return handler::New(*ResultPrinter).Create(cmd, args); },
      .output = "keystore hex96path lines",
  });
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore
