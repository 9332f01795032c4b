// Secret text (a seed, a mnemonic, a password) read as one line: typed at the
// terminal with echo off, or taken from standard input or a file. The bytes go
// straight from the descriptor into memory that wipes itself, never through a
// stdio buffer.
//
// One line, and only one. The text ends at the first line break ("\n"; a "\r"
// just before it is dropped) or at the end of input. After it, only further
// line breaks ("\n" or "\r\n") may follow: anything else is the error "more
// than one line", so that a secret wrapped over two lines is refused, never
// taken as its first line. Not thread-safe: a read at the terminal changes the
// process's signal actions and the calling thread's signal mask while it
// waits, so it is made while the process has no other thread (one could take
// a Ctrl-Z meant for the reader).
//
// At the terminal, the prompt and the read are on the controlling terminal
// (/dev/tty), set for the read alone whatever mode it was in: no echo, no
// canonical processing (the erase, kill, word-erase and end-of-file characters
// and Enter, CR or LF, are handled here, a byte at a time, so nothing typed
// waits in the terminal's queue), signals on. Whatever ends the read (the line,
// an error, or a signal that ends the process) puts the terminal back as it
// was and discards what was typed and not read. A stop (Ctrl-Z) gives the
// terminal back first; on continuing, what was typed is discarded and the
// prompt starts again on a fresh line. Input typed ahead after the line (a
// second pasted line) is "more than one line" too.
#pragma once

#include <cstddef>
#include <string_view>

#include "lib/error/error.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::cli::util::secretinput {

// The longest text taken, as much as one argument of the command line can
// hold on Linux.
inline constexpr std::size_t kMaxSecretTextBytes = 131072;

// One line of standard input. When standard input is a terminal, the prompt
// is written to, and the line read from, the controlling terminal (or, when
// there is none, standard input's terminal itself); otherwise standard input
// is read and no prompt is shown. Errors: "no input" (end of input before the
// first byte, or the end-of-file character on an empty line), "more than one
// line", "more than 131072 bytes", or the C library's text for a failed read
// or terminal set-up. The text may be empty (a line break alone).
[[nodiscard]] lib::error::Result<lib::secret::String> ReadLineFromStandardInput(std::string_view prompt);

// One line typed at the controlling terminal after the prompt, whatever
// standard input is. Errors as above; the C library's text when the process
// has no controlling terminal.
[[nodiscard]] lib::error::Result<lib::secret::String> ReadLineFromTerminal(std::string_view prompt);

// The first line of the file at path ("-": standard input, as
// ReadLineFromStandardInput with no prompt), by the same one-line rule and
// limit. A terminal named by path is read as a terminal, with no prompt.
// Errors as above, and the C library's text when the file cannot be opened.
[[nodiscard]] lib::error::Result<lib::secret::String> ReadLineFromFile(std::string_view path);

// Whether the process has a controlling terminal to prompt on.
[[nodiscard]] bool HasControllingTerminal();

}  // namespace orsolan::cli::util::secretinput
