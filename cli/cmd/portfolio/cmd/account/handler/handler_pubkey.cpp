#include "cli/cmd/portfolio/cmd/account/flag/create.hpp"
#include "cli/cmd/portfolio/cmd/account/handler/handler.hpp"

#include "cli/util/rangeflag/rangeflag.hpp"
#include "cli/util/wallet/wallet.hpp"
#include "lib/hex/hex.hpp"
#include "orsolan.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::account::handler {

using lib::error::Fail;
using lib::error::Status;
using lib::error::Wrap;

Status Account::PublicKey(lib::command::Command& cmd, const std::vector<std::string>& /*args*/) {
  const auto range = util::rangeflag::GetAccountRange(cmd, flag::kIndexFlag, util::wallet::SchemeOf(cmd));
  if (!range) return Fail(range.error());
  return withSeed(cmd, [&](std::span<const std::uint8_t> seed, AccountScheme scheme) -> Status {
    const Status ranged = ForEachAccountPublicKey(
        seed, range->first, range->count,
        [&](std::int64_t, const orsolan::PublicKey& key) { return writeRangeLine(lib::hex::EncodeToString(key)); },
        scheme);
    if (!ranged && !writeFailed) return Fail(Wrap("failed to derive public key", ranged.error()));
    return {};
  });
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::account::handler
