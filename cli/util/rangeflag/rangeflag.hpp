// The --count flag of the commands that work on a range of accounts, and the
// range it makes with the command's index flag: indexes index .. index +
// count - 1. The range is checked here, as soon as the flags are read, so a
// bad one is refused before any seed is read or key derived.
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/command/command.hpp"
#include "lib/error/error.hpp"
#include "orsolan.hpp"

namespace orsolan::cli::util::rangeflag {

using lib::command::Command;
using lib::error::Result;
using lib::error::Status;

struct AccountRange {
  std::int64_t first = 0;
  std::int64_t count = 1;
};

// Registers --count (default 1, not required) in c's persistent flags.
[[nodiscard]] Status AddCountFlag(Command& c);

// Whether --count was given, for a command whose output without it must stay
// that of its single-index form.
[[nodiscard]] bool CountGiven(Command& c);

// The range of the index flag named `indexFlag` and --count, checked with
// the vault core's rule (CheckAccountRange): "count must be at least 1",
// "index must be at least 0" or "index + count - 1 must be at most
// 2147483647".
// A standard wallet's range may reach 4294967295 (AccountScheme::kStandard).
[[nodiscard]] Result<AccountRange> GetAccountRange(Command& c, std::string_view indexFlag,
                                                   AccountScheme scheme = AccountScheme::kWallet);

}  // namespace orsolan::cli::util::rangeflag
