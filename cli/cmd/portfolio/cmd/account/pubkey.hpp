// `portfolio account pubkey`: prints the public keys of a range of accounts.
#pragma once

#include "lib/command/command.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account {

extern lib::command::Command pubkeyCmd;

}  // namespace orsolan::cli::cmd::portfolio::cmd::account
