// `portfolio keystore verify`: decrypts keystore files and checks them.
#pragma once

#include "lib/command/command.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore {

// Built by the group's Register, at start-up.
extern lib::command::Command& verifyCmd;
void buildVerifyCommand();

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore
