// The root of the command tree, the process-wide result printer, and
// Execute, the one place that turns an invocation's outcome into output and
// an exit status.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "cli/util/printer/printer.hpp"
#include "lib/command/command.hpp"

namespace orsolan::cli::cmd {

extern lib::command::Command RootCmd;

// Set once at start-up, before any command module registers itself. The
// program never replaces it; tests and the dispatch fuzz target do, to
// capture what a run prints.
extern std::unique_ptr<util::printer::Printer> ResultPrinter;

// Creates ResultPrinter (the first step of start-up).
void initResultPrinter();

// Runs one invocation of the tree with `args` (the program name left out).
// On failure the parser has already reported on streams.err; this writes the
// error's text and a line break to streams.out. Running out of memory is a
// failure like any other: "Error: out of memory" on streams.err, "out of
// memory" on streams.out. Last, streams.out is flushed and checked (see
// lib::output::FlushAndCheck): if any write to it failed, the run fails with
// "Error: write error: <the C library's text>" on streams.err. ResultPrinter
// should write to streams.out, so that results are checked with the rest.
// Returns the exit status.
[[nodiscard]] int ExecuteWith(std::span<const std::string> args, lib::command::Streams streams);

// Runs the process's own arguments on standard output (lib::output's checked
// stream, which ResultPrinter writes to) and standard error; returns on
// success and ends the process with status 1 on failure, a failure to copy
// the arguments included. Once the words are copied it scrubs the seed
// values from argv (ScrubSeedValues), and it wipes its copies when the run
// is over.
void Execute(int argc, char** argv);

// Overwrites with 'x', in place, every value given to a `seed` flag among
// argv[1..argc) (the word after a "--seed" word, the text after "--seed="),
// so that ps and /proc/PID/cmdline stop showing it. The same goes for the
// slips "-seed", "---seed" and any other number of dashes before "seed":
// such a command line fails, but its value was typed as a seed. Words after
// "--" are positional and stay. Word count, word lengths and every other word
// are kept. Words are read with the parser's own flag-word grammar
// (lib/command/flagword.hpp), so what counts as a seed's value here is what
// the parser and command-word matching take as one. A seed word is taken for the flag wherever it stands, as the
// parser takes it, except as the value of another flag; such a command line
// fails (the only other value flag takes an integer), so scrubbing one word
// too many there changes nothing: the program reads its own copy.
void ScrubSeedValues(int argc, char** argv) noexcept;

}  // namespace orsolan::cli::cmd
