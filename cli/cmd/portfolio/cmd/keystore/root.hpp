// The `keystore` group and its registration under `portfolio`.
#pragma once

#include "lib/command/command.hpp"
#include "lib/error/error.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore {

extern lib::command::Command& Command;

// Registers the flags of `create` and `verify`, hangs them under the group
// and the group under `portfolio`.
[[nodiscard]] lib::error::Status Register();

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore
