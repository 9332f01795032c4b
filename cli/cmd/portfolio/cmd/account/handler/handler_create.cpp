#include "cli/cmd/portfolio/cmd/account/flag/create.hpp"
#include "cli/cmd/portfolio/cmd/account/handler/handler.hpp"

#include "cli/util/secretinput/seed.hpp"
#include "cli/util/wallet/wallet.hpp"
#include "lib/hex/hex.hpp"
#include "lib/secret/secret.hpp"
#include "orsolan.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account::handler {

using lib::error::Fail;
using lib::error::Status;
using lib::error::Wrap;

Status Account::Create(lib::command::Command& cmd, const std::vector<std::string>& /*args*/) {
  const auto index = flag::GetIndexFlagValue(cmd);
  if (!index) return Fail(index.error());
  if (util::wallet::WordsGiven(cmd)) return createFromWords(cmd, *index);
  if (auto lone = util::wallet::RefuseLonePassphraseFile(cmd); !lone) return lone;
  auto seedText = flag::GetSeedFlagValue(cmd);
  if (!seedText) return Fail(Wrap("failed to retrieve the seed flag value", seedText.error()));
  const lib::secret::WipeOnExit wipeSeedText(*seedText);

  if (*seedText == util::secretinput::kSeedFromStandardInput) {
    const auto typed = util::secretinput::ReadSeedFromStandardInput();
    if (!typed) return Fail(typed.error());
    return createFrom(typed->view(), *index);
  }
  return createFrom(*seedText, *index);
}

Status Account::createFromWords(lib::command::Command& cmd, std::int64_t index) {
  const lib::command::Flag* seedFlag = cmd.Flags().Lookup("seed");
  const auto seed = util::wallet::ReadStandardSeed(cmd, seedFlag != nullptr && seedFlag->changed);
  if (!seed) return Fail(seed.error());
  const auto key = CreateStandardAccount(seed->span(), index);
  if (!key) return Fail(Wrap("failed to create account", key.error()));

  printer.Text(lib::hex::Encode(key->span()).view());
  return {};
}

Status Account::createFrom(std::string_view seedText, std::int64_t index) {
  // An empty text decodes to a present, empty seed, which the derivation
  // then refuses as too short.
  const auto seed = lib::hex::Decode(seedText);
  if (!seed) return Fail(Wrap("failed to HEX decode seed", seed.error()));
  const auto key = CreateAccount(seed->span(), index);
  if (!key) return Fail(Wrap("failed to create account", key.error()));

  printer.Text(lib::hex::Encode(key->span()).view());
  return {};
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::account::handler
