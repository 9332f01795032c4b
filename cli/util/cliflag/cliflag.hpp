// Registration of the program's flags: long-form only, persistent on the
// command they are registered on, optionally required. No handle to a value
// is kept; run operations read values back by flag name.
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/command/command.hpp"
#include "lib/error/error.hpp"

namespace orsolan::cli::util::cliflag {

using lib::command::Command;
using lib::error::Status;

// Each registers `flag` with default `value` in c's persistent flags. The
// usage text is `description`, followed by " (required)" when isRequired;
// a required flag must then be given (even empty) for c to run. A secret
// flag (cli/util/secretflag) can only be a text flag with an empty default:
// anything else is an error.
[[nodiscard]] Status AddPersistentStringFlag(Command& c, std::string_view flag, std::string_view value,
                                             std::string_view description, bool isRequired);
[[nodiscard]] Status AddPersistentIntFlag(Command& c, std::string_view flag, std::int64_t value,
                                          std::string_view description, bool isRequired);
[[nodiscard]] Status AddPersistentBoolFlag(Command& c, std::string_view flag, bool value,
                                           std::string_view description, bool isRequired);

// Names the value of c's persistent flag `flag` in the manual page (as
// "FILE" or "HEX|-"; lib::command::Flag::manualValueName), next to its
// registration; help keeps showing the kind's word. A flag c has not
// registered is an error.
[[nodiscard]] Status SetManualValueName(Command& c, std::string_view flag, std::string_view name);

}  // namespace orsolan::cli::util::cliflag
