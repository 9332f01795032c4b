// Secret lines (a mnemonic, a passphrase) read into memory that wipes itself:
// from standard input, with a prompt and echo off when it is a terminal, or
// from the first line of a file. One line, by the rules of the seed reader
// (cli/util/seedinput): up to the first line break, a "\r" before it dropped,
// at most kMaxSecretTextBytes. Errors are bare causes; callers add context.
#pragma once

#include <cstddef>
#include <string_view>

#include "lib/error/error.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::cli::util::secretinput {

inline constexpr std::size_t kMaxSecretTextBytes = 131072;

// Standard input a terminal: the prompt on standard error and the read with
// echo off; otherwise one line of standard input.
[[nodiscard]] lib::error::Result<lib::secret::String> ReadLineFromStandardInput(std::string_view prompt);

// The first line of a file ("-" = standard input).
[[nodiscard]] lib::error::Result<lib::secret::String> ReadLineFromFile(std::string_view path);

}  // namespace orsolan::cli::util::secretinput
