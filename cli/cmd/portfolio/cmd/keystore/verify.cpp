#include "cli/cmd/portfolio/cmd/keystore/verify.hpp"

#include "cli/cmd/portfolio/cmd/keystore/handler/handler.hpp"
#include "cli/cmd/root.hpp"
#include "cli/util/startupobject/startupobject.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore {

namespace {
constinit util::startupobject::StartUpObject<lib::command::Command> slot;
}  // namespace

constinit lib::command::Command& verifyCmd = slot.Object();

void buildVerifyCommand() {
  slot.Build(lib::command::Command::Options{
      .use = "verify FILE...",
      .shortText = "Verifies keystore files.",
      .longText = "This command decrypts each EIP-2335 keystore file with the password, checks its secret "
                  "key and public key, and writes one line per verified file: its public key and path.",
      .run = [](lib::command::Command& cmd,
                const std::vector<std::string>& args) { return handler::New(*ResultPrinter).Verify(cmd, args); },
      .output = "hex96path lines",
  });
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore
