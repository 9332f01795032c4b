// The handler behind `portfolio account create`. It reads the index and the
// seed, asks the vault core for the account's key and writes it in hex.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/util/printer/printer.hpp"
#include "lib/command/command.hpp"
#include "lib/error/error.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account::handler {

class Account {
 public:
  explicit Account(util::printer::Printer& resultPrinter) : printer(resultPrinter) {}

  // Writes the key of the account selected by the index and seed flags as
  // 64 lower-case hex digits. A seed flag of "-" reads the seed text from
  // standard input. With the words flag instead (cli/util/wallet), the key
  // is that of the standard wallet: m/12381/3600/index/0/0 of the BIP-39
  // seed of the words and passphrase. Nothing is written on failure.
  [[nodiscard]] lib::error::Status Create(lib::command::Command& cmd, const std::vector<std::string>& args);

 private:
  [[nodiscard]] lib::error::Status createFrom(std::string_view seedText, std::int64_t index);
  [[nodiscard]] lib::error::Status createFromWords(lib::command::Command& cmd, std::int64_t index);

  util::printer::Printer& printer;
};

[[nodiscard]] Account New(util::printer::Printer& printer);

}  // namespace orsolan::cli::cmd::portfolio::cmd::account::handler
