// The password of a keystore run, never from the command line: the first
// line of a file (--password-file F, "-" for standard input), or typed at
// the controlling terminal. It comes back normalised (lib/keystore), in a
// buffer that wipes itself.
#pragma once

#include <string_view>

#include "lib/error/error.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler {

inline constexpr std::string_view kFromStandardInput = "-";

// Fails before reading anything when there is neither a file nor a
// terminal. At the terminal, `confirm` asks a second time ("Repeat
// password: ") and fails when the two differ. A new password (`confirm`)
// must have at least 8 characters once normalised.
[[nodiscard]] lib::error::Result<lib::secret::String> ReadPassword(std::string_view passwordFile, bool confirm);

// Whether a password can be had at all (a file was named or there is a
// controlling terminal), so a run can fail before any other work.
[[nodiscard]] lib::error::Status CheckPasswordSource(std::string_view passwordFile);

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler
