#include <cstdint>
#include <optional>
#include <string>

#include "cli/cmd/portfolio/cmd/keystore/flag/create.hpp"
#include "cli/cmd/portfolio/cmd/keystore/handler/handler.hpp"
#include "cli/cmd/portfolio/cmd/keystore/handler/password.hpp"
#include "cli/cmd/portfolio/cmd/keystore/handler/work.hpp"
#include "cli/util/rangeflag/rangeflag.hpp"
#include "cli/util/secretinput/seed.hpp"
#include "cli/util/wallet/wallet.hpp"
#include "lib/hex/hex.hpp"
#include "lib/keystore/keystore.hpp"
#include "lib/newfile/newfile.hpp"
#include "lib/parallel/parallel.hpp"
#include "lib/secret/secret.hpp"
#include "lib/text/text.hpp"
#include "orsolan.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler {
namespace {

using lib::error::Fail;
using lib::error::Result;
using lib::error::Status;
using lib::error::Wrap;

// The path of an account's key: this program's own, or the standard signing
// path of a wallet given by its words.
std::string pathOf(std::int64_t index, AccountScheme scheme) {
  if (scheme == AccountScheme::kStandard) return "m/12381/3600/" + std::to_string(index) + "/0/0";
  return "m/12381/3600/0/0/" + std::to_string(index);
}

// The path with "_" for "/": keystore-m_12381_3600_0_0_7.json.
std::string fileNameOf(std::int64_t index, AccountScheme scheme) {
  std::string name = "keystore-" + pathOf(index, scheme) + ".json";
  for (char& c : name) c = c == '/' ? '_' : c;
  return name;
}

Result<SecretKey> accountKey(std::span<const std::uint8_t> seed, std::int64_t index, AccountScheme scheme) {
  return scheme == AccountScheme::kStandard ? CreateStandardAccount(seed, index) : CreateAccount(seed, index);
}

// The file's path as messages and result lines show it: as it is, or
// quoted when it holds a character that is not printable (a line break, a
// terminal's escape), so that neither a line nor a terminal is broken.
std::string pathIn(const std::string& folder, const std::string& name) {
  return lib::text::QuoteUnlessShown(folder.ends_with('/') ? folder + name : folder + "/" + name);
}

std::string indexContext(std::int64_t index) { return "failed to create keystore " + std::to_string(index); }

// One keystore, made on a worker thread; nothing in it is secret.
struct Made {
  nlohmann::ordered_json json;
  std::string pubkeyHex;
};

Result<Made> makeKeystore(std::span<const std::uint8_t> seed, AccountScheme scheme, std::int64_t index,
                          std::string_view password, const lib::keystore::KdfParams& params) {
  const auto key = accountKey(seed, index, scheme);
  if (!key) return Fail(Wrap("failed to create account", key.error()));
  const auto pubkey = PublicKeyOf(*key);
  if (!pubkey) return Fail(pubkey.error());
  auto keystore = lib::keystore::Encrypt(*key, password, params, *pubkey, pathOf(index, scheme));
  if (!keystore) return Fail(keystore.error());
  return Made{lib::keystore::ToJson(*keystore), lib::hex::EncodeToString(*pubkey)};
}

}  // namespace

Status Keystore::Create(lib::command::Command& cmd, const std::vector<std::string>& /*args*/) {
  const auto range = util::rangeflag::GetAccountRange(cmd, flag::kIndexFlag, util::wallet::SchemeOf(cmd));
  if (!range) return Fail(range.error());
  const std::int64_t index = range->first;
  const std::int64_t count = range->count;
  const auto kdfName = flag::GetKdfFlagValue(cmd);
  if (!kdfName) return Fail(kdfName.error());
  const auto outDir = flag::GetOutDirFlagValue(cmd);
  if (!outDir) return Fail(outDir.error());
  const auto passwordFile = flag::GetPasswordFileFlagValue(cmd);
  if (!passwordFile) return Fail(passwordFile.error());
  auto seedText = flag::GetSeedFlagValue(cmd);
  if (!seedText) return Fail(Wrap("failed to retrieve the seed flag value", seedText.error()));
  const lib::secret::WipeOnExit wipeSeedText(*seedText);

  lib::keystore::Kdf kdf = lib::keystore::Kdf::Scrypt;
  if (*kdfName == "pbkdf2") {
    kdf = lib::keystore::Kdf::Pbkdf2;
  } else if (*kdfName != "scrypt") {
    return Fail("invalid kdf: must be scrypt or pbkdf2");
  }
  if (count > 1 && outDir->empty()) return Fail("a count above 1 needs --out-dir");
  const bool fromWords = util::wallet::WordsGiven(cmd);
  const AccountScheme scheme = fromWords ? AccountScheme::kStandard : AccountScheme::kWallet;
  if (fromWords && *passwordFile == kFromStandardInput) {
    return Fail("the words and the password cannot both be read from standard input");
  }
  if (!fromWords) {
    if (auto lone = util::wallet::RefuseLonePassphraseFile(cmd); !lone) return lone;
  }
  if (!fromWords && *passwordFile == kFromStandardInput && *seedText == util::secretinput::kSeedFromStandardInput) {
    return Fail("the seed and the password cannot both be read from standard input");
  }
  if (auto source = CheckPasswordSource(*passwordFile); !source) return Fail(source.error());

  // The wallet's seed: this program's own in hex, or the BIP-39 seed of the
  // words and passphrase.
  lib::secret::Bytes seedBytes;
  if (fromWords) {
    const lib::command::Flag* seedFlag = cmd.Flags().Lookup("seed");
    auto standard = util::wallet::ReadStandardSeed(cmd, seedFlag != nullptr && seedFlag->changed);
    if (!standard) return Fail(standard.error());
    seedBytes = lib::secret::Bytes(standard->span());
  } else {
    std::optional<lib::secret::String> typedSeed;
    if (*seedText == util::secretinput::kSeedFromStandardInput) {
      auto typed = util::secretinput::ReadSeedFromStandardInput();
      if (!typed) return Fail(typed.error());
      typedSeed = std::move(*typed);
    }
    auto decoded = lib::hex::Decode(typedSeed ? typedSeed->view() : std::string_view(*seedText));
    if (!decoded) return Fail(Wrap("failed to HEX decode seed", decoded.error()));
    seedBytes = std::move(*decoded);
  }
  const lib::secret::Bytes* seed = &seedBytes;
  // The derivation's check of the seed, so that it does not fail after the
  // folder is made (the range was checked with the flags).
  if (const auto key = accountKey(seed->span(), index, scheme); !key) {
    return Fail(Wrap("failed to create account", key.error()));
  }

  // Every name is checked before anything is derived.
  std::optional<lib::newfile::Folder> folder;
  if (!outDir->empty()) {
    auto opened = lib::newfile::OpenFolder(*outDir, true);
    if (!opened) {
      return Fail(Wrap("failed to open the output folder " + lib::text::QuoteUnlessShown(*outDir), opened.error()));
    }
    folder = std::move(*opened);
    for (std::int64_t i = 0; i < count; ++i) {
      const std::string name = fileNameOf(index + i, scheme);
      if (auto absent = lib::newfile::CheckAbsent(*folder, name); !absent) {
        return Fail(Wrap(indexContext(index + i), Wrap(pathIn(*outDir, name), absent.error())));
      }
    }
  }

  const auto password = ReadPassword(*passwordFile, true);
  if (!password) return Fail(password.error());

  const lib::keystore::KdfParams params = lib::keystore::DefaultKdfParams(kdf);
  const auto total = static_cast<std::uint64_t>(count);
  const unsigned workers = WorkerCount(lib::keystore::KdfMemory(params), total);
  Progress progress(total);
  return lib::parallel::RunInOrder<Made>(
      total, workers,
      [&](std::uint64_t i) -> Result<Made> {
        const auto at = index + static_cast<std::int64_t>(i);
        auto made = makeKeystore(seed->span(), scheme, at, password->view(), params);
        if (!made) return Fail(Wrap(indexContext(at), made.error()));
        return made;
      },
      [&](std::uint64_t i, Made& made) -> Status {
        const auto at = index + static_cast<std::int64_t>(i);
        if (!folder) {
          if (auto printed = printer.JSON(made.json); !printed) return Fail(Wrap(indexContext(at), printed.error()));
          progress.Done(i + 1);
          return {};
        }
        auto text = util::printer::JsonValue(made.json).Encode();
        if (!text) return Fail(Wrap(indexContext(at), text.error()));
        text->push_back('\n');
        const std::string name = fileNameOf(at, scheme);
        const std::string_view bytes = text->view();
        if (auto written = lib::newfile::Write(*folder, name, {bytes.data(), bytes.size()}); !written) {
          return Fail(Wrap(indexContext(at), Wrap(pathIn(*outDir, name), written.error())));
        }
        progress.Clear();
        printer.Text(made.pubkeyHex + " " + pathIn(*outDir, name));
        progress.Done(i + 1);
        return {};
      });
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler
