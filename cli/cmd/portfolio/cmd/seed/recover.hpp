// `portfolio seed recover`: prints the seed whose mnemonic is read from
// standard input, the inverse of `seed generate --mnemonic`.
#pragma once

#include "lib/command/command.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed {

// Built by the group's Register, at start-up.
extern lib::command::Command& recoverCmd;
void buildRecoverCommand();

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed
