#include "tests/support/failing_random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "orsolan.hpp"

namespace orsolan {
namespace {

std::size_t WordCount(std::string_view text) {
  return text.empty() ? 0 : static_cast<std::size_t>(std::count(text.begin(), text.end(), ' ')) + 1;
}

TEST(GenerateNewSeed, GivesDifferent32ByteSeeds) {
  const auto a = GenerateNewSeed();
  const auto b = GenerateNewSeed();
  ASSERT_TRUE(a.has_value()) << a.error().Text();
  ASSERT_TRUE(b.has_value()) << b.error().Text();
  static_assert(Seed::size() == 32);
  EXPECT_NE(*a, *b);
  EXPECT_NE(*a, Seed{});
}

TEST(GenerateNewSeed, NewSeedHasA24WordMnemonic) {
  const auto seed = GenerateNewSeed();
  ASSERT_TRUE(seed.has_value());
  const auto mnemonic = SeedToMnemonic(seed->span());
  ASSERT_TRUE(mnemonic.has_value()) << mnemonic.error().Text();
  EXPECT_EQ(WordCount(mnemonic->view()), 24U);
}

TEST(GenerateNewSeed, FailingRandomSourceIsAnError) {
  const tests::FailingRandomSource failing;
  const auto seed = GenerateNewSeed();
  ASSERT_FALSE(seed.has_value());
  EXPECT_EQ(seed.error().Text(), "secure random source failed");
}

// The kernel's source may come back short, empty or interrupted: short and
// interrupted reads are continued, but a source that keeps bringing nothing
// must end in an error, not a loop without end.
TEST(GenerateNewSeed, KernelReadsThatBringNothingAreBounded) {
  using Step = tests::ScriptedKernelRandom::Step;
  constexpr Step kEmpty{0, 0};
  constexpr Step kInterrupted{-1, EINTR};
  struct Case {
    std::string name;
    std::vector<Step> script;
    bool succeeds;
    std::size_t reads;
  };
  std::vector<Step> fifteenInterrupted(15, kInterrupted);
  fifteenInterrupted.push_back({32, 0});
  const std::vector<Case> cases = {
      {"one full read", {{32, 0}}, true, 1},
      {"one byte at a time", {{1, 0}}, true, 32},
      {"interrupted, then full", {kInterrupted, kInterrupted, {32, 0}}, true, 3},
      {"empty, then short, then the rest", {kEmpty, {20, 0}, kEmpty, {12, 0}}, true, 4},
      {"fifteen interrupted, then full", fifteenInterrupted, true, 16},
      {"always empty", {kEmpty}, false, 16},
      {"always interrupted", {kInterrupted}, false, 16},
      {"empty and interrupted in turn after a short read", {{8, 0}, kEmpty, kInterrupted, kEmpty, kInterrupted},
       false, 17},
      {"a read error", {{-1, ENOSYS}}, false, 1},
      {"a read error after a short read", {{31, 0}, {-1, EPERM}}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tests::ScriptedKernelRandom source(c.script);
    const auto seed = GenerateNewSeed();
    EXPECT_EQ(source.Reads(), c.reads);
    if (c.succeeds) {
      ASSERT_TRUE(seed.has_value()) << seed.error().Text();
      EXPECT_TRUE(std::all_of(seed->span().begin(), seed->span().end(),
                              [](std::uint8_t b) { return b == tests::ScriptedKernelRandom::kFill; }));
    } else {
      ASSERT_FALSE(seed.has_value());
      EXPECT_EQ(seed.error().Text(), "secure random source failed");
    }
  }
}

TEST(SeedToMnemonic, KnownSeeds) {
  struct Case {
    std::vector<std::uint8_t> seed;
    std::string mnemonic;
  };
  const std::vector<Case> cases = {
      {std::vector<std::uint8_t>(16, 0x00),
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"},
      {std::vector<std::uint8_t>(32, 0xff),
       "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo vote"},
      {std::vector<std::uint8_t>(24, 0x80),
       "letter advice cage absurd amount doctor acoustic avoid letter advice cage absurd amount doctor acoustic "
       "avoid letter always"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mnemonic);
    const auto mnemonic = SeedToMnemonic(c.seed);
    ASSERT_TRUE(mnemonic.has_value()) << mnemonic.error().Text();
    EXPECT_EQ(mnemonic->view(), c.mnemonic);
  }
}

TEST(SeedToMnemonic, WordCountFollowsSeedLength) {
  for (const auto& [bytes, words] : std::array<std::pair<std::size_t, std::size_t>, 5>{
           {{16, 12}, {20, 15}, {24, 18}, {28, 21}, {32, 24}}}) {
    SCOPED_TRACE(bytes);
    const auto mnemonic = SeedToMnemonic(std::vector<std::uint8_t>(bytes, 0x3c));
    ASSERT_TRUE(mnemonic.has_value());
    EXPECT_EQ(WordCount(mnemonic->view()), words);
  }
}

TEST(SeedToMnemonic, BadLengthErrorPassesThroughUnchanged) {
  for (const std::size_t bytes : {0U, 12U, 17U, 36U}) {
    SCOPED_TRACE(bytes);
    const auto mnemonic = SeedToMnemonic(std::vector<std::uint8_t>(bytes, 0x01));
    ASSERT_FALSE(mnemonic.has_value());
    EXPECT_EQ(mnemonic.error().Text(), "Entropy length must be [128, 256] and a multiple of 32");
  }
}

}  // namespace
}  // namespace orsolan
