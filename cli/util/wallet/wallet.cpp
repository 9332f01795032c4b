#include "cli/util/wallet/wallet.hpp"

#include <string>

#include "cli/util/cliflag/cliflag.hpp"
#include "cli/util/secretinput/secretinput.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::cli::util::wallet {
namespace {

using lib::error::Fail;
using lib::error::Wrap;

constexpr std::string_view kWordsUsage =
    "read another tool's BIP-39 mnemonic from standard input (keys m/12381/3600/index/0/0); "
    "words of seed generate are an orsolan seed: seed recover, then --seed";
constexpr std::string_view kPassphraseFileUsage = "file whose first line is the BIP-39 passphrase of --words";

bool Given(lib::command::Command& c, std::string_view name) {
  const lib::command::Flag* flag = c.Flags().Lookup(name);
  return flag != nullptr && flag->changed;
}

}  // namespace

lib::error::Status AddWordsFlags(lib::command::Command& c, std::string_view seedFlag) {
  if (auto added = cliflag::AddPersistentStringFlag(c, kWordsFlag, "", kWordsUsage, false); !added) return added;
  // Help shows the one value it takes, so that nobody types the words there.
  if (lib::command::Flag* words = c.PersistentFlags().Lookup(kWordsFlag); words != nullptr) {
    words->valueName = std::string(kFromStandardInput);
  }
  if (auto added = cliflag::AddPersistentStringFlag(c, kPassphraseFileFlag, "", kPassphraseFileUsage, false); !added) {
    return added;
  }
  // Not "FILE|-": standard input carries the words (ReadStandardSeed).
  if (auto named = cliflag::SetManualValueName(c, kPassphraseFileFlag, "FILE"); !named) return named;
  return c.PersistentFlags().MarkRequiredUnless(seedFlag, kWordsFlag);
}

bool WordsGiven(lib::command::Command& c) { return Given(c, kWordsFlag); }

AccountScheme SchemeOf(lib::command::Command& c) {
  return WordsGiven(c) ? AccountScheme::kStandard : AccountScheme::kWallet;
}

lib::error::Status RefuseLonePassphraseFile(lib::command::Command& c) {
  if (Given(c, kPassphraseFileFlag) && !WordsGiven(c)) return Fail("--passphrase-file goes with --words");
  return {};
}

lib::error::Result<StandardSeed> ReadStandardSeed(lib::command::Command& c, bool seedGiven) {
  if (seedGiven) return Fail("--seed and --words cannot both be given");
  auto words = c.Flags().GetString(kWordsFlag);
  if (!words) return Fail(Wrap("failed to retrieve the words flag value", words.error()));
  const lib::secret::WipeOnExit wipeWords(*words);
  if (*words != kFromStandardInput) return Fail("--words takes only \"-\": the words are read from standard input");

  lib::secret::String passphrase;
  if (Given(c, kPassphraseFileFlag)) {
    const auto path = c.Flags().GetString(kPassphraseFileFlag);
    if (!path) return Fail(Wrap("failed to retrieve the passphrase-file flag value", path.error()));
    if (*path == kFromStandardInput) return Fail("--passphrase-file - cannot share standard input with --words -");
    auto line = secretinput::ReadLineFromFile(*path);
    if (!line) return Fail(Wrap("failed to read the passphrase file", line.error()));
    passphrase = std::move(*line);
  }

  const auto typed = secretinput::ReadLineFromStandardInput("Mnemonic: ");
  if (!typed) return Fail(Wrap("failed to read the mnemonic from standard input", typed.error()));
  auto seed = StandardSeedOf(typed->view(), passphrase.view());
  if (!seed) return Fail(Wrap("failed to read the wallet", seed.error()));
  return std::move(*seed);
}

}  // namespace orsolan::cli::util::wallet
