#include "cli/startup.hpp"

#include <cstdio>
#include <cstdlib>

#include "cli/cmd/portfolio/cmd/account/root.hpp"
#include "cli/cmd/portfolio/cmd/seed/root.hpp"
#include "cli/cmd/portfolio/root.hpp"
#include "cli/cmd/root.hpp"
#include "orsolan.hpp"

namespace orsolan::cli {
namespace {

// Registration can only fail on a programming error (a flag name used
// twice); it is reported like any other fatal start-up failure.
void exitOnFailure(const lib::error::Status& status) {
  if (status) return;
  std::fprintf(stderr, "%s\n", status.error().Text().c_str());
  std::exit(EXIT_FAILURE);
}

}  // namespace

void startUp() {
  static bool done = false;
  if (done) return;
  done = true;

  cmd::initResultPrinter();
  cmd::portfolio::Register();
  initBLSOrExit();
  exitOnFailure(cmd::portfolio::cmd::account::Register());
  exitOnFailure(cmd::portfolio::cmd::seed::Register());
}

}  // namespace orsolan::cli
