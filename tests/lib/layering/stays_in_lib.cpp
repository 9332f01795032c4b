// Built as a file of lib/: headers of lib/ are found.
#include "lib/command/command.hpp"

namespace orsolan::lib::layering {

// Only that the type is complete here matters.
// NOLINTNEXTLINE(bugprone-sizeof-expression)
int CommandsKnown() { return sizeof(command::Streams) > 0 ? 1 : 0; }

}  // namespace orsolan::lib::layering
