// Start-up assembly of the program, in the order the program's output
// depends on: core dumps off (the process holds secrets; cli/early.cpp has
// turned them off once already), standard descriptors the process was
// started without held so no file can take their place, OpenSSL told never to
// read a configuration file, the result printer,
// the command tree's root and `portfolio` under it, the BLS library (a
// failure ends the process here, before any command line is looked at), then
// the account and seed modules. The whole tree is built here, in main, not
// by static initialisers.
#pragma once

namespace orsolan::cli {

// Idempotent: a second call does nothing. Ends the process with status 1 on
// a failure: a BLS library that cannot be set up is reported by a line
// stamped with the local date and time on standard error; a module whose
// registration fails (a programming error, such as a flag name used twice)
// by its error text alone; running out of memory as an invocation does
// (cmd::ExitOutOfMemory).
void startUp();

}  // namespace orsolan::cli
