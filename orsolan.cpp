#include "orsolan.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "lib/bip39/bip39.hpp"
#include "lib/bls/bls.hpp"
#include "lib/eip2333/eip2333.hpp"

namespace orsolan {

// ---- BLS set-up and account keys ------------------------------------------

namespace {

// Guards the one-time BLS configuration of the process.
std::once_flag initBLSOnce;

Status configureBLS() {
  if (auto init = lib::bls::Init(lib::bls::kCurveBls12_381); !init) return init;
  if (const int code = lib::bls::blsSetETHmode(lib::bls::kEthModeDraft07); code != 0) {
    return lib::error::Fail("got non-zero response code: " + std::to_string(code));
  }
  return {};
}

}  // namespace

Status initBLS() {
  // Only the caller that runs the body sees its result; once the flag is set,
  // later callers (and callers that waited on it) get success.
  Status result;
  std::call_once(initBLSOnce, [&result] { result = configureBLS(); });
  return result;
}

void initBLSOrExit() {
  const Status status = initBLS();
  if (status) return;

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) gmtime_r(&now, &local);
  char stamp[64];
  if (std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local) == 0) stamp[0] = '\0';

  std::fputs(stamp, stderr);
  std::fputc(' ', stderr);
  const std::string& text = status.error().Text();
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::exit(1);
}

Result<SecretKey> CreateAccount(std::optional<std::span<const std::uint8_t>> seed, std::int64_t index) {
  if (!seed) return lib::error::Fail("no seed was provided");
  const std::string relativePath = "/0/0/" + std::to_string(index);
  const std::string path = "m/12381/3600" + relativePath;

  // The derivation's own texts go back unchanged; the caller adds context.
  auto derived = lib::eip2333::DeriveSkAlongPath(*seed, path);
  if (!derived) return lib::error::Fail(derived.error());
  auto key = lib::bls::SecretKeyFromBytes(derived->span());
  if (!key) return lib::error::Fail(key.error());
  auto serialised = lib::bls::SecretKeyToBytes(*key);
  if (!serialised) return lib::error::Fail(serialised.error());
  return std::move(*serialised);
}

// ---- Seeds and mnemonics ---------------------------------------------------

Result<Seed> GenerateNewSeed() {
  Seed seed;
  if (auto filled = lib::bip39::FillEntropy(seed.span()); !filled) return lib::error::Fail(filled.error());
  return seed;
}

Result<lib::secret::String> SeedToMnemonic(std::span<const std::uint8_t> seed) {
  return lib::bip39::EntropyToMnemonic(seed);
}

// ---- Words ------------------------------------------------------------------

Result<lib::secret::Bytes> RecoverSeed(std::string_view words) {
  auto decoded = lib::bip39::DecodeMnemonic(words);
  if (!decoded) return lib::error::Fail(decoded.error());
  return std::move(decoded->entropy);
}

Result<StandardSeed> StandardSeedOf(std::string_view words, std::string_view passphrase) {
  const auto decoded = lib::bip39::DecodeMnemonic(words);
  if (!decoded) return lib::error::Fail(decoded.error());
  auto seed = lib::bip39::MnemonicToSeed(decoded->words.view(), passphrase);
  if (!seed) return lib::error::Fail(seed.error());
  return std::move(*seed);
}

Result<SecretKey> CreateStandardAccount(std::span<const std::uint8_t, kStandardSeedSize> seed, std::int64_t index) {
  const std::string path = "m/12381/3600/" + std::to_string(index) + "/0/0";
  auto derived = lib::eip2333::DeriveSkAlongPath(seed, path, lib::eip2333::Revision::kSep2020);
  if (!derived) return lib::error::Fail(derived.error());
  auto key = lib::bls::SecretKeyFromBytes(derived->span());
  if (!key) return lib::error::Fail(key.error());
  auto serialised = lib::bls::SecretKeyToBytes(*key);
  if (!serialised) return lib::error::Fail(serialised.error());
  return std::move(*serialised);
}

}  // namespace orsolan
