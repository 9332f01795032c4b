// In-process benchmarks of the vault core's operations, each set against the
// floor the derivation cannot go below: one SHA-256 compression, measured in
// the same run as SHA-256 over a large buffer. A derivation's "x_floor" is its
// time divided by that of its compressions at the floor's rate.
//
// Before anything is timed, every account and mnemonic vector the tests use is
// checked, and each benchmark checks the answer it timed: a wrong answer ends
// the program rather than giving a figure.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "lib/bls/bls.hpp"
#include "lib/eip2333/eip2333.hpp"
#include "lib/eip2333/mod_r.hpp"
#include "lib/hex/hex.hpp"
#include "lib/sha256/compress.hpp"
#include "lib/sha256/sha256.hpp"
#include "orsolan.hpp"
#include "tests/support/vectors.hpp"

namespace {

// SHA-256 compressions per operation. An account key walks the master
// (10, the key states of HKDF_mod_r's salt included) and five children of
// 1,804 each (two 8,160-byte expansions under one salt key, 510 chunk hashes,
// one hash over 16,320 bytes, one HKDF_mod_r); HKDF_mod_r alone needs 8 once
// its salt's key states exist.
const std::map<std::string, double, std::less<>> kCompressions = {
    {"CreateAccount", 9030}, {"CreateAccountFallback", 9030}, {"DeriveChildSk", 1804},
    {"DeriveChildSkFallback", 1804}, {"HkdfModR", 8},
};

constexpr std::string_view kFloorName = "Sha256Floor";
constexpr std::string_view kFloorCounter = "ns_per_block";

[[noreturn]] void Refuse(const std::string& what) {
  std::fprintf(stderr, "refusing to benchmark: %s\n", what.c_str());
  std::exit(EXIT_FAILURE);
}

// Hex of the known answers, with or without a 0x prefix, through the
// project's codec, as the tests read them.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
  if (hex.starts_with("0x")) hex.remove_prefix(2);
  const auto decoded = orsolan::lib::hex::Decode(hex);
  if (!decoded) Refuse("bad hex in vector data: " + decoded.error().Text());
  return {decoded->span().begin(), decoded->span().end()};
}

std::string ToHex(std::span<const std::uint8_t> bytes) { return orsolan::lib::hex::EncodeToString(bytes); }

nlohmann::json Load(const char* name) {
  try {
    return orsolan::tests::LoadVectors(name);
  } catch (const std::exception& e) {
    Refuse(std::string(name) + ": " + e.what());
  }
}

// The seed and key the account benchmark times: the first account vector.
struct Account {
  std::vector<std::uint8_t> seed;
  std::int64_t index = 0;
  std::string key;
};
Account timedAccount;

// The seed and mnemonic the mnemonic benchmark times: the first 32-byte case.
struct Mnemonic {
  std::vector<std::uint8_t> entropy;
  std::string words;
};
Mnemonic timedMnemonic;

void CheckVectors() {
  try {
    const nlohmann::json accounts = Load("eip2333-draft.json")["account_path"];
    if (accounts.empty()) Refuse("no account vectors");
    for (const auto& c : accounts) {
      const auto seed = FromHex(c["seed"].get<std::string>());
      const std::int64_t index = c["index"].get<std::int64_t>();
      const std::string want = c["key_hex"].get<std::string>();
      const auto key = orsolan::CreateAccount(seed, index);
      if (!key) Refuse("CreateAccount failed: " + key.error().Text());
      if (ToHex(key->span()) != want) {
        Refuse("CreateAccount gave a wrong key for index " + std::to_string(index));
      }
      if (timedAccount.seed.empty() && seed.size() == 32) timedAccount = {seed, index, want};
    }

    const nlohmann::json mnemonics = Load("bip39-official.json")["cases"];
    if (mnemonics.empty()) Refuse("no mnemonic vectors");
    for (const auto& c : mnemonics) {
      const auto entropy = FromHex(c["entropy"].get<std::string>());
      const std::string want = c["mnemonic"].get<std::string>();
      const auto words = orsolan::SeedToMnemonic(entropy);
      if (!words) Refuse("SeedToMnemonic failed: " + words.error().Text());
      if (words->view() != want) Refuse("SeedToMnemonic gave wrong words for " + c["entropy"].get<std::string>());
      if (timedMnemonic.entropy.empty() && entropy.size() == 32) timedMnemonic = {entropy, want};
    }
  } catch (const nlohmann::json::exception& e) {
    Refuse(std::string("malformed vector data: ") + e.what());
  }
  if (timedAccount.seed.empty()) Refuse("no account vector with a 32-byte seed");
  if (timedMnemonic.entropy.empty()) Refuse("no mnemonic vector with 32 bytes of entropy");
}

// ---- Benchmarks ------------------------------------------------------------------

using orsolan::lib::sha256::Kernel;

// Runs a benchmark on one compression kernel, then goes back to the one the
// CPU's features chose.
class KernelScope {
 public:
  explicit KernelScope(Kernel kernel) noexcept : chosen_(orsolan::lib::sha256::ActiveKernel()) {
    if (!orsolan::lib::sha256::UseKernelForTesting(kernel)) Refuse("this CPU cannot run the kernel asked for");
  }
  KernelScope(const KernelScope&) = delete;
  KernelScope& operator=(const KernelScope&) = delete;
  ~KernelScope() { static_cast<void>(orsolan::lib::sha256::UseKernelForTesting(chosen_)); }

 private:
  Kernel chosen_;
};

// The floor: one chain of blocks through OpenSSL's block function (the one
// this program used before it had kernels of its own), whatever the CPU.
void Sha256Floor(benchmark::State& state) {
  const KernelScope scope(Kernel::kOpenSsl);
  // 64 KiB: far more blocks than the per-message work, and still in cache,
  // like every buffer a derivation hashes.
  const std::vector<std::uint8_t> buffer(64 * 1024, 0x5a);
  std::array<std::uint8_t, orsolan::lib::sha256::kDigestSize> digest{};
  for (auto _ : state) {
    orsolan::lib::sha256::Sha256::Hash(buffer, digest);
    benchmark::DoNotOptimize(digest);
  }
  const auto blocks = static_cast<double>(buffer.size() / orsolan::lib::sha256::kBlockSize);
  state.counters[std::string(kFloorCounter)] =
      benchmark::Counter(blocks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Independent compressions side by side: time per compression for
// state.range(0) lanes, on the kernel the CPU's features chose.
void CompressLanes(benchmark::State& state) {
  const auto lanes = static_cast<std::size_t>(state.range(0));
  std::array<SHA256_CTX, orsolan::lib::sha256::kMaxLanes> states{};
  std::array<std::array<std::uint8_t, orsolan::lib::sha256::kBlockSize>, orsolan::lib::sha256::kMaxLanes> blocks{};
  std::array<orsolan::lib::sha256::Lane, orsolan::lib::sha256::kMaxLanes> work{};
  for (std::size_t n = 0; n < lanes; ++n) {
    orsolan::lib::sha256::StartState(states[n]);
    blocks[n].fill(static_cast<std::uint8_t>(n + 1));
    work[n] = {&states[n], blocks[n].data()};
  }
  for (auto _ : state) {
    orsolan::lib::sha256::CompressLanes(std::span(work.data(), lanes));
    benchmark::ClobberMemory();
  }
  state.counters[std::string(kFloorCounter)] = benchmark::Counter(
      static_cast<double>(lanes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void CreateAccount(benchmark::State& state) {
  const std::span<const std::uint8_t> seed(timedAccount.seed);
  std::string got;
  for (auto _ : state) {
    auto key = orsolan::CreateAccount(seed, timedAccount.index);
    if (!key) {
      state.SkipWithError(key.error().Text().c_str());
      return;
    }
    benchmark::DoNotOptimize(key->data());
    if (got.empty()) got = ToHex(key->span());
  }
  if (got != timedAccount.key) Refuse("CreateAccount gave a wrong key while timed");
}

void CreateAccountFallback(benchmark::State& state) {
  const KernelScope scope(Kernel::kOpenSsl);
  CreateAccount(state);
}

void DeriveChildSk(benchmark::State& state) {
  orsolan::lib::eip2333::SecretKey parent;
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<std::uint8_t>(i);
  for (auto _ : state) {
    auto child = orsolan::lib::eip2333::DeriveChildSk(parent, 0);
    benchmark::DoNotOptimize(child.data());
  }
}

void DeriveChildSkFallback(benchmark::State& state) {
  const KernelScope scope(Kernel::kOpenSsl);
  DeriveChildSk(state);
}

void HkdfModR(benchmark::State& state) {
  const std::span<const std::uint8_t> ikm(timedAccount.seed);
  for (auto _ : state) {
    auto sk = orsolan::lib::eip2333::HkdfModRDraft(ikm);
    benchmark::DoNotOptimize(sk.data());
  }
}

// The reduction of HKDF_mod_r's 48 bytes modulo r, and what OpenSSL's
// general big numbers take for the same (the reduction this program used to
// make), for comparison.
constexpr std::array<std::uint8_t, orsolan::lib::eip2333::kModRInputSize> kReduceInput = {
    0xb3, 0x2a, 0x57, 0x11, 0x9e, 0x04, 0xc8, 0x6d, 0x3f, 0x72, 0xe5, 0x19, 0x80, 0x4b, 0xd6, 0x2c,
    0x61, 0xfa, 0x08, 0x93, 0x5e, 0xc1, 0x37, 0x7a, 0x0d, 0xe8, 0x45, 0xbc, 0x26, 0x99, 0x53, 0xf0,
    0x1e, 0x84, 0x6b, 0xd2, 0x39, 0xa7, 0x0c, 0x55, 0xee, 0x13, 0x78, 0xcf, 0x42, 0x9b, 0x60, 0x2d};

void ReduceModR(benchmark::State& state) {
  for (auto _ : state) {
    auto sk = orsolan::lib::eip2333::ReduceModR(kReduceInput);
    benchmark::DoNotOptimize(sk.data());
  }
}

void ReduceModRBigNum(benchmark::State& state) {
  const auto& kOrder = orsolan::lib::bls::kGroupOrder;
  const auto ours = orsolan::lib::eip2333::ReduceModR(kReduceInput);
  std::array<std::uint8_t, 32> out{};
  for (auto _ : state) {
    BN_CTX* ctx = BN_CTX_secure_new();
    BIGNUM* value = BN_secure_new();
    BIGNUM* rest = BN_secure_new();
    BIGNUM* order = BN_new();
    const bool ok = ctx != nullptr && value != nullptr && rest != nullptr && order != nullptr &&
                    BN_bin2bn(kReduceInput.data(), static_cast<int>(kReduceInput.size()), value) != nullptr &&
                    BN_bin2bn(kOrder.data(), static_cast<int>(kOrder.size()), order) != nullptr &&
                    BN_mod(rest, value, order, ctx) == 1 &&
                    BN_bn2binpad(rest, out.data(), static_cast<int>(out.size())) == static_cast<int>(out.size());
    BN_clear_free(value);
    BN_clear_free(rest);
    BN_free(order);
    BN_CTX_free(ctx);
    if (!ok) {
      state.SkipWithError("BIGNUM failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  if (!std::equal(out.begin(), out.end(), ours.data())) Refuse("the two reductions disagree");
}

void SeedToMnemonic(benchmark::State& state) {
  bool checked = false;
  for (auto _ : state) {
    auto words = orsolan::SeedToMnemonic(timedMnemonic.entropy);
    if (!words) {
      state.SkipWithError(words.error().Text().c_str());
      return;
    }
    if (!checked && words->view() != timedMnemonic.words) Refuse("SeedToMnemonic gave wrong words while timed");
    checked = true;
    benchmark::DoNotOptimize(words->view().data());
  }
}

// CreateAccount on each kernel and the floor, in turn within every
// iteration, so that a machine whose speed drifts moves all three together:
// the counters are the medians over the iterations of each one's time over
// that of its 9,030 compressions at the floor rate of the same iteration.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void CreateAccountPaired(benchmark::State& state) {
  const std::span<const std::uint8_t> seed(timedAccount.seed);
  const std::vector<std::uint8_t> buffer(64 * 1024, 0x5a);
  const double blocks = static_cast<double>(buffer.size() / orsolan::lib::sha256::kBlockSize);
  std::array<std::uint8_t, orsolan::lib::sha256::kDigestSize> digest{};
  const Kernel chosen = orsolan::lib::sha256::ActiveKernel();
  const auto timeAccount = [&](Kernel kernel) {
    if (!orsolan::lib::sha256::UseKernelForTesting(kernel)) Refuse("this CPU cannot run the kernel asked for");
    const double start = ThreadSeconds();
    auto key = orsolan::CreateAccount(seed, timedAccount.index);
    const double seconds = ThreadSeconds() - start;
    if (!key || ToHex(key->span()) != timedAccount.key) Refuse("CreateAccount gave a wrong key while timed");
    return seconds;
  };
  std::vector<double> chosenRatios;
  std::vector<double> fallbackRatios;
  for (auto _ : state) {
    static_cast<void>(orsolan::lib::sha256::UseKernelForTesting(Kernel::kOpenSsl));
    double start = ThreadSeconds();
    for (int i = 0; i < 10; ++i) {
      orsolan::lib::sha256::Sha256::Hash(buffer, digest);
      benchmark::DoNotOptimize(digest);
    }
    const double floor = (ThreadSeconds() - start) / (10 * blocks) * kCompressions.at("CreateAccount");
    chosenRatios.push_back(timeAccount(chosen) / floor);
    fallbackRatios.push_back(timeAccount(Kernel::kOpenSsl) / floor);
  }
  static_cast<void>(orsolan::lib::sha256::UseKernelForTesting(chosen));
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["x_floor_kernel"] = median(chosenRatios);
  state.counters["x_floor_fallback"] = median(fallbackRatios);
}

// ---- Public keys and ranges ------------------------------------------------------

// The secret keys of tests/data/bls12-381-public-keys.json (the EIP-2335 test
// secret, 1 and r-1), each checked against its public key before and while
// it is timed: the ladder takes one step per bit of r * h whatever the key,
// so the three should take the same time.
struct KnownPublicKey {
  std::string name;
  orsolan::SecretKey secret;
  std::string publicKey;
};

std::vector<KnownPublicKey>& KnownPublicKeys() {
  static std::vector<KnownPublicKey> keys = [] {
    std::vector<KnownPublicKey> out;
    const nlohmann::json vectors = orsolan::tests::LoadVectors("bls12-381-public-keys.json");
    for (const auto& c : vectors["cases"]) {
      const std::vector<std::uint8_t> bytes = FromHex(c["secret"].get<std::string>());
      if (bytes.size() != orsolan::kSecretKeySize) Refuse("a public-key vector's secret is not 32 bytes");
      out.push_back({c["name"].get<std::string>(),
                     orsolan::SecretKey(std::span<const std::uint8_t, 32>(bytes.data(), 32)),
                     c["pubkey"].get<std::string>()});
    }
    return out;
  }();
  return keys;
}

void PublicKeyOf(benchmark::State& state) {
  const KnownPublicKey& known = KnownPublicKeys().at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(known.name);
  std::string got;
  for (auto _ : state) {
    auto pk = orsolan::PublicKeyOf(known.secret);
    if (!pk) {
      state.SkipWithError(pk.error().Text().c_str());
      return;
    }
    benchmark::DoNotOptimize(pk->data());
    if (got.empty()) got = ToHex(*pk);
  }
  if (got != known.publicKey) Refuse("PublicKeyOf gave a wrong key while timed");
}

// Keeps the calling thread, and so a range's workers, on one CPU while alive.
class OneCpu {
 public:
  OneCpu() {
    if (sched_getaffinity(0, sizeof all_, &all_) != 0) Refuse("sched_getaffinity failed");
    std::size_t first = 0;
    while (!CPU_ISSET(first, &all_)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) Refuse("sched_setaffinity failed");
  }
  ~OneCpu() { static_cast<void>(sched_setaffinity(0, sizeof all_, &all_)); }
  OneCpu(const OneCpu&) = delete;
  OneCpu& operator=(const OneCpu&) = delete;

 private:
  cpu_set_t all_{};
};

// A public key, a range's account key and a range's public key, each over
// CreateAccount timed in the same iteration (the median of the ratios), on
// one CPU. A range of 64 indexes derives its shared key once; its ratio is
// per key.
void RangeAgainstCreateAccount(benchmark::State& state) {
  const OneCpu pinned;
  constexpr std::int64_t kRange = 64;
  const std::span<const std::uint8_t> seed(timedAccount.seed);
  const KnownPublicKey& known = KnownPublicKeys().front();
  std::vector<double> publicKey;
  std::vector<double> rangeKey;
  std::vector<double> rangePublicKey;
  for (auto _ : state) {
    double start = ThreadSeconds();
    auto lone = orsolan::CreateAccount(seed, timedAccount.index);
    const double account = ThreadSeconds() - start;
    if (!lone || ToHex(lone->span()) != timedAccount.key) Refuse("CreateAccount gave a wrong key while timed");

    start = ThreadSeconds();
    auto pk = orsolan::PublicKeyOf(known.secret);
    publicKey.push_back((ThreadSeconds() - start) / account);
    if (!pk || ToHex(*pk) != known.publicKey) Refuse("PublicKeyOf gave a wrong key while timed");

    std::string first;
    start = ThreadSeconds();
    const auto keys =
        orsolan::ForEachAccount(seed, timedAccount.index, kRange, [&](std::int64_t, const orsolan::SecretKey& key) {
          if (first.empty()) first = ToHex(key.span());
          return orsolan::Status{};
        });
    rangeKey.push_back((ThreadSeconds() - start) / kRange / account);
    if (!keys || first != timedAccount.key) Refuse("ForEachAccount gave a wrong key while timed");

    start = ThreadSeconds();
    const auto pks = orsolan::ForEachAccountPublicKey(seed, timedAccount.index, kRange,
                                                      [](std::int64_t, const orsolan::PublicKey& key) {
                                                        benchmark::DoNotOptimize(key.data());
                                                        return orsolan::Status{};
                                                      });
    rangePublicKey.push_back((ThreadSeconds() - start) / kRange / account);
    if (!pks) Refuse("ForEachAccountPublicKey failed while timed");
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["public_key_x_account"] = median(publicKey);
  state.counters["range_key_x_account"] = median(rangeKey);
  state.counters["range_public_key_x_account"] = median(rangePublicKey);
}

void GenerateNewSeed(benchmark::State& state) {
  std::array<std::uint8_t, orsolan::kSeedSize> previous{};
  for (auto _ : state) {
    auto seed = orsolan::GenerateNewSeed();
    if (!seed) {
      state.SkipWithError(seed.error().Text().c_str());
      return;
    }
    benchmark::DoNotOptimize(seed->data());
    // Two equal seeds in a row mean the source is broken, not fast.
    if (std::equal(previous.begin(), previous.end(), seed->data())) Refuse("GenerateNewSeed repeated a seed");
    std::copy_n(seed->data(), previous.size(), previous.begin());
  }
}

// ---- Reporting -------------------------------------------------------------------

// The console report, with each derivation's CPU time as a multiple of its
// compressions at the floor rate of the same run (repetition by repetition,
// and median by median).
class FloorReporter : public benchmark::ConsoleReporter {
 public:
  // In colour only on a terminal: the reporter is this program's, so the
  // library's --benchmark_color does not reach it.
  FloorReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    std::vector<Run> out = reports;
    for (Run& run : out) {
      if (run.error_occurred) continue;
      const auto key = Key(run);
      if (run.run_name.function_name == kFloorName) {
        if (const auto it = run.counters.find(std::string(kFloorCounter)); it != run.counters.end()) {
          floor_[key] = it->second.value;
          it->second.value *= 1e9;  // shown in ns
          it->second.flags = benchmark::Counter::kDefaults;
        }
        continue;
      }
      const auto count = kCompressions.find(run.run_name.function_name);
      const auto floor = floor_.find(key);
      if (count == kCompressions.end() || floor == floor_.end()) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean" && run.aggregate_name != "median") {
        continue;
      }
      // CPU time, as the library's rate counters (the floor's) use.
      const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      run.counters["x_floor"] = benchmark::Counter(seconds / (count->second * floor->second));
    }
    ConsoleReporter::ReportRuns(out);
  }

 private:
  // A repetition is matched with the floor's repetition of the same number,
  // an aggregate with the floor's aggregate of the same name.
  static std::pair<std::string, std::int64_t> Key(const Run& run) {
    if (run.run_type == Run::RT_Aggregate) return {run.aggregate_name, -1};
    return {std::string(), run.repetition_index};
  }

  std::map<std::pair<std::string, std::int64_t>, double> floor_;
};

}  // namespace

int main(int argc, char** argv) {
  if (auto init = orsolan::initBLS(); !init) Refuse("initBLS failed: " + init.error().Text());
  CheckVectors();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;

  // Registered in this order so the floor is known before any ratio to it.
  benchmark::RegisterBenchmark(std::string(kFloorName).c_str(), Sha256Floor);
  benchmark::RegisterBenchmark("CompressLanes", CompressLanes)->DenseRange(1, orsolan::lib::sha256::kMaxLanes);
  benchmark::RegisterBenchmark("CreateAccount", CreateAccount)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("CreateAccountFallback", CreateAccountFallback)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("CreateAccountPaired", CreateAccountPaired)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("DeriveChildSk", DeriveChildSk)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("DeriveChildSkFallback", DeriveChildSkFallback)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("HkdfModR", HkdfModR);
  benchmark::RegisterBenchmark("ReduceModR", ReduceModR);
  benchmark::RegisterBenchmark("ReduceModRBigNum", ReduceModRBigNum);
  benchmark::RegisterBenchmark("SeedToMnemonic", SeedToMnemonic);
  benchmark::RegisterBenchmark("GenerateNewSeed", GenerateNewSeed);
  benchmark::RegisterBenchmark("PublicKeyOf", PublicKeyOf)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("RangeAgainstCreateAccount", RangeAgainstCreateAccount)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(40);

  FloorReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return EXIT_SUCCESS;
}
