#include "orsolan.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "lib/bip39/bip39.hpp"
#include "lib/bls/bls.hpp"
#include "lib/eip2333/eip2333.hpp"
#include "lib/parallel/parallel.hpp"
#include "lib/random/random.hpp"
#include "lib/text/text.hpp"

namespace orsolan {

static_assert(kSecretKeySize == lib::bls::kSecretKeySize && kPublicKeySize == lib::bls::kPublicKeySize,
              "orsolan.hpp holds the BLS layer's sizes as numbers");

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

Result<PublicKey> PublicKeyOf(const SecretKey& key) {
  auto sk = lib::bls::SecretKeyFromBytes(key.span());
  if (!sk) return lib::error::Fail(sk.error());
  return lib::bls::PublicKeyOf(*sk);
}

Result<PublicKey> AccountPublicKey(std::optional<std::span<const std::uint8_t>> seed, std::int64_t index) {
  const auto key = CreateAccount(seed, index);
  if (!key) return lib::error::Fail(key.error());
  return PublicKeyOf(*key);
}

// ---- Ranges of accounts -------------------------------------------------------

namespace {

// A scheme's two halves: the key its accounts share, and one account's key
// from it. Both wipe every intermediate secret; the second runs on several
// threads at once with the same shared key.
struct SchemeSteps {
  Result<SecretKey> (*shared)(std::span<const std::uint8_t> seed);
  Result<SecretKey> (*account)(const SecretKey& shared, std::uint32_t index);
};

Result<SecretKey> WalletShared(std::span<const std::uint8_t> seed) {
  return lib::eip2333::DeriveSkAlongPath(seed, "m/12381/3600/0/0");
}

Result<SecretKey> WalletAccount(const SecretKey& shared, std::uint32_t index) {
  return lib::eip2333::DeriveChildSk(shared, index);
}

Result<SecretKey> StandardShared(std::span<const std::uint8_t> seed) {
  return lib::eip2333::DeriveSkAlongPath(seed, "m/12381/3600", lib::eip2333::Revision::kSep2020);
}

Result<SecretKey> StandardAccount(const SecretKey& shared, std::uint32_t index) {
  return lib::eip2333::SigningSkBelowParent(shared, index, lib::eip2333::Revision::kSep2020);
}

const SchemeSteps& StepsOf(AccountScheme scheme) {
  static constexpr SchemeSteps kWallet{&WalletShared, &WalletAccount};
  static constexpr SchemeSteps kStandard{&StandardShared, &StandardAccount};
  switch (scheme) {
    case AccountScheme::kWallet: break;
    case AccountScheme::kStandard: return kStandard;
  }
  return kWallet;
}

// One account's key of a range, checked as CreateAccount checks it.
Result<SecretKey> RangeKey(const SchemeSteps& steps, const SecretKey& shared, std::int64_t index) {
  auto derived = steps.account(shared, static_cast<std::uint32_t>(index));
  if (!derived) return lib::error::Fail(derived.error());
  auto key = lib::bls::SecretKeyFromBytes(derived->span());
  if (!key) return lib::error::Fail(key.error());
  auto serialised = lib::bls::SecretKeyToBytes(*key);
  if (!serialised) return lib::error::Fail(serialised.error());
  return std::move(*serialised);
}

// The range operations' common part: checks, the shared key once, then
// `make` for each index on the usable CPUs and `use` in order.
template <class T>
Status ForEachInRange(std::optional<std::span<const std::uint8_t>> seed, std::int64_t first, std::int64_t count,
                      AccountScheme scheme,
                      const std::function<Result<T>(const SchemeSteps&, const SecretKey&, std::int64_t)>& make,
                      const std::function<Status(std::int64_t, const T&)>& use) {
  if (!seed) return lib::error::Fail("no seed was provided");
  if (auto range = CheckAccountRange(first, count, scheme); !range) return range;
  const SchemeSteps& steps = StepsOf(scheme);
  const auto shared = steps.shared(*seed);
  if (!shared) return lib::error::Fail(shared.error());
  return lib::parallel::RunInOrder<T>(
      static_cast<std::uint64_t>(count), lib::parallel::UsableCpuCount(),
      [&](std::uint64_t i) { return make(steps, *shared, first + static_cast<std::int64_t>(i)); },
      [&](std::uint64_t i, T& value) { return use(first + static_cast<std::int64_t>(i), value); });
}

}  // namespace

Status CheckAccountRange(std::int64_t first, std::int64_t count, AccountScheme scheme) {
  const std::int64_t last = scheme == AccountScheme::kStandard ? kLastStandardAccountIndex : kLastAccountIndex;
  if (count < 1) return lib::error::Fail("count must be at least 1");
  if (first < 0) return lib::error::Fail("index must be at least 0");
  if (first > last || count - 1 > last - first) {
    return lib::error::Fail("index + count - 1 must be at most " + std::to_string(last));
  }
  return {};
}

Status ForEachAccount(std::optional<std::span<const std::uint8_t>> seed, std::int64_t first, std::int64_t count,
                      const AccountSink& sink, AccountScheme scheme) {
  return ForEachInRange<SecretKey>(seed, first, count, scheme, &RangeKey, sink);
}

Status ForEachAccountPublicKey(std::optional<std::span<const std::uint8_t>> seed, std::int64_t first,
                               std::int64_t count, const PublicKeySink& sink, AccountScheme scheme) {
  const auto make = [](const SchemeSteps& steps, const SecretKey& shared, std::int64_t index) -> Result<PublicKey> {
    const auto key = RangeKey(steps, shared, index);
    if (!key) return lib::error::Fail(key.error());
    return PublicKeyOf(*key);
  };
  return ForEachInRange<PublicKey>(seed, first, count, scheme, make, sink);
}

// ---- Seeds and mnemonics ---------------------------------------------------

Result<Seed> GenerateNewSeed() {
  Seed seed;
  if (auto filled = lib::random::Fill(seed.span()); !filled) return lib::error::Fail(filled.error());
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

Result<SecretKey> CreateStandardAccount(std::span<const std::uint8_t> seed, std::int64_t index) {
  // The path is walked by its steps, not parsed, so that every 32-bit index
  // is taken, not only those a signed path component holds.
  if (index < 0 || index > kLastStandardAccountIndex) {
    return lib::error::Fail("invalid index " + lib::text::Quote(std::to_string(index)) + " at path component 3");
  }
  const SchemeSteps& steps = StepsOf(AccountScheme::kStandard);
  const auto shared = steps.shared(seed);
  if (!shared) return lib::error::Fail(shared.error());
  return RangeKey(steps, *shared, index);
}

}  // namespace orsolan
