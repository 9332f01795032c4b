#include "lib/bls/bls.hpp"

#include <algorithm>
#include <atomic>
#include <string>

// The build constant this layer was compiled with. A caller built against
// other headers passes another value to blsInit and is refused; the tests build
// a copy of the layer with a different value to watch that refusal.
#ifndef ORSOLAN_BLS_BUILD_VALUE
#define ORSOLAN_BLS_BUILD_VALUE 246
#endif

namespace orsolan::lib::bls {
namespace {

constexpr int kBuildValue = ORSOLAN_BLS_BUILD_VALUE;
constexpr int kNoMode = -1;

// Process-wide configuration. blsInit only ever moves the curve from unset to
// BLS12-381, so readers need no lock.
std::atomic<bool> curveIsSet{false};
std::atomic<int> ethMode{kNoMode};
std::atomic<int> initCalls{0};

// True when the big-endian value in bytes is below r. The loop runs over every
// byte whatever their values: it subtracts r and keeps only the final borrow.
bool IsBelowGroupOrder(std::span<const std::uint8_t, kSecretKeySize> bytes) noexcept {
  unsigned borrow = 0;
  for (std::size_t i = kSecretKeySize; i-- > 0;) {
    const unsigned diff = unsigned{bytes[i]} - unsigned{kGroupOrder[i]} - borrow;
    borrow = (diff >> 8U) & 1U;
  }
  return borrow == 1U;
}

}  // namespace

int blsInit(int curve, int compiledTimeVar) noexcept {
  initCalls.fetch_add(1, std::memory_order_relaxed);
  if (compiledTimeVar != kBuildValue) return -1;
  if (curve != kCurveBls12_381) return -1;
  curveIsSet.store(true, std::memory_order_release);
  return 0;
}

int blsSetETHmode(int mode) noexcept {
  if (!IsInitialised()) return -1;
  if (mode < kEthModeOld || mode > kEthModeDraft07) return -1;
  ethMode.store(mode, std::memory_order_release);
  return 0;
}

std::size_t blsSecretKeyDeserialize(SecretKey& sk, std::span<const std::uint8_t> buf) noexcept {
  if (!IsInitialised() || buf.size() != kSecretKeySize) return 0;
  const auto bytes = buf.first<kSecretKeySize>();
  if (!IsBelowGroupOrder(bytes)) return 0;
  std::copy(bytes.begin(), bytes.end(), sk.value_.data());
  return kSecretKeySize;
}

std::size_t blsSecretKeySerialize(std::span<std::uint8_t> buf, const SecretKey& sk) noexcept {
  if (!IsInitialised() || buf.size() < kSecretKeySize) return 0;
  std::copy(sk.value_.span().begin(), sk.value_.span().end(), buf.begin());
  return kSecretKeySize;
}

bool IsInitialised() noexcept { return curveIsSet.load(std::memory_order_acquire); }

int EthMode() noexcept { return ethMode.load(std::memory_order_acquire); }

int InitCallCount() noexcept { return initCalls.load(std::memory_order_relaxed); }

error::Status Init(int curve) {
  if (curve != kCurveBls12_381) return error::Fail("ERR only BLS12-381");
  if (blsInit(curve, kCompiledTimeVar) != 0) return error::Fail("ERR Init curve=" + std::to_string(curve));
  return {};
}

error::Result<SecretKey> SecretKeyFromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kSecretKeySize) return error::Fail("private key must be 32 bytes");
  SecretKey sk;
  if (blsSecretKeyDeserialize(sk, bytes) != kSecretKeySize) {
    const error::Error cause(IsInitialised() ? "value is not below the group order"
                                             : "the BLS library is not initialised");
    return error::Fail(error::Wrap("invalid private key", cause));
  }
  return sk;
}

error::Result<secret::Array<kSecretKeySize>> SecretKeyToBytes(const SecretKey& sk) {
  secret::Array<kSecretKeySize> bytes;
  if (blsSecretKeySerialize(bytes.span(), sk) != kSecretKeySize) {
    return error::Fail("failed to serialise private key: the BLS library is not initialised");
  }
  return bytes;
}

}  // namespace orsolan::lib::bls
