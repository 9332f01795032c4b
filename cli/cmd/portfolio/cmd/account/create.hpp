// `portfolio account create`: prints the secret key of one account.
#pragma once

#include "lib/command/command.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account {

// Built by the group's Register, at start-up.
extern lib::command::Command& generateCmd;
void buildGenerateCommand();

}  // namespace orsolan::cli::cmd::portfolio::cmd::account
