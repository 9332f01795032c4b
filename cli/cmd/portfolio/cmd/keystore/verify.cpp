#include "cli/cmd/portfolio/cmd/keystore/verify.hpp"

#include "cli/cmd/portfolio/cmd/keystore/handler/handler.hpp"
#include "cli/cmd/root.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore {

lib::command::Command verifyCmd({
    .use = "verify FILE...",
    .shortText = "Verifies keystore files.",
    .longText = "This command decrypts each EIP-2335 keystore file with the password, checks its secret "
                "key and public key, and writes one line per verified file: its public key and path.",
    .run = [](lib::command::Command& cmd, const std::vector<std::string>& args) {
      return handler::New(*ResultPrinter).Verify(cmd, args);
    },
});

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore
