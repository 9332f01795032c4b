// The compression kernels against OpenSSL's block function, one lane after
// another, on random states and blocks: every kernel this CPU runs, every
// lane count, every lane position.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "lib/sha256/compress.hpp"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lib/sha256/sha256.hpp"

namespace orsolan::lib::sha256 {
namespace {

using Block = std::array<std::uint8_t, kBlockSize>;
using Words = std::array<std::uint32_t, 8>;

struct Named {
  Kernel kernel;
  const char* name;
};
constexpr std::array<Named, 2> kKernels = {Named{Kernel::kOpenSsl, "OpenSSL"}, Named{Kernel::kShaNi, "SHA-NI"}};

// Switches to a kernel for one test and back to the one chosen at start-up.
class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override { chosen_ = ActiveKernel(); }
  void TearDown() override { ASSERT_TRUE(UseKernelForTesting(chosen_)); }

 private:
  Kernel chosen_ = Kernel::kOpenSsl;
};

Words Random(std::mt19937& rng) {
  Words w;
  for (auto& x : w) x = static_cast<std::uint32_t>(rng());
  return w;
}

Block RandomBlock(std::mt19937& rng) {
  Block b;
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

SHA256_CTX State(const Words& words) {
  SHA256_CTX ctx{};
  std::copy(words.begin(), words.end(), ctx.h);
  return ctx;
}

Words WordsOf(const SHA256_CTX& ctx) {
  Words w;
  std::copy(std::begin(ctx.h), std::end(ctx.h), w.begin());
  return w;
}

// OpenSSL's block function on a copy of the state.
Words Reference(const Words& state, const std::uint8_t* blocks, std::size_t count) {
  SHA256_CTX ctx = State(state);
  for (std::size_t i = 0; i < count; ++i) SHA256_Transform(&ctx, blocks + i * kBlockSize);
  return WordsOf(ctx);
}

TEST_F(KernelTest, EveryLaneOfEveryCountMatchesOpenSsl) {
  std::mt19937 rng(20261221);
  for (const Named& k : kKernels) {
    if (!UseKernelForTesting(k.kernel)) continue;
    for (std::size_t lanes = 1; lanes <= kMaxLanes; ++lanes) {
      for (int round = 0; round < 50; ++round) {
        std::vector<Words> before(lanes);
        std::vector<Block> blocks(lanes);
        std::vector<SHA256_CTX> states(lanes);
        std::vector<Lane> work(lanes);
        for (std::size_t n = 0; n < lanes; ++n) {
          before[n] = Random(rng);
          blocks[n] = RandomBlock(rng);
          states[n] = State(before[n]);
          work[n] = {&states[n], blocks[n].data()};
        }
        CompressLanes(work);
        for (std::size_t n = 0; n < lanes; ++n) {
          ASSERT_EQ(WordsOf(states[n]), Reference(before[n], blocks[n].data(), 1))
              << k.name << ", lane " << n << " of " << lanes << ", round " << round;
        }
      }
    }
  }
}

TEST_F(KernelTest, LanesMayShareABlock) {
  // The same block into different states, e.g. one padding block for many.
  std::mt19937 rng(7);
  const Block block = RandomBlock(rng);
  for (const Named& k : kKernels) {
    if (!UseKernelForTesting(k.kernel)) continue;
    std::array<Words, kMaxLanes> before;
    std::array<SHA256_CTX, kMaxLanes> states;
    std::array<Lane, kMaxLanes> work;
    for (std::size_t n = 0; n < kMaxLanes; ++n) {
      before[n] = Random(rng);
      states[n] = State(before[n]);
      work[n] = {&states[n], block.data()};
    }
    CompressLanes(work);
    for (std::size_t n = 0; n < kMaxLanes; ++n) {
      EXPECT_EQ(WordsOf(states[n]), Reference(before[n], block.data(), 1)) << k.name << ", lane " << n;
    }
  }
}

TEST_F(KernelTest, ChainsOfBlocksMatchOpenSsl) {
  std::mt19937 rng(11);
  for (const Named& k : kKernels) {
    if (!UseKernelForTesting(k.kernel)) continue;
    for (const std::size_t count : {1U, 2U, 3U, 17U}) {
      std::vector<std::uint8_t> data(count * kBlockSize);
      for (auto& b : data) b = static_cast<std::uint8_t>(rng());
      const Words before = Random(rng);
      SHA256_CTX state = State(before);
      CompressBlocks(state, data.data(), count);
      EXPECT_EQ(WordsOf(state), Reference(before, data.data(), count)) << k.name << ", " << count << " blocks";
    }
  }
}

TEST_F(KernelTest, ChosenFromTheCpuAndForcedOnlyWhereItRuns) {
#if defined(ORSOLAN_SHA256_SHANI)
  // The compiler's own reading of cpuid, apart from the kernel's.
  const bool shaNi = __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1") &&
                     __builtin_cpu_supports("ssse3");
#else
  const bool shaNi = false;
#endif
  EXPECT_EQ(ActiveKernel(), shaNi ? Kernel::kShaNi : Kernel::kOpenSsl);
  EXPECT_EQ(UseKernelForTesting(Kernel::kShaNi), shaNi);
  EXPECT_EQ(ActiveKernel(), shaNi ? Kernel::kShaNi : Kernel::kOpenSsl);
  ASSERT_TRUE(UseKernelForTesting(Kernel::kOpenSsl));
  EXPECT_EQ(ActiveKernel(), Kernel::kOpenSsl);
}

TEST(StartState, DigestOfTheEmptyMessage) {
  // H(0) and the digest layout: the padding block of the empty message.
  SHA256_CTX state{};
  StartState(state);
  Block padding{};
  padding[0] = 0x80;
  CompressBlocks(state, padding.data(), 1);
  std::array<std::uint8_t, kDigestSize> digest{};
  WriteDigest(state, digest.data());
  std::array<std::uint8_t, kDigestSize> want{};
  SHA256(nullptr, 0, want.data());
  EXPECT_EQ(digest, want);
}

}  // namespace
}  // namespace orsolan::lib::sha256
