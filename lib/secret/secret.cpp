#include "lib/secret/secret.hpp"

#include <openssl/crypto.h>

#include <atomic>

namespace orsolan::lib::secret {
namespace {

std::atomic<WipeObserver> observer{nullptr};

}  // namespace

void Wipe(void* p, std::size_t n) noexcept {
  if (p == nullptr || n == 0) return;
  const WipeObserver watch = observer.load(std::memory_order_relaxed);
  if (watch != nullptr) watch(static_cast<const std::uint8_t*>(p), n, WipeStage::Before);
  OPENSSL_cleanse(p, n);
  if (watch != nullptr) watch(static_cast<const std::uint8_t*>(p), n, WipeStage::After);
}

void WipeString(std::string& s) noexcept {
  // Growing to the capacity never reallocates, and makes the spare bytes part
  // of the value so they may be overwritten too.
  s.resize(s.capacity());
  Wipe(s.data(), s.size());
  s.clear();
}

bool Equal(const void* a, const void* b, std::size_t n) noexcept {
  // CRYPTO_memcmp reads nothing when n is 0, but its pointers must be valid.
  return n == 0 || CRYPTO_memcmp(a, b, n) == 0;
}

void SetWipeObserver(WipeObserver watch) noexcept { observer.store(watch, std::memory_order_relaxed); }

}  // namespace orsolan::lib::secret
