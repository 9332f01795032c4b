// `portfolio seed generate`: prints a new seed, its mnemonic, or the
// mnemonic of a given seed.
#pragma once

#include "lib/command/command.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed {

extern lib::command::Command generateCmd;

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed
