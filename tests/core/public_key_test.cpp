// The vault core's account public keys against the test reference, which
// derives the key and multiplies the generator without any of the project's
// code, on each SHA-256 kernel (the derivation hashes; the curve does not):
// every account vector's key, alone and inside a range that starts before it
// and runs past it, so a range's shared parent and its workers are checked
// against the single definition too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "orsolan.hpp"
#include "tests/support/hex.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan {
namespace {

namespace reference = tests::reference;
using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t kLastIndex = 2147483647;

class AccountPublicKeyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(initBLS().has_value()); }
};

// The reference's public key of account `index` under `seed`.
std::string ReferencePublicKey(const Bytes& seed, std::uint32_t index) {
  const auto key = reference::AccountKey(seed, index);
  if (!key) return "no key";
  return reference::Hex(reference::G1Multiply(*key));
}

TEST_F(AccountPublicKeyTest, EveryAccountVectorAloneAndInARange) {
  const auto cases = tests::LoadVectors("eip2333-draft.json").at("account_path");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const std::string path = c.at("path");
    const Bytes seed = tests::BytesFromHex(c.at("seed").get<std::string>());
    const auto index = c.at("index").get<std::int64_t>();
    const std::string want =
        reference::Hex(reference::G1Multiply(tests::BytesFromHex(c.at("key_hex").get<std::string>())));

    const auto alone = AccountPublicKey(seed, index);
    ASSERT_TRUE(alone) << path << ": " << alone.error().Text();
    EXPECT_EQ(tests::HexOf(*alone), want) << path;

    // Two before it to two after, as far as 0 and the last index allow.
    const std::int64_t first = std::max<std::int64_t>(index - 2, 0);
    const std::int64_t count = std::min<std::int64_t>(index + 2, kLastIndex) - first + 1;
    std::map<std::int64_t, std::string> got;
    const auto status = ForEachAccountPublicKey(seed, first, count, [&](std::int64_t i, const PublicKey& pk) {
      got[i] = tests::HexOf(pk);
      return Status{};
    });
    ASSERT_TRUE(status) << path << ": " << status.error().Text();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(count)) << path;
    EXPECT_EQ(got[index], want) << path << " in a range from " << first;
    for (const auto& [i, pk] : got) {
      if (i != index) {
        EXPECT_EQ(pk, ReferencePublicKey(seed, static_cast<std::uint32_t>(i))) << path << ", index " << i;
      }
    }
  }
}

}  // namespace
}  // namespace orsolan
