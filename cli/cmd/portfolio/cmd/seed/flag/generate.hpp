// The flags of `portfolio seed generate`: their registration and their
// accessors, which read values back by name from a command's flag set.
#pragma once

#include <string>

#include "lib/command/command.hpp"
#include "lib/error/error.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed::flag {

using lib::command::Command;
using lib::error::Result;
using lib::error::Status;

[[nodiscard]] Status AddMnemonicFlag(Command& c);
[[nodiscard]] Status AddSeedFlag(Command& c);
// --output FILE: the result written to a new file instead of standard output.
[[nodiscard]] Status AddOutputFlag(Command& c);

[[nodiscard]] Result<bool> GetMnemonicFlagValue(Command& c);
[[nodiscard]] Result<std::string> GetSeedFlagValue(Command& c);
[[nodiscard]] Result<std::string> GetOutputFlagValue(Command& c);

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed::flag
