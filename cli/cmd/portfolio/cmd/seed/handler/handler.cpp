#include "cli/cmd/portfolio/cmd/seed/handler/handler.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed::handler {

Seed New(util::printer::Printer& printer) { return Seed(printer); }

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed::handler
