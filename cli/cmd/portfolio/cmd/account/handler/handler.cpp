#include "cli/cmd/portfolio/cmd/account/handler/handler.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account::handler {

Account New(util::printer::Printer& printer) { return Account(printer); }

}  // namespace orsolan::cli::cmd::portfolio::cmd::account::handler
