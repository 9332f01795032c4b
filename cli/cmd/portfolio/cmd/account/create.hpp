// `portfolio account create`: prints the secret key of one account.
#pragma once

#include "lib/command/command.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account {

extern lib::command::Command generateCmd;

}  // namespace orsolan::cli::cmd::portfolio::cmd::account
