// libsodium's public scrypt maps a fresh region for every call and unmaps it
// after. At EIP-2335's costs that is 256 MiB a keystore: 65536 page faults,
// and in a process deriving on many threads, mapping calls that stall every
// other thread's faults. Here each thread maps its region once, asks for huge
// pages (the random reads of V then miss the TLB far less) and hands it to
// libsodium's kernel, which uses a region it is given when it is big enough.
// Measured on AMD EPYC (Zen 4), 26 keystores on 13 threads: 0.37 of the
// public function's time; one keystore on one thread: 0.81.
#include "lib/keystore/scrypt.hpp"

#include <sodium.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "lib/secret/secret.hpp"

namespace orsolan::lib::keystore {

// The kernel and its region as libsodium's own scrypt function uses them.
// They are outside its installed headers but exported by its library (the
// SSE2 kernel on x86 only); the keystore's known-answer tests would catch a
// change of their form.
extern "C" {
struct SodiumRegion {
  void* base;
  void* aligned;
  std::size_t size;  // usable bytes from aligned
};
using SodiumKernel = int (*)(SodiumRegion* local, const std::uint8_t* password, std::size_t passwordSize,
                             const std::uint8_t* salt, std::size_t saltSize, std::uint64_t n, std::uint32_t r,
                             std::uint32_t p, std::uint8_t* out, std::size_t outSize);
int escrypt_kdf_nosse(SodiumRegion* local, const std::uint8_t* password, std::size_t passwordSize,
                      const std::uint8_t* salt, std::size_t saltSize, std::uint64_t n, std::uint32_t r, std::uint32_t p,
                      std::uint8_t* out, std::size_t outSize);
#if defined(__x86_64__) || defined(__i386__)
int escrypt_kdf_sse(SodiumRegion* local, const std::uint8_t* password, std::size_t passwordSize,
                    const std::uint8_t* salt, std::size_t saltSize, std::uint64_t n, std::uint32_t r, std::uint32_t p,
                    std::uint8_t* out, std::size_t outSize);
#endif
int escrypt_free_local(SodiumRegion* local);
}

namespace {

using error::Fail;
using error::Status;

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t roundUpToHugePage(std::size_t size) noexcept { return (size + kHugePage - 1) & ~(kHugePage - 1); }

// A thread's scrypt region: mapped on first use, grown when a derivation needs
// more, unmapped when the thread ends.
class Region {
 public:
  Region() = default;
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  ~Region() { release(); }

  // At least size usable bytes at a huge-page boundary, and a huge page more,
  // so that the kernel never finds it too small and maps its own.
  Status Reserve(std::size_t size) {
    if (local_.aligned != nullptr && local_.size >= size + kHugePage) return {};
    release();
    const std::size_t usable = roundUpToHugePage(size) + kHugePage;
    const std::size_t length = usable + kHugePage;  // room to move to a boundary
    void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
      return Fail("scrypt needs " + std::to_string(usable >> 20) + " MiB: " + std::strerror(errno));
    }
    mapping_ = mapped;
    mappingSize_ = length;
    const auto address = reinterpret_cast<std::uintptr_t>(mapped);
    void* aligned = reinterpret_cast<void*>((address + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1});
    // Both are advice: without huge pages, or in a dump, all still works.
    (void)madvise(aligned, usable, MADV_HUGEPAGE);
    (void)madvise(mapped, length, MADV_DONTDUMP);
    local_ = {mapped, aligned, usable};
    return {};
  }

  SodiumRegion* Local() noexcept { return &local_; }

  // Had the kernel found the region too small, it has unmapped the usable
  // part of the mapping and holds a region of its own; the tail it left is
  // not unmapped again, as its addresses may since have been given out.
  void AfterKernel() noexcept {
    if (local_.base != mapping_) {
      mapping_ = nullptr;
      mappingSize_ = 0;
    }
  }

  // Every byte the kernel wrote is derived from the password.
  void Wipe(std::size_t used) noexcept {
    if (local_.aligned != nullptr) secret::Wipe(local_.aligned, std::min(used, local_.size));
  }

 private:
  void release() noexcept {
    if (local_.base != nullptr && local_.base != mapping_) {
      (void)escrypt_free_local(&local_);  // the kernel's own, had it needed more
    }
    if (mapping_ != nullptr) (void)munmap(mapping_, mappingSize_);
    local_ = {};
    mapping_ = nullptr;
    mappingSize_ = 0;
  }

  SodiumRegion local_{};
  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
};

// libsodium's own choice: the SSE2 kernel where the CPU has it.
SodiumKernel chooseKernel() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  if (sodium_runtime_has_sse2() != 0) return escrypt_kdf_sse;
#endif
  return escrypt_kdf_nosse;
}

}  // namespace

std::uint64_t ScryptMemory(std::uint64_t n, std::uint32_t r, std::uint32_t p) noexcept {
  // B is 128·r·p bytes, V 128·r·n, and the kernel's scratch 256·r and an
  // alignment's 64 bytes, which the region's spare huge page covers.
  std::uint64_t blocks = 0;
  std::uint64_t bytes = 0;
  if (__builtin_add_overflow(n, std::uint64_t{p} + 2, &blocks) ||
      __builtin_mul_overflow(blocks, std::uint64_t{128} * r, &bytes)) {
    return UINT64_MAX;
  }
  return bytes;
}

Status Scrypt(std::string_view password, std::span<const std::uint8_t> salt, std::uint64_t n, std::uint32_t r,
              std::uint32_t p, std::span<std::uint8_t> out) {
  // sodium_init detects the CPU's features; it is safe from several threads
  // and does its work once.
  if (sodium_init() < 0) return Fail("scrypt failed");
  const std::uint64_t size = ScryptMemory(n, r, p);
  if (size > SIZE_MAX - 2 * kHugePage) return Fail("scrypt failed");
  thread_local Region region;
  if (auto reserved = region.Reserve(size); !reserved) return Fail(reserved.error());
  const int failed = chooseKernel()(region.Local(), reinterpret_cast<const std::uint8_t*>(password.data()),
                                    password.size(), salt.data(), salt.size(), n, r, p, out.data(), out.size());
  region.AfterKernel();
  region.Wipe(size);
  if (failed != 0) return Fail("scrypt failed");
  return {};
}

}  // namespace orsolan::lib::keystore
