// `portfolio keystore create`: EIP-2335 keystores of a range of accounts.
#pragma once

#include "lib/command/command.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore {

extern lib::command::Command createCmd;

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore
