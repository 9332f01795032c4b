// `portfolio seed generate`: prints a new seed, its mnemonic, or the
// mnemonic of a given seed.
#pragma once

#include "lib/command/command.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed {

// Built by the group's Register, at start-up.
extern lib::command::Command& generateCmd;
void buildGenerateCommand();

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed
