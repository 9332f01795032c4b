// The index and seed flags of the account commands (`portfolio account
// create`, `portfolio account pubkey`), both required: their registration
// and their accessors, which read values back by name. --count is
// cli/util/rangeflag's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/util/secretflag/secretflag.hpp"
#include "lib/command/command.hpp"
#include "lib/error/error.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account::flag {

using lib::command::Command;
using lib::error::Result;
using lib::error::Status;

inline constexpr std::string_view kIndexFlag = "index";
inline constexpr std::string_view kSeedFlag = util::secretflag::kSeed;

[[nodiscard]] Status AddIndexFlag(Command& c);
[[nodiscard]] Status AddSeedFlag(Command& c);
// --output FILE: the result written to a new file instead of standard output.
[[nodiscard]] Status AddOutputFlag(Command& c);

[[nodiscard]] Result<std::int64_t> GetIndexFlagValue(Command& c);
[[nodiscard]] Result<std::string> GetSeedFlagValue(Command& c);
[[nodiscard]] Result<std::string> GetOutputFlagValue(Command& c);

}  // namespace orsolan::cli::cmd::portfolio::cmd::account::flag
