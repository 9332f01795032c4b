// The only file that calls OpenSSL's low-level SHA-256 interface. OpenSSL 3
// marks it deprecated in favour of EVP, whose per-call dispatch costs more
// than a compression; it is still part of the library's API.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "lib/sha256/compress.hpp"

#include <array>

#include "lib/sha256/sha256.hpp"

namespace orsolan::lib::sha256 {
namespace {

using LanesFunction = void (*)(const Lane* lanes) noexcept;

struct Kernels {
  Kernel kernel;
  void (*blocks)(SHA256_CTX& state, const std::uint8_t* blocks, std::size_t count) noexcept;
  // By lane count; entry 0 unused.
  std::array<LanesFunction, kMaxLanes + 1> lanes;
};

void OpenSslBlocks(SHA256_CTX& state, const std::uint8_t* blocks, std::size_t count) noexcept {
  // One block goes straight to the block function; longer runs go through
  // Update, which hands them to it in one call. The context never buffers:
  // it is only given whole blocks.
  if (count == 1) {
    SHA256_Transform(&state, blocks);
  } else {
    static_cast<void>(SHA256_Update(&state, blocks, count * kBlockSize));
  }
}

template <std::size_t N>
void OpenSslLanes(const Lane* lanes) noexcept {
  for (std::size_t n = 0; n < N; ++n) SHA256_Transform(lanes[n].state, lanes[n].block);
}

constexpr Kernels kOpenSsl = {
    Kernel::kOpenSsl, OpenSslBlocks, {nullptr, OpenSslLanes<1>, OpenSslLanes<2>, OpenSslLanes<3>, OpenSslLanes<4>}};

#if defined(ORSOLAN_SHA256_SHANI)
constexpr Kernels kShaNi = {Kernel::kShaNi,
                            detail::ShaNiBlocks,
                            {nullptr, detail::ShaNiLanes1, detail::ShaNiLanes2, detail::ShaNiLanes3,
                             detail::ShaNiLanes4}};
#endif

const Kernels* Find(Kernel kernel) noexcept {
#if defined(ORSOLAN_SHA256_SHANI)
  if (kernel == Kernel::kShaNi) return detail::CpuHasShaNi() ? &kShaNi : nullptr;
#endif
  return kernel == Kernel::kOpenSsl ? &kOpenSsl : nullptr;
}

// Chosen on first use (the first hash may run in a static initialiser, so
// not at namespace scope), and only changed by UseKernelForTesting.
const Kernels*& Active() noexcept {
  static const Kernels* active = [] {
    const Kernels* fast = Find(Kernel::kShaNi);
    return fast != nullptr ? fast : &kOpenSsl;
  }();
  return active;
}

}  // namespace

void CompressBlocks(SHA256_CTX& state, const std::uint8_t* blocks, std::size_t count) noexcept {
  Active()->blocks(state, blocks, count);
}

void CompressLanes(std::span<const Lane> lanes) noexcept { Active()->lanes[lanes.size()](lanes.data()); }

Kernel ActiveKernel() noexcept { return Active()->kernel; }

bool UseKernelForTesting(Kernel kernel) noexcept {
  const Kernels* chosen = Find(kernel);
  if (chosen == nullptr) return false;
  Active() = chosen;
  return true;
}

}  // namespace orsolan::lib::sha256
