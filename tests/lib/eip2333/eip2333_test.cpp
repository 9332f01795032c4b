#include "lib/eip2333/eip2333.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/lib/eip2333/fixture.hpp"
#include "tests/support/cpu_time.hpp"
#include "tests/support/hex.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan::lib::eip2333 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using testing::KeyFromHex;
using testing::ToHex;

const nlohmann::json& Vectors() { return testing::DraftVectors(); }

std::vector<std::uint8_t> Seed(std::size_t size) {
  std::vector<std::uint8_t> seed(size);
  for (std::size_t i = 0; i < size; ++i) seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return seed;
}

// ---- Known answers ---------------------------------------------------------

TEST(Eip2333Vectors, MasterAndChildOfEveryCase) {
  ASSERT_EQ(Vectors()["master_child"].size(), 4U);
  for (const auto& c : Vectors()["master_child"]) {
    const std::string seedHex = c["seed"];
    const std::uint32_t index = c["child_index"];
    SCOPED_TRACE("seed " + seedHex + ", child index " + std::to_string(index));

    const auto master = DeriveMasterSk(tests::BytesFromVectorHex(seedHex));
    ASSERT_TRUE(master.has_value()) << master.error().Text();
    EXPECT_EQ(ToHex(*master), c["master_SK_hex"].get<std::string>());

    const SecretKey child = DeriveChildSk(*master, index);
    EXPECT_EQ(ToHex(child), c["child_SK_hex"].get<std::string>());
  }
}

TEST(Eip2333Vectors, IndexAboveInt32IsAllowedForChild) {
  // The path walk refuses such an index; the primitive itself must not.
  const auto& c = Vectors()["master_child"][2];
  ASSERT_EQ(c["child_index"], 4294967295U);
  const SecretKey child = DeriveChildSk(KeyFromHex(std::string(c["master_SK_hex"])), 4294967295U);
  EXPECT_EQ(ToHex(child), c["child_SK_hex"].get<std::string>());
}

// The lamport keys themselves are checked against the vectors by the slow
// reference's tests; the program only ever hashes them into the compressed
// key.
TEST(Eip2333Vectors, IntermediateValuesOfOneChild) {
  const auto& v = Vectors()["intermediate"];
  const SecretKey master = KeyFromHex(std::string(v["master_SK_hex"]));
  const std::uint32_t index = v["child_index"];

  const CompressedLamportPk compressed = ParentSkToLamportPk(master, index);
  EXPECT_EQ("0x" + ToHex(compressed), v["compressed_lamport_PK"].get<std::string>());

  const SecretKey child = HkdfModRDraft(compressed.span());
  EXPECT_EQ(ToHex(child), v["child_SK_hex"].get<std::string>());
}

TEST(Eip2333Vectors, AccountPathsWalkToTheirKeys) {
  for (const auto& c : Vectors()["account_path"]) {
    const std::string path = c["path"];
    SCOPED_TRACE(path + " under " + std::string(c["seed"]));
    const auto key = DeriveSkAlongPath(tests::BytesFromVectorHex(std::string(c["seed"])), path);
    ASSERT_TRUE(key.has_value()) << key.error().Text();
    EXPECT_EQ(ToHex(*key), c["key_hex"].get<std::string>());
  }
}

// ---- Master key --------------------------------------------------------------

TEST(Eip2333Master, SeedOfAtLeast16Bytes) {
  struct Case {
    std::size_t size;
    bool ok;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{15, false}, Case{16, true}, Case{17, true},
                       Case{64, true}, Case{1024, true}}) {
    SCOPED_TRACE("seed of " + std::to_string(c.size) + " bytes");
    const auto master = DeriveMasterSk(Seed(c.size));
    ASSERT_EQ(master.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(master.error().Text(), "seed must be at least 128 bits");
    }
  }
}

TEST(Eip2333Master, EveryByteOfTheSeedCounts) {
  const auto seed = Seed(32);
  const auto base = DeriveMasterSk(seed);
  ASSERT_TRUE(base.has_value());
  for (const std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{31}}) {
    auto changed = seed;
    changed[at] ^= 1U;
    const auto other = DeriveMasterSk(changed);
    ASSERT_TRUE(other.has_value());
    EXPECT_FALSE(*other == *base) << "flipped byte " << at;
  }
  auto longer = seed;
  longer.push_back(0);
  EXPECT_FALSE(*DeriveMasterSk(longer) == *base) << "a trailing zero byte must change the key";
}

// ---- Path components ---------------------------------------------------------

TEST(Eip2333ParsePathIndex, AcceptsDecimalWithinInt32) {
  struct Case {
    std::string_view text;
    std::uint32_t value;
  };
  for (const Case c : {Case{"0", 0}, Case{"1", 1}, Case{"+5", 5}, Case{"-0", 0}, Case{"+0", 0}, Case{"-000", 0},
                       Case{"007", 7}, Case{"12381", 12381}, Case{"2147483647", 2147483647},
                       Case{"0002147483647", 2147483647}}) {
    SCOPED_TRACE(std::string(c.text));
    const auto index = ParsePathIndex(c.text);
    ASSERT_TRUE(index.has_value()) << index.error().Text();
    EXPECT_EQ(*index, c.value);
  }
}

TEST(Eip2333ParsePathIndex, RefusesEverythingElse) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  using namespace std::string_view_literals;
  for (const Case c : {
           Case{"", R"(invalid index "")"},
           Case{"+", R"(invalid index "+")"},
           Case{"-", R"(invalid index "-")"},
           Case{"-1", R"(invalid index "-1")"},
           Case{"-2147483648", R"(invalid index "-2147483648")"},
           Case{"-2147483649", R"(invalid index "-2147483649")"},
           Case{"2147483648", R"(invalid index "2147483648")"},
           Case{"4294967295", R"(invalid index "4294967295")"},
           Case{"4294967296", R"(invalid index "4294967296")"},
           Case{"99999999999999999999", R"(invalid index "99999999999999999999")"},
           Case{"++1", R"(invalid index "++1")"},
           Case{"+-1", R"(invalid index "+-1")"},
           Case{" 1", R"(invalid index " 1")"},
           Case{"1 ", R"(invalid index "1 ")"},
           Case{"1a", R"(invalid index "1a")"},
           Case{"0x10", R"(invalid index "0x10")"},
           Case{"1_000", R"(invalid index "1_000")"},
           Case{"1e3", R"(invalid index "1e3")"},
           Case{"\xd9\xa1", "invalid index \"\xd9\xa1\""},  // ARABIC-INDIC DIGIT ONE
           Case{"1\n", R"(invalid index "1\n")"},
           Case{"\x01" "2", R"(invalid index "\x012")"},
           Case{"1\0"sv, R"(invalid index "1\x00")"},
           Case{"\xff", R"(invalid index "\xff")"},
       }) {
    SCOPED_TRACE(std::string(c.message));
    const auto index = ParsePathIndex(c.text);
    ASSERT_FALSE(index.has_value()) << *index;
    EXPECT_EQ(index.error().Text(), c.message);
  }
}

TEST(Eip2333ParsePathIndex, HugeComponentsAreLinear) {
  const auto start = tests::ThreadCpuTime();

  std::string zeros(128 * 1024, '0');
  zeros.back() = '9';
  const auto nine = ParsePathIndex(zeros);
  ASSERT_TRUE(nine.has_value());
  EXPECT_EQ(*nine, 9U);

  const std::string ones(128 * 1024, '1');
  const auto tooBig = ParsePathIndex(ones);
  ASSERT_FALSE(tooBig.has_value());
  EXPECT_EQ(tooBig.error().Text(), "invalid index \"" + ones + "\"");

  std::string late(128 * 1024, '0');
  late.back() = 'x';
  const auto bad = ParsePathIndex(late);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Text().size(), std::string_view(R"(invalid index "")").size() + late.size());

  EXPECT_LT(tests::ThreadCpuTime() - start, std::chrono::seconds(2));
}

// ---- Path walk ---------------------------------------------------------------

TEST(Eip2333Path, ErrorsInTheirOrder) {
  struct Case {
    std::string_view name;
    std::size_t seedSize;
    std::string_view path;
    std::string_view message;
  };
  for (const Case c : {
           Case{"empty path before short seed", 0, "", "no path"},
           Case{"empty path", 32, "", "no path"},
           Case{"short seed before a bad component", 15, "m/x", "seed must be at least 128 bits"},
           Case{"empty seed before a missing master", 0, "x", "seed must be at least 128 bits"},
           Case{"short seed before an empty component", 15, "/", "seed must be at least 128 bits"},
           Case{"empty first component", 16, "/m", "no entry at path component 0"},
           Case{"trailing slash", 16, "m/", "no entry at path component 1"},
           Case{"double slash", 16, "m//1", "no entry at path component 1"},
           Case{"lone slash", 16, "/", "no entry at path component 0"},
           Case{"index first", 16, "1/m", "not master at path component 0"},
           Case{"upper-case master", 16, "M/1", "not master at path component 0"},
           Case{"master with space", 16, "m /1", "not master at path component 0"},
           Case{"second master", 16, "m/m", "invalid master at path component 1"},
           Case{"late master", 16, "m/1/2/m", "invalid master at path component 3"},
           Case{"negative index", 16, "m/-1", R"(invalid index "-1" at path component 1)"},
           Case{"index above int32", 16, "m/2147483648", R"(invalid index "2147483648" at path component 1)"},
           Case{"bad index before empty", 16, "m/x//", R"(invalid index "x" at path component 1)"},
           Case{"bad index quoted", 16, "m/1/a\"b\n", R"(invalid index "a\"b\n" at path component 2)"},
           Case{"account path, bad last", 32, "m/12381/3600/0/0/-1", R"(invalid index "-1" at path component 5)"},
       }) {
    SCOPED_TRACE(std::string(c.name));
    const auto key = DeriveSkAlongPath(Seed(c.seedSize), c.path);
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error().Text(), c.message);
  }
}

TEST(Eip2333Path, WalksMasterThenChildren) {
  const auto seed = Seed(32);
  const auto master = DeriveMasterSk(seed);
  ASSERT_TRUE(master.has_value());
  const SecretKey child5 = DeriveChildSk(*master, 5);
  const SecretKey grandchild = DeriveChildSk(child5, 0);
  const SecretKey top = DeriveChildSk(*master, 2147483647);

  struct Case {
    std::string_view path;
    const SecretKey* want;
  };
  for (const Case c : {Case{"m", &*master}, Case{"m/5", &child5}, Case{"m/+5", &child5}, Case{"m/005", &child5},
                       Case{"m/5/0", &grandchild}, Case{"m/5/-0", &grandchild},
                       Case{"m/2147483647", &top}}) {
    SCOPED_TRACE(std::string(c.path));
    const auto key = DeriveSkAlongPath(seed, c.path);
    ASSERT_TRUE(key.has_value()) << key.error().Text();
    EXPECT_TRUE(*key == *c.want);
  }
}

TEST(Eip2333Path, OrderOfComponentsMatters) {
  const auto seed = Seed(32);
  const auto a = DeriveSkAlongPath(seed, "m/0/0/1");
  const auto b = DeriveSkAlongPath(seed, "m/1/0/0");
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(b.has_value());
  EXPECT_FALSE(*a == *b);
}

TEST(Eip2333Path, HugeComponentIsQuickAndQuotedWhole) {
  const auto seed = Seed(16);
  const auto start = tests::ThreadCpuTime();

  std::string padded = "m/" + std::string(128 * 1024, '0') + "5";
  const auto key = DeriveSkAlongPath(seed, padded);
  const auto same = DeriveSkAlongPath(seed, "m/5");
  ASSERT_TRUE(key.has_value());
  ASSERT_TRUE(same.has_value());
  EXPECT_TRUE(*key == *same);

  const std::string huge(128 * 1024, '7');
  const auto bad = DeriveSkAlongPath(seed, "m/" + huge);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Text(), "invalid index \"" + huge + "\" at path component 1");

  EXPECT_LT(tests::ThreadCpuTime() - start, std::chrono::seconds(5));
}

TEST(Eip2333Path, ThreadsDeriveAtOnceWithoutDisturbingEachOther) {
  // The derivation shares one thing between calls, the key states of
  // HKDF_mod_r's salt; threads that start together must all see them whole.
  const auto& c = Vectors()["account_path"][0];
  const auto seed = tests::BytesFromVectorHex(std::string(c["seed"]));
  const std::string path = c["path"];
  const std::string want = c["key_hex"];
  std::vector<std::string> got(8);
  {
    std::vector<std::jthread> threads;
    for (std::string& out : got) {
      threads.emplace_back([&] {
        for (int i = 0; i < 3; ++i) {
          const auto key = DeriveSkAlongPath(seed, path);
          out = key ? ToHex(*key) : key.error().Text();
          if (out != want) return;
        }
      });
    }
  }
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want) << "thread " << i;
}

TEST(Eip2333Path, ErrorsNeverShowTheSeed) {
  const std::string seedText = "a seed that is text, so it would show";
  const std::vector<std::uint8_t> seed(seedText.begin(), seedText.end());
  for (const std::string_view path : {"", "m/x", "m//", "x", "m/m", "m/-1"}) {
    SCOPED_TRACE(std::string(path));
    const auto key = DeriveSkAlongPath(seed, path);
    ASSERT_FALSE(key.has_value());
    EXPECT_THAT(key.error().Text(), Not(HasSubstr("seed that")));
  }
}

}  // namespace
}  // namespace orsolan::lib::eip2333
