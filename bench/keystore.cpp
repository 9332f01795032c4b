// One keystore against its key derivation alone, in the same run: what the
// keystore adds to scrypt (n 262144, r 8, p 1) or PBKDF2-HMAC-SHA256
// (c 262144) is the AES-128-CTR of 32 bytes, one SHA-256, the random salt,
// IV and UUID, and the JSON. With libsodium (libsodium-dev), its scrypt at
// the same parameters is timed beside OpenSSL's, each checked against the
// other's answer first.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef ORSOLAN_BENCH_SODIUM
#include <sodium.h>
#endif

#include "lib/keystore/keystore.hpp"

namespace {

namespace keystore = orsolan::lib::keystore;

constexpr std::string_view kPassword = "a password of some length";
const std::array<std::uint8_t, 32> kSalt = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
constexpr std::uint64_t kN = 262144;
constexpr std::uint32_t kR = 8;
constexpr std::uint32_t kP = 1;
constexpr std::uint64_t kMaxMem = std::uint64_t{1} << 30U;

std::array<std::uint8_t, 32> opensslScrypt() {
  std::array<std::uint8_t, 32> dk{};
  if (EVP_PBE_scrypt(kPassword.data(), kPassword.size(), kSalt.data(), kSalt.size(), kN, kR, kP, kMaxMem, dk.data(),
                     dk.size()) != 1) {
    std::fputs("OpenSSL's scrypt failed\n", stderr);
    std::exit(1);
  }
  return dk;
}

void ScryptOpenSsl(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(opensslScrypt());
}

void Pbkdf2OpenSsl(benchmark::State& state) {
  for (auto _ : state) {
    std::array<std::uint8_t, 32> dk{};
    benchmark::DoNotOptimize(PKCS5_PBKDF2_HMAC(kPassword.data(), static_cast<int>(kPassword.size()), kSalt.data(),
                                               static_cast<int>(kSalt.size()), 262144, EVP_sha256(), 32, dk.data()));
    benchmark::DoNotOptimize(dk);
  }
}

void KeystoreOf(benchmark::State& state, keystore::Kdf kdf) {
  orsolan::lib::secret::Array<32> secret;
  secret[31] = 1;
  const std::array<std::uint8_t, keystore::kPublicKeySize> pubkey{};
  const auto params = keystore::DefaultKdfParams(kdf);
  if (params.n != (kdf == keystore::Kdf::Scrypt ? kN : 0)) {
    std::fputs("the keystore library was built with test costs\n", stderr);
    std::exit(1);
  }
  for (auto _ : state) {
    auto made = keystore::Encrypt(secret, kPassword, params, pubkey, "m/12381/3600/0/0/0");
    if (!made) std::exit(1);
    benchmark::DoNotOptimize(keystore::ToJson(*made).dump(2));
  }
}

void KeystoreScrypt(benchmark::State& state) { KeystoreOf(state, keystore::Kdf::Scrypt); }
void KeystorePbkdf2(benchmark::State& state) { KeystoreOf(state, keystore::Kdf::Pbkdf2); }

#ifdef ORSOLAN_BENCH_SODIUM
std::array<std::uint8_t, 32> sodiumScrypt() {
  std::array<std::uint8_t, 32> dk{};
  if (crypto_pwhash_scryptsalsa208sha256_ll(reinterpret_cast<const std::uint8_t*>(kPassword.data()), kPassword.size(),
                                            kSalt.data(), kSalt.size(), kN, kR, kP, dk.data(), dk.size()) != 0) {
    std::fputs("libsodium's scrypt failed\n", stderr);
    std::exit(1);
  }
  return dk;
}

void ScryptSodium(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sodiumScrypt());
}
#endif

}  // namespace

BENCHMARK(ScryptOpenSsl)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef ORSOLAN_BENCH_SODIUM
BENCHMARK(ScryptSodium)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(KeystoreScrypt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Pbkdf2OpenSsl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KeystorePbkdf2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
#ifdef ORSOLAN_BENCH_SODIUM
  if (sodium_init() < 0 || sodiumScrypt() != opensslScrypt()) {
    std::fputs("libsodium's and OpenSSL's scrypt disagree\n", stderr);
    return 1;
  }
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
