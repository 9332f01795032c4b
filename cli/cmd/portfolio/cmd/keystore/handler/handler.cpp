#include "cli/cmd/portfolio/cmd/keystore/handler/handler.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler {

Keystore New(util::printer::Printer& printer) { return Keystore(printer); }

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler
