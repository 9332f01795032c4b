// The handler behind `portfolio account create` and `portfolio account
// pubkey`. It reads the index, count and seed flags, asks the vault core for
// the accounts' keys and writes them in hex, one line per account.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/util/printer/printer.hpp"
#include "lib/command/command.hpp"
#include "lib/error/error.hpp"
#include "orsolan.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account::handler {

class Account {
 public:
  explicit Account(util::printer::Printer& resultPrinter) : printer(resultPrinter) {}

  // Writes the key of the account selected by the index and seed flags as
  // 64 lower-case hex digits. A seed flag of "-" reads the seed text from
  // standard input. Nothing is written on failure. With --count, the keys of
  // that many accounts from the index on, one per line in index order, each
  // written as soon as it is ready; a bad range is refused before the seed
  // is read, and a failed write stops the range at once. With the words flag
  // instead of the seed flag (cli/util/wallet), the keys are those of the
  // standard wallet: m/12381/3600/index/0/0 of the BIP-39 seed of the words
  // and passphrase.
  [[nodiscard]] lib::error::Status Create(lib::command::Command& cmd, const std::vector<std::string>& args);

  // Writes the public keys of the accounts selected by the index, count and
  // seed flags as 96 lower-case hex digits, one per line, as Create writes a
  // range.
  [[nodiscard]] lib::error::Status PublicKey(lib::command::Command& cmd, const std::vector<std::string>& args);

 private:
  using SeedUse = std::function<lib::error::Status(std::span<const std::uint8_t> seed, orsolan::AccountScheme scheme)>;

  // Reads the seed flag (the text from standard input for "-"), decodes it
  // and hands the bytes to use, which adds its own context to its errors;
  // with the words flag, hands it the standard wallet's BIP-39 seed instead.
  [[nodiscard]] lib::error::Status withSeed(lib::command::Command& cmd, const SeedUse& use);

  // Writes one line of a range, and sends what is written on at least every
  // kRangeFlushInterval (the first line at once): lines reach the reader
  // within that time of being ready, a failed write stops the range within
  // it, and a fast range makes one write call per batch of lines rather than
  // one per line. An error once a write failed.
  [[nodiscard]] lib::error::Status writeRangeLine(std::string_view hex);

  static constexpr std::chrono::milliseconds kRangeFlushInterval{1};

  util::printer::Printer& printer;
  bool writeFailed = false;
  std::chrono::steady_clock::time_point lastFlush;  // the epoch: the first line goes at once
};

[[nodiscard]] Account New(util::printer::Printer& printer);

}  // namespace orsolan::cli::cmd::portfolio::cmd::account::handler
