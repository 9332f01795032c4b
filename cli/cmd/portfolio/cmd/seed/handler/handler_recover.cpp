#include "cli/cmd/portfolio/cmd/seed/handler/handler.hpp"
#include "cli/util/secretinput/secretinput.hpp"
#include "lib/hex/hex.hpp"
#include "orsolan.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed::handler {

using lib::error::Fail;
using lib::error::Status;
using lib::error::Wrap;

Status Seed::Recover(lib::command::Command& /*cmd*/, const std::vector<std::string>& args) {
  // Words typed as arguments would sit in the shell's history and the
  // process table: refused without being read or shown.
  if (!args.empty()) return Fail("accepts no arguments: the words are read from standard input");
  const auto words = util::secretinput::ReadLineFromStandardInput("Mnemonic: ");
  if (!words) return Fail(Wrap("failed to read the mnemonic from standard input", words.error()));
  const auto seed = RecoverSeed(words->view());
  if (!seed) return Fail(Wrap("failed to recover the seed", seed.error()));
  printer.Text(lib::hex::Encode(seed->span()).view());
  return {};
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed::handler
