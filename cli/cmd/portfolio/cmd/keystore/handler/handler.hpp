// The handler behind `portfolio keystore create` and `verify`. It reads the
// flags and the password, has the vault core derive the accounts' keys and
// lib/keystore encrypt or decrypt them, with the key derivations of many
// keystores on several threads, and writes the results in index order.
#pragma once

#include <string>
#include <vector>

#include "cli/util/printer/printer.hpp"
#include "lib/command/command.hpp"
#include "lib/error/error.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler {

class Keystore {
 public:
  explicit Keystore(util::printer::Printer& resultPrinter) : printer(resultPrinter) {}

  // Without --out-dir: the keystore of the one account, as JSON. With it:
  // one file keystore-m_12381_3600_0_0_<index>.json per account, made
  // complete or not at all, and for each the line "<pubkey hex> <file path>"
  // in index order. Every name is checked, the seed read and the password
  // read and checked before any key is derived. On a failure the files
  // already complete stay, and the error names the index.
  [[nodiscard]] lib::error::Status Create(lib::command::Command& cmd, const std::vector<std::string>& args);

  // For each file: "<pubkey hex> <file path>" once it is decrypted and its
  // keys check out. Any file that fails makes the whole run fail, with every
  // failing file and its reason in the error; the others are still checked.
  [[nodiscard]] lib::error::Status Verify(lib::command::Command& cmd, const std::vector<std::string>& args);

 private:
  util::printer::Printer& printer;
};

[[nodiscard]] Keystore New(util::printer::Printer& printer);

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler
