// `portfolio account pubkey`: prints the public keys of a range of accounts.
#pragma once

#include "lib/command/command.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account {

// Built by the group's Register, at start-up.
extern lib::command::Command& pubkeyCmd;
void buildPubkeyCommand();

}  // namespace orsolan::cli::cmd::portfolio::cmd::account
