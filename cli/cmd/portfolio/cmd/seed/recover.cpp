#include "cli/cmd/portfolio/cmd/seed/recover.hpp"

#include "cli/cmd/portfolio/cmd/seed/handler/handler.hpp"
#include "cli/cmd/root.hpp"
#include "cli/util/startupobject/startupobject.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed {

namespace {
constinit util::startupobject::StartUpObject<lib::command::Command> slot;
}  // namespace

constinit lib::command::Command& recoverCmd = slot.Object();

void buildRecoverCommand() {
  slot.Build(lib::command::Command::Options{
      .use = "recover",
      .shortText = "Recovers a portfolio seed from its mnemonic.",
      .longText = "This command reads the mnemonic that seed generate --mnemonic wrote and prints its seed.\n"
                  "The words come from standard input; at a terminal they are typed after a \"Mnemonic: \"\n"
                  "prompt, with echo off. Words made by another tool are not a seed of this program:\n"
                  "give them to the account commands with --words - instead.",
      .run = [](lib::command::Command& cmd,
                const std::vector<std::string>& args) { return handler::New(*ResultPrinter).Recover(cmd, args); },
      // The seed of 12, 15, 18, 21 or 24 words.
      .output = "hex32 hex40 hex48 hex56 hex64",
  });
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed
