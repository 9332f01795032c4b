// The hashing this program does, timed through lib/sha256 (OpenSSL's block
// function under hand-kept padding and HMAC key states), through Nettle, and
// through OpenSSL's generic calls: a long message (the per-block rate), a
// 32-byte message (a lamport chunk), HMAC of 33 bytes under a key set once
// (one HKDF-Expand block) and a whole 8,160-byte HKDF-Expand.
#include <benchmark/benchmark.h>
#include <nettle/hkdf.h>
#include <nettle/hmac.h>
#include <nettle/sha2.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "lib/sha256/hkdf.hpp"
#include "lib/sha256/hmac.hpp"
#include "lib/sha256/sha256.hpp"

namespace {

namespace sha = orsolan::lib::sha256;

constexpr std::size_t kLong = 64 * 1024;
constexpr std::size_t kLamportSize = 8160;

void PerBlock(benchmark::State& state, std::size_t bytes) {
  state.counters["ns_per_block"] = benchmark::Counter(static_cast<double>(bytes / sha::kBlockSize),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

// ---- Long message ----------------------------------------------------------------

void LongOrsolan(benchmark::State& state) {
  const std::vector<std::uint8_t> data(kLong, 0x5a);
  std::array<std::uint8_t, 32> out{};
  for (auto _ : state) {
    sha::Sha256::Hash(data, out);
    benchmark::DoNotOptimize(out);
  }
  PerBlock(state, kLong);
}

void LongNettle(benchmark::State& state) {
  const std::vector<std::uint8_t> data(kLong, 0x5a);
  std::array<std::uint8_t, 32> out{};
  for (auto _ : state) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, data.size(), data.data());
    sha256_digest(&ctx, out.size(), out.data());
    benchmark::DoNotOptimize(out);
  }
  PerBlock(state, kLong);
}

void LongEvp(benchmark::State& state) {
  const std::vector<std::uint8_t> data(kLong, 0x5a);
  std::array<std::uint8_t, 32> out{};
  unsigned int size = 0;
  for (auto _ : state) {
    EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(out);
  }
  PerBlock(state, kLong);
}

// ---- 32-byte message -------------------------------------------------------------
// Each digest feeds the next message, so calls cannot overlap.

void ShortOrsolan(benchmark::State& state) {
  std::array<std::uint8_t, 32> m{1};
  sha::Sha256 hash;
  for (auto _ : state) {
    hash.Update(m);
    hash.Final(m);
    benchmark::DoNotOptimize(m);
  }
}

void ShortNettle(benchmark::State& state) {
  std::array<std::uint8_t, 32> m{1};
  sha256_ctx ctx;
  sha256_init(&ctx);
  for (auto _ : state) {
    sha256_update(&ctx, m.size(), m.data());
    sha256_digest(&ctx, m.size(), m.data());
    benchmark::DoNotOptimize(m);
  }
}

void ShortOpenSslOneShot(benchmark::State& state) {
  std::array<std::uint8_t, 32> m{1};
  for (auto _ : state) {
    SHA256(m.data(), m.size(), m.data());
    benchmark::DoNotOptimize(m);
  }
}

void ShortEvp(benchmark::State& state) {
  std::array<std::uint8_t, 32> m{1};
  unsigned int size = 0;
  for (auto _ : state) {
    EVP_Digest(m.data(), m.size(), m.data(), &size, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(m);
  }
}

// ---- HMAC of 33 bytes under a key set once ---------------------------------------

void HmacOrsolan(benchmark::State& state) {
  const std::array<std::uint8_t, 32> key{7};
  std::array<std::uint8_t, 33> m{};
  sha::HmacSha256 mac(key);
  for (auto _ : state) {
    mac.Update(m);
    mac.Final(std::span<std::uint8_t, 32>(m.data(), 32));
    benchmark::DoNotOptimize(m);
  }
}

void HmacNettle(benchmark::State& state) {
  const std::array<std::uint8_t, 32> key{7};
  std::array<std::uint8_t, 33> m{};
  hmac_sha256_ctx mac;
  hmac_sha256_set_key(&mac, key.size(), key.data());
  for (auto _ : state) {
    hmac_sha256_update(&mac, m.size(), m.data());
    hmac_sha256_digest(&mac, 32, m.data());
    benchmark::DoNotOptimize(m);
  }
}

void HmacOpenSslOneShot(benchmark::State& state) {
  // HMAC() takes the key on every call: the cost a key set once avoids.
  const std::array<std::uint8_t, 32> key{7};
  std::array<std::uint8_t, 33> m{};
  unsigned int size = 0;
  for (auto _ : state) {
    HMAC(EVP_sha256(), key.data(), key.size(), m.data(), m.size(), m.data(), &size);
    benchmark::DoNotOptimize(m);
  }
}

// ---- HKDF-Expand of 8,160 bytes --------------------------------------------------

void ExpandOrsolan(benchmark::State& state) {
  const std::array<std::uint8_t, 32> prk{9};
  std::vector<std::uint8_t> out(kLamportSize);
  for (auto _ : state) {
    sha::HkdfExpand(prk, {}, std::span<std::uint8_t, kLamportSize>(out.data(), kLamportSize));
    benchmark::DoNotOptimize(out.data());
  }
}

void ExpandNettle(benchmark::State& state) {
  const std::array<std::uint8_t, 32> prk{9};
  std::vector<std::uint8_t> out(kLamportSize);
  for (auto _ : state) {
    hmac_sha256_ctx mac;
    hmac_sha256_set_key(&mac, prk.size(), prk.data());
    hkdf_expand(&mac, reinterpret_cast<nettle_hash_update_func*>(hmac_sha256_update),
                reinterpret_cast<nettle_hash_digest_func*>(hmac_sha256_digest), SHA256_DIGEST_SIZE, 0, nullptr,
                out.size(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
}

void ExpandEvp(benchmark::State& state) {
  std::array<std::uint8_t, 32> prk{9};
  std::vector<std::uint8_t> out(kLamportSize);
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr);
  static char digest[] = "SHA256";
  int mode = EVP_KDF_HKDF_MODE_EXPAND_ONLY;
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode),
                               OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, prk.data(), prk.size()),
                               OSSL_PARAM_construct_end()};
  for (auto _ : state) {
    EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
    if (ctx == nullptr || EVP_KDF_derive(ctx, out.data(), out.size(), params) != 1) std::abort();
    EVP_KDF_CTX_free(ctx);
    benchmark::DoNotOptimize(out.data());
  }
  EVP_KDF_free(kdf);
}

BENCHMARK(LongOrsolan);
BENCHMARK(LongNettle);
BENCHMARK(LongEvp);
BENCHMARK(ShortOrsolan);
BENCHMARK(ShortNettle);
BENCHMARK(ShortOpenSslOneShot);
BENCHMARK(ShortEvp);
BENCHMARK(HmacOrsolan);
BENCHMARK(HmacNettle);
BENCHMARK(HmacOpenSslOneShot);
BENCHMARK(ExpandOrsolan)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExpandNettle)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExpandEvp)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
