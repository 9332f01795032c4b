#include "orsolan.hpp"

namespace orsolan {

// ---- BLS set-up and account keys ------------------------------------------

// ---- Seeds and mnemonics ---------------------------------------------------

}  // namespace orsolan
