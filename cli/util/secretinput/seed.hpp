// The seed given as `--seed -`: one line of standard input, typed after
// "Seed: " when standard input is a terminal (see secretinput.hpp). The one
// place where both commands that take a seed read it.
#pragma once

#include <string_view>

#include "lib/error/error.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::cli::util::secretinput {

// The seed flag value that asks for the seed on standard input.
inline constexpr std::string_view kSeedFromStandardInput = "-";

// The seed text, or the reader's error under the context "failed to read the
// seed from standard input".
[[nodiscard]] lib::error::Result<lib::secret::String> ReadSeedFromStandardInput();

}  // namespace orsolan::cli::util::secretinput
