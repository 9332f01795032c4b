// The banded edit distance against a plain full-table one, and which names
// are offered for a mistyped word.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "lib/command/suggest.hpp"
#include "tests/support/cpu_time.hpp"

namespace orsolan::lib::command {
namespace {

std::size_t fullDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    }
  }
  return d[a.size()][b.size()];
}

TEST(WithinEditDistance, AgreesWithTheFullTable) {
  std::mt19937 rng(2333);
  std::uniform_int_distribution<int> length(0, 9);
  std::uniform_int_distribution<int> letter(0, 2);  // few letters, so near pairs are common
  for (int round = 0; round < 20000; ++round) {
    std::string a(static_cast<std::size_t>(length(rng)), 'a');
    std::string b(static_cast<std::size_t>(length(rng)), 'a');
    for (char& c : a) c = static_cast<char>('a' + letter(rng));
    for (char& c : b) c = static_cast<char>('a' + letter(rng));
    const std::size_t d = fullDistance(a, b);
    for (std::size_t limit = 0; limit <= 3; ++limit) {
      ASSERT_EQ(WithinEditDistance(a, b, limit), d <= limit)
          << "a=" << a << " b=" << b << " distance=" << d << " limit=" << limit;
    }
  }
}

// A banded comparison of two 1 MiB texts does a few million steps (well under
// a second even under the sanitizers); a full table would do 10^12 and take
// hours. The bound lies between the two by orders of magnitude.
TEST(WithinEditDistance, HugeTextsTakeLinearTime) {
  const std::string a(1 << 20, 'p');
  std::string b = a;
  b[10] = 'q';
  b.insert(b.size() / 2, "r");
  const auto start = tests::ThreadCpuTime();
  EXPECT_TRUE(WithinEditDistance(a, b, 2));
  b[b.size() - 1] = 'z';
  EXPECT_FALSE(WithinEditDistance(a, b, 2));
  EXPECT_FALSE(WithinEditDistance(a, "p", 2));
  EXPECT_LT(tests::ThreadCpuTime() - start, std::chrono::seconds(60));
}

struct SuggestCase {
  std::string name;
  std::string word;
  bool suggested;
};

TEST(IsSuggested, DistanceTwoOrPrefixIgnoringAsciiCase) {
  const std::vector<SuggestCase> cases = {
      {"directory", "dirctory", true},      // one deletion
      {"directory", "directtory", true},    // one insertion
      {"directory", "dxrectxry", true},     // two substitutions
      {"directory", "idrectory", true},     // a swap is two substitutions
      {"directory", "dxrxctxry", false},    // three
      {"directory", "DIRCTORY", true},      // case is ignored for the distance
      {"directory", "dir", true},           // prefix, far in distance
      {"directory", "DiR", true},           // prefix in any case
      {"directory", "d", true},
      {"directory", "directoryxyz", false}, // longer than the name by three
      {"directory", "directoryxy", true},   // longer by two: distance two
      {"directory", "tory", false},         // suffix, distance five
      {"list", "", true},                   // the empty word is a prefix of every name
      {"list", "abc", false},
      {"list", "lst", true},
      {"ab", "xy", true},                   // short names are near many words
      {"ab", "xyz", false},
      {"List", "list", true},
      {"\xc3\xa9" "crire", "\xc3\x89", false},     // only ASCII letters are folded: É is no prefix of écrire
      {"\xc3\xa9" "crire", "\xc3\xa9" "CR", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " / " + c.word);
    EXPECT_EQ(IsSuggested(c.name, c.word), c.suggested);
  }
}

}  // namespace
}  // namespace orsolan::lib::command
