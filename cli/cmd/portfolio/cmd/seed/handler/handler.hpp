// The handler behind `portfolio seed generate` and `portfolio seed recover`.
// It reads the flags or the words, asks the vault core for a seed or a
// mnemonic and writes one result line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/util/printer/printer.hpp"
#include "lib/command/command.hpp"
#include "lib/error/error.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed::handler {

class Seed {
 public:
  explicit Seed(util::printer::Printer& resultPrinter) : printer(resultPrinter) {}

  // Writes a new seed in hex, or a mnemonic, or the given seed text as it is,
  // as the mnemonic and seed flags select. With the mnemonic flag, a seed
  // flag of "-" reads the seed text from standard input; without it, "-" is
  // a text like any other. Nothing is written on failure.
  [[nodiscard]] lib::error::Status Generate(lib::command::Command& cmd, const std::vector<std::string>& args);

  // Reads a mnemonic from standard input (a "Mnemonic: " prompt with echo
  // off at a terminal) and writes its seed as Generate writes a new one: the
  // exact inverse of Generate with the mnemonic flag. Positional words are
  // refused unread. Nothing is written on failure.
  [[nodiscard]] lib::error::Status Recover(lib::command::Command& cmd, const std::vector<std::string>& args);

 private:
  [[nodiscard]] lib::error::Status generateNewSeed(bool asMnemonic);
  [[nodiscard]] lib::error::Status printMnemonicOf(std::string_view seedText);

  util::printer::Printer& printer;
};

[[nodiscard]] Seed New(util::printer::Printer& printer);

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed::handler
