#include <span>

#include "cli/cmd/portfolio/cmd/seed/flag/generate.hpp"
#include "cli/cmd/portfolio/cmd/seed/handler/handler.hpp"
#include "cli/util/secretinput/seed.hpp"
#include "lib/hex/hex.hpp"
#include "lib/secret/secret.hpp"
#include "orsolan.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::seed::handler {

using lib::error::Fail;
using lib::error::Status;
using lib::error::Wrap;

Status Seed::Generate(lib::command::Command& cmd, const std::vector<std::string>& /*args*/) {
  const auto asMnemonic = flag::GetMnemonicFlagValue(cmd);
  if (!asMnemonic) return Fail(Wrap("failed to retrieve the mnemonic flag value", asMnemonic.error()));
  auto seedText = flag::GetSeedFlagValue(cmd);
  if (!seedText) return Fail(Wrap("failed to retrieve the seed flag value", seedText.error()));
  const lib::secret::WipeOnExit wipeSeedText(*seedText);

  if (seedText->empty()) return generateNewSeed(*asMnemonic);
  if (*asMnemonic && *seedText == util::secretinput::kSeedFromStandardInput) {
    // Whatever was read is decoded, even an empty line: that empty seed then
    // has no mnemonic. Only an absent or empty flag value makes a new seed.
    const auto typed = util::secretinput::ReadSeedFromStandardInput();
    if (!typed) return Fail(typed.error());
    return printMnemonicOf(typed->view());
  }
  if (*asMnemonic) return printMnemonicOf(*seedText);
  // Without the mnemonic flag a given seed is shown back untouched: it is
  // neither decoded nor checked.
  printer.Text(*seedText);
  return {};
}

Status Seed::generateNewSeed(bool asMnemonic) {
  const auto seed = GenerateNewSeed();
  if (!seed) return Fail(Wrap("failed to generate new seed", seed.error()));
  if (!asMnemonic) {
    printer.Text(lib::hex::Encode(seed->span()).view());
    return {};
  }
  const auto mnemonic = SeedToMnemonic(seed->span());
  if (!mnemonic) return Fail(Wrap("failed to generate mnemonic from seed", mnemonic.error()));
  printer.Text(mnemonic->view());
  return {};
}

Status Seed::printMnemonicOf(std::string_view seedText) {
  const auto seed = lib::hex::Decode(seedText);
  if (!seed) return Fail(Wrap("failed to hex decode the seed flag value", seed.error()));
  const auto mnemonic = SeedToMnemonic(seed->span());
  if (!mnemonic) return Fail(Wrap("failed to generate mnemonic from seed", mnemonic.error()));
  printer.Text(mnemonic->view());
  return {};
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::seed::handler
