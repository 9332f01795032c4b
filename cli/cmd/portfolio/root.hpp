// The `portfolio` group: the parent of the seed and account commands.
#pragma once

#include "lib/command/command.hpp"

namespace orsolan::cli::cmd::portfolio {

extern lib::command::Command& Command;

// Builds the group and hangs it under the root command (the second step
// of start-up).
void Register();

}  // namespace orsolan::cli::cmd::portfolio
