// The secret buffers wipe what they held when they let go of it: on
// destruction, on a move, when they grow into a new block, and a std::string
// that held a secret down to its spare capacity. The wipe observer sees each
// wipe with the bytes before and after it.
#include "lib/secret/secret.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/wipe_log.hpp"

namespace orsolan::lib::secret {
namespace {

using tests::WipeLog;

std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(first + i * 7);
  return out;
}

bool AllZero(const std::uint8_t* p, std::size_t n) {
  return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}

TEST(Wipe, TheObserverSeesTheBytesBeforeAndZerosAfter) {
  std::vector<std::uint8_t> secret = Pattern(48, 1);
  const std::vector<std::uint8_t> copy = secret;
  {
    const WipeLog log;
    Wipe(secret.data(), secret.size());
    ASSERT_EQ(log.Events().size(), 1U);
    const auto& e = log.Events().front();
    EXPECT_EQ(e.at, secret.data());
    EXPECT_EQ(e.size, 48U);
    EXPECT_TRUE(std::ranges::equal(log.Before(e), copy));
    EXPECT_TRUE(e.zeroAfter);
    // Nothing to wipe, nothing to see.
    Wipe(nullptr, 8);
    Wipe(secret.data(), 0);
    EXPECT_EQ(log.Events().size(), 1U);
  }
  EXPECT_TRUE(AllZero(secret.data(), secret.size()));
  // With the observer unset again, wiping works and reports nowhere.
  secret = copy;
  Wipe(secret.data(), secret.size());
  EXPECT_TRUE(AllZero(secret.data(), secret.size()));
}

TEST(Array, DestructionAndMovesWipe) {
  const auto bytes = Pattern(32, 9);
  const WipeLog log;
  {
    std::optional<Array<32>> a(std::in_place, std::span<const std::uint8_t, 32>(bytes.data(), 32));
    const std::uint8_t* at = a->data();
    a.reset();
    EXPECT_TRUE(log.Wiped(bytes));
    EXPECT_TRUE(std::any_of(log.Events().begin(), log.Events().end(),
                            [at](const WipeLog::Event& e) { return e.at == at && e.size == 32; }));
  }
  Array<32> source{std::span<const std::uint8_t, 32>(bytes.data(), 32)};
  Array<32> target = std::move(source);
  EXPECT_TRUE(AllZero(source.data(), 32));  // NOLINT(bugprone-use-after-move): moved-from holds nothing
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), target.data()));
  Array<32> other;
  other = std::move(target);
  EXPECT_TRUE(AllZero(target.data(), 32));  // NOLINT(bugprone-use-after-move)
  const Array<32> clone = other.Clone();
  EXPECT_TRUE(clone == other);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), clone.data()));
}

TEST(Bytes, GrowingAndDestructionWipeEveryBlock) {
  const auto first = Pattern(16, 3);
  const WipeLog log;
  const std::uint8_t* oldBlock = nullptr;
  {
    Bytes b(first);
    oldBlock = b.data();
    for (int i = 0; i < 100; ++i) b.push_back(0xEE);  // forces new blocks
    EXPECT_NE(b.data(), oldBlock);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), b.data()));
  }
  // The first block was wiped when it was given up, not only the last one.
  EXPECT_TRUE(std::any_of(log.Events().begin(), log.Events().end(), [&](const WipeLog::Event& e) {
    return e.at == oldBlock && e.zeroAfter && std::ranges::equal(log.Before(e).first(16), first);
  }));
  // Every block that held the pattern, the last one included.
  EXPECT_GE(log.TimesWiped(first), 2U);
  EXPECT_TRUE(log.AllZeroAfter());
}

TEST(String, GrowingAndDestructionWipeEveryBlock) {
  const WipeLog log;
  {
    String s("correct horse");
    for (int i = 0; i < 50; ++i) s.append(" battery staple");
    EXPECT_TRUE(s.view().starts_with("correct horse battery staple battery"));
  }
  EXPECT_GE(log.TimesWiped(std::string_view("correct horse")), 2U);
  EXPECT_TRUE(log.Wiped(std::string_view("staple battery staple")));
  EXPECT_TRUE(log.AllZeroAfter());
}

TEST(WipeString, WipesTheSpareCapacityToo) {
  const std::string secret = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  std::string s = secret;
  // A shorter value keeps the buffer and leaves the longer one's tail in it.
  s.assign("short");
  const std::size_t capacity = s.capacity();
  ASSERT_GE(capacity, secret.size());
  const auto* buffer = reinterpret_cast<const std::uint8_t*>(s.data());
  ASSERT_TRUE(std::equal(secret.begin() + 6, secret.end(), buffer + 6)) << "the tail is expected to linger";
  const WipeLog log;
  WipeString(s);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.capacity(), capacity);
  ASSERT_EQ(log.Events().size(), 1U);
  EXPECT_EQ(log.Events().front().at, buffer);
  EXPECT_EQ(log.Events().front().size, capacity);
  EXPECT_TRUE(AllZero(buffer, capacity));
}

TEST(WipeString, WipesAShortStringInPlace) {
  std::string s = "abc";
  const WipeLog log;
  WipeString(s);
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(log.Wiped(std::string_view("abc")));
}

TEST(WipeOnExit, WipesHoweverTheScopeEnds) {
  const WipeLog log;
  const std::string secret(40, 's');
  const auto leaveEarly = [&](bool early) {
    std::string held = secret;
    const WipeOnExit wipe(held);
    if (early) return 1;
    held.append(" and more");
    return 2;
  };
  EXPECT_EQ(leaveEarly(true), 1);
  EXPECT_EQ(log.TimesWiped(secret), 1U);
  EXPECT_EQ(leaveEarly(false), 2);
  EXPECT_EQ(log.TimesWiped(secret), 2U);
}

// Equality looks at every byte: a difference at either end, in any bit, or in
// the size makes two secrets unequal.
TEST(Equality, ComparesSizesAndEveryByte) {
  const auto base = Pattern(32, 1);
  const Array<32> a{std::span<const std::uint8_t, 32>(base.data(), 32)};
  EXPECT_TRUE(a == a.Clone());
  EXPECT_TRUE(Bytes(base) == Bytes(base));
  EXPECT_TRUE(Bytes() == Bytes());
  EXPECT_TRUE(String("") == String(""));
  EXPECT_TRUE(String("abandon ability") == String("abandon ability"));
  for (const std::size_t at : {std::size_t{0}, std::size_t{17}, std::size_t{31}}) {
    for (const std::uint8_t bit : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
      auto other = base;
      other[at] ^= bit;
      SCOPED_TRACE(::testing::Message() << "byte " << at << " bit " << int{bit});
      EXPECT_FALSE(a == Array<32>(std::span<const std::uint8_t, 32>(other.data(), 32)));
      EXPECT_FALSE(Bytes(base) == Bytes(other));
    }
  }
  EXPECT_FALSE(Bytes(base) == Bytes(std::span(base).first(31)));
  EXPECT_FALSE(Bytes() == Bytes(std::span(base).first(1)));
  EXPECT_FALSE(String("abandon") == String("abandon "));
  EXPECT_FALSE(String("abandon ability") == String("abandon abilitz"));
  EXPECT_TRUE(Equal(nullptr, nullptr, 0));
}

}  // namespace
}  // namespace orsolan::lib::secret
