// `portfolio seed recover`: prints the seed whose mnemonic is read from
// standard input, the inverse of `seed generate --mnemonic`.
#pragma once

#include "lib/command/command.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed {

extern lib::command::Command recoverCmd;

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed
