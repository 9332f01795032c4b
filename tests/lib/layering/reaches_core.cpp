// Built as a file of lib/, this must not compile: the vault core uses the
// libraries, never the other way round.
#include "orsolan.hpp"

namespace orsolan::lib::layering {

int CoreKnown() { return 1; }

}  // namespace orsolan::lib::layering
