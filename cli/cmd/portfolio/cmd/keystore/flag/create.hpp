// The flags of `portfolio keystore create` and `portfolio keystore verify`:
// their registration and their accessors, which read values back by name.
// The password is never a flag's value: --password-file names a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/command/command.hpp"
#include "lib/error/error.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore::flag {

using lib::command::Command;
using lib::error::Result;
using lib::error::Status;

// The index flag's name, for the range that --count makes with it
// (cli/util/rangeflag, which registers --count).
inline constexpr std::string_view kIndexFlag = "index";

// create: --seed and --index (required), --kdf, --password-file, --out-dir.
[[nodiscard]] Status AddSeedFlag(Command& c);
[[nodiscard]] Status AddIndexFlag(Command& c);
[[nodiscard]] Status AddKdfFlag(Command& c);
[[nodiscard]] Status AddOutDirFlag(Command& c);
// create and verify.
[[nodiscard]] Status AddPasswordFileFlag(Command& c);

[[nodiscard]] Result<std::string> GetSeedFlagValue(Command& c);
[[nodiscard]] Result<std::string> GetKdfFlagValue(Command& c);
[[nodiscard]] Result<std::string> GetOutDirFlagValue(Command& c);
[[nodiscard]] Result<std::string> GetPasswordFileFlagValue(Command& c);

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore::flag
