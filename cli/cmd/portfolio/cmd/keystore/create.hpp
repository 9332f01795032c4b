// `portfolio keystore create`: EIP-2335 keystores of a range of accounts.
#pragma once

#include "lib/command/command.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore {

// Built by the group's Register, at start-up.
extern lib::command::Command& createCmd;
void buildCreateCommand();

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore
