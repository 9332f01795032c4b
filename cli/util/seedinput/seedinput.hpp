// The seed text given as `--seed -`: read from a file descriptor (standard
// input) into memory that wipes itself, never through a stdio buffer, so a
// seed need not pass through the command line at all.
//
// One line is read: up to the first line break, or the end of input. A "\r"
// just before the line break is dropped. What follows the line break is
// ignored: the reader stops once it has seen the break, so later bytes are
// either left unread or wiped with the rest of its buffer.
#pragma once

#include <cstddef>
#include <string_view>

#include "lib/error/error.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::cli::util::seedinput {

// The seed flag value that asks for the seed on standard input.
inline constexpr std::string_view kFromStandardInput = "-";

// The longest seed text taken, as much as one argument of the command line
// can hold on Linux.
inline constexpr std::size_t kMaxSeedTextBytes = 131072;

// Reads one seed text from fd. When fd is a terminal, writes "Seed: " to
// standard error and turns echo off while it reads, then restores the
// terminal and ends the prompt's line. A SIGINT, SIGTERM, SIGHUP or SIGQUIT
// that arrives meanwhile restores the terminal before the signal takes its
// usual course; while the process is stopped (SIGTSTP) the terminal echoes
// again, and echo goes off again when it goes on. Not thread-safe: it changes
// the process's signal actions while it waits. Errors: "no input" (end of input before the first byte),
// "more than 131072 bytes", or the C library's text for a failed read or
// terminal set-up. The text may be empty (a line break alone).
// `prompt` replaces "Seed: " for other secret lines.
[[nodiscard]] lib::error::Result<lib::secret::String> ReadSeedText(int fd, std::string_view prompt = "Seed: ");

}  // namespace orsolan::cli::util::seedinput
