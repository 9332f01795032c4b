// The standard wallet of the account and keystore commands: `--words -`, a
// BIP-39 mnemonic read from standard input (a "Mnemonic: " prompt with echo
// off at a terminal), and `--passphrase-file F`, its passphrase from the
// first line of F. They stand instead of `--seed`: exactly one of the two is
// given, and with `--seed` a command runs exactly as it does without these
// flags.
//
// Any valid mnemonic can be read either way, and nothing in the words tells
// which they are, so the help says it: words of `seed generate --mnemonic`
// are this program's seed (`seed recover`, then `--seed`); words made by
// another tool, or meant for one, go with `--words`.
#pragma once

#include <string_view>

#include "cli/util/secretflag/secretflag.hpp"
#include "lib/command/command.hpp"
#include "lib/error/error.hpp"
#include "orsolan.hpp"

namespace orsolan::cli::util::wallet {

// Secret: its value is scrubbed and never shown (cli/util/secretflag).
inline constexpr std::string_view kWordsFlag = secretflag::kWords;
inline constexpr std::string_view kPassphraseFileFlag = "passphrase-file";
// The only value of --words: the words are never a flag's value.
inline constexpr std::string_view kFromStandardInput = "-";

// Registers --words and --passphrase-file on c, and makes `seedFlag`
// (registered before, as required) required unless --words is given.
[[nodiscard]] lib::error::Status AddWordsFlags(lib::command::Command& c, std::string_view seedFlag);

// Whether --words was given.
[[nodiscard]] bool WordsGiven(lib::command::Command& c);

// The derivation the flags ask for: kStandard with --words, else kWallet.
[[nodiscard]] AccountScheme SchemeOf(lib::command::Command& c);

// The BIP-39 seed of the standard wallet the flags give. Checks, in order:
// "--seed and --words cannot both be given" (when `seedGiven`), "--words
// takes only \"-\": the words are read from standard input" (the value is
// never shown), "--passphrase-file - cannot share standard input with
// --words -"; then reads the passphrase file ("failed to read the passphrase
// file: <cause>"), then the words ("failed to read the mnemonic from
// standard input: <cause>"), and decodes them ("failed to read the wallet:
// <cause>", the causes of StandardSeedOf). Without --passphrase-file the
// passphrase is empty.
[[nodiscard]] lib::error::Result<StandardSeed> ReadStandardSeed(lib::command::Command& c, bool seedGiven);

// --passphrase-file without --words: "--passphrase-file goes with --words".
[[nodiscard]] lib::error::Status RefuseLonePassphraseFile(lib::command::Command& c);

}  // namespace orsolan::cli::util::wallet
