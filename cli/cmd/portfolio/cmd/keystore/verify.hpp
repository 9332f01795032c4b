// `portfolio keystore verify`: decrypts keystore files and checks them.
#pragma once

#include "lib/command/command.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore {

extern lib::command::Command verifyCmd;

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore
