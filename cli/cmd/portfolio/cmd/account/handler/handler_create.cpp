#include "cli/cmd/portfolio/cmd/account/flag/create.hpp"
#include "cli/cmd/portfolio/cmd/account/handler/handler.hpp"

#include "cli/util/rangeflag/rangeflag.hpp"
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
  if (!util::rangeflag::CountGiven(cmd)) {
    const auto index = flag::GetIndexFlagValue(cmd);
    if (!index) return Fail(index.error());
    return withSeed(cmd, [&](std::span<const std::uint8_t> seed, AccountScheme scheme) -> Status {
      const auto key =
          scheme == AccountScheme::kStandard ? CreateStandardAccount(seed, *index) : CreateAccount(seed, *index);
      if (!key) return Fail(Wrap("failed to create account", key.error()));
      printer.Text(lib::hex::Encode(key->span()).view());
      return {};
    });
  }

  const auto range = util::rangeflag::GetAccountRange(cmd, flag::kIndexFlag, util::wallet::SchemeOf(cmd));
  if (!range) return Fail(range.error());
  return withSeed(cmd, [&](std::span<const std::uint8_t> seed, AccountScheme scheme) -> Status {
    const Status ranged = ForEachAccount(
        seed, range->first, range->count,
        [&](std::int64_t, const SecretKey& key) { return writeRangeLine(lib::hex::Encode(key.span()).view()); },
        scheme);
    // A failed write is reported with every other write failure, once the
    // invocation's output is checked.
    if (!ranged && !writeFailed) return Fail(Wrap("failed to create account", ranged.error()));
    return {};
  });
}

Status Account::withSeed(lib::command::Command& cmd, const SeedUse& use) {
  const lib::command::Flag* seedFlag = cmd.Flags().Lookup(flag::kSeedFlag);
  const bool seedGiven = seedFlag != nullptr && seedFlag->changed;
  if (util::wallet::WordsGiven(cmd)) {
    const auto seed = util::wallet::ReadStandardSeed(cmd, seedGiven);
    if (!seed) return Fail(seed.error());
    return use(seed->span(), AccountScheme::kStandard);
  }
  if (auto lone = util::wallet::RefuseLonePassphraseFile(cmd); !lone) return lone;

  auto seedText = flag::GetSeedFlagValue(cmd);
  if (!seedText) return Fail(Wrap("failed to retrieve the seed flag value", seedText.error()));
  const lib::secret::WipeOnExit wipeSeedText(*seedText);

  const auto decodeAndUse = [&use](std::string_view text) -> Status {
    // An empty text decodes to a present, empty seed, which the derivation
    // then refuses as too short.
    const auto seed = lib::hex::Decode(text);
    if (!seed) return Fail(Wrap("failed to HEX decode seed", seed.error()));
    return use(seed->span(), AccountScheme::kWallet);
  };
  if (*seedText == util::secretinput::kSeedFromStandardInput) {
    const auto typed = util::secretinput::ReadSeedFromStandardInput();
    if (!typed) return Fail(typed.error());
    return decodeAndUse(typed->view());
  }
  return decodeAndUse(*seedText);
}

Status Account::writeRangeLine(std::string_view hex) {
  printer.Text(hex);
  const auto now = std::chrono::steady_clock::now();
  if (now - lastFlush < kRangeFlushInterval) return {};
  lastFlush = now;
  if (printer.Flush()) return {};
  writeFailed = true;
  return Fail("write failed");
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::account::handler
