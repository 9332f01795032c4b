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

// Built by start-up (buildRootCommand), in main; the reference is bound
// before any code runs.
extern lib::command::Command& RootCmd;

// Builds RootCmd (the first step of start-up, before any module registers).
void buildRootCommand();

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
// the arguments included. Once the words are copied it overwrites the secret
// values in argv (util::argvscrub::ScrubSecretValues: in the program, argv
// then points at the copies cli/early.cpp made), and it wipes its copies
// when the run is over.
void Execute(int argc, char** argv);

// Ends the process as an invocation that ran out of memory ends (see
// ExecuteWith), for a failure before the tree could run.
[[noreturn]] void ExitOutOfMemory() noexcept;

}  // namespace orsolan::cli::cmd
