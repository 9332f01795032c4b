// Built as a file of lib/, this must not compile: the program's own code is
// out of reach of the libraries.
#include "cli/cmd/root.hpp"

namespace orsolan::lib::layering {

int RootKnown() { return 1; }

}  // namespace orsolan::lib::layering
