// The 17 September 2020 form of the derivation, beside the draft: its
// published cases, the standard validator paths, and the shared parent those
// paths are derived below.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "lib/eip2333/eip2333.hpp"
#include "tests/lib/eip2333/fixture.hpp"
#include "tests/support/hex.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan::lib::eip2333 {
namespace {

constexpr Revision kSep2020 = Revision::kSep2020;

using testing::KeyFromHex;
using testing::ToHex;

const nlohmann::json& Current() { return testing::CurrentVectors(); }

const nlohmann::json& Draft() { return testing::DraftVectors(); }

TEST(Eip2333Sep2020Vectors, MasterAndChildOfEveryCase) {
  ASSERT_EQ(Current()["master_child"].size(), 4U);
  for (const auto& c : Current()["master_child"]) {
    const std::string seedHex = c["seed"];
    const std::uint32_t index = c["child_index"];
    SCOPED_TRACE("seed " + seedHex + ", child index " + std::to_string(index));

    const auto master = DeriveMasterSk(tests::BytesFromVectorHex(seedHex), kSep2020);
    ASSERT_TRUE(master.has_value()) << master.error().Text();
    EXPECT_EQ(ToHex(*master), c["master_SK_hex"].get<std::string>());
    EXPECT_EQ(ToHex(HkdfModRSep2020(tests::BytesFromVectorHex(seedHex))), c["master_SK_hex"].get<std::string>());

    EXPECT_EQ(ToHex(DeriveChildSk(*master, index, kSep2020)), c["child_SK_hex"].get<std::string>());
  }
}

TEST(Eip2333Sep2020Vectors, IntermediateValuesOfOneChild) {
  // The lamport step is the draft's: its compressed key from the published
  // master, then the 17 September 2020 HKDF_mod_r of it.
  const auto& v = Current()["intermediate"];
  const SecretKey master = KeyFromHex(std::string(v["master_SK_hex"]));
  const auto masterFromSeed = DeriveMasterSk(tests::BytesFromVectorHex(std::string(v["seed"])), kSep2020);
  ASSERT_TRUE(masterFromSeed.has_value());
  EXPECT_TRUE(*masterFromSeed == master);

  const std::uint32_t index = v["child_index"];
  const CompressedLamportPk compressed = ParentSkToLamportPk(master, index);
  EXPECT_EQ("0x" + ToHex(compressed), v["compressed_lamport_PK"].get<std::string>());
  EXPECT_EQ(ToHex(HkdfModRSep2020(compressed.span())), v["child_SK_hex"].get<std::string>());
  EXPECT_EQ(ToHex(HkdfModR(kSep2020, compressed.span())), v["child_SK_hex"].get<std::string>());
}

TEST(Eip2333Sep2020Vectors, TheRevisionsDifferAndTheDraftStaysTheDefault) {
  // The same seed through both revisions: each gives its own published key,
  // and naming no revision is the draft.
  const auto& draft = Draft()["master_child"][0];
  const auto& current = Current()["master_child"][0];
  ASSERT_EQ(draft["seed"], current["seed"]);
  const auto seed = tests::BytesFromVectorHex(std::string(draft["seed"]));
  ASSERT_NE(draft["master_SK_hex"], current["master_SK_hex"]);

  EXPECT_EQ(ToHex(*DeriveMasterSk(seed)), draft["master_SK_hex"].get<std::string>());
  EXPECT_EQ(ToHex(*DeriveMasterSk(seed, Revision::kDraft)), draft["master_SK_hex"].get<std::string>());
  EXPECT_EQ(ToHex(HkdfModRDraft(seed)), draft["master_SK_hex"].get<std::string>());
  EXPECT_EQ(ToHex(HkdfModR(Revision::kDraft, seed)), draft["master_SK_hex"].get<std::string>());
  EXPECT_EQ(ToHex(*DeriveMasterSk(seed, kSep2020)), current["master_SK_hex"].get<std::string>());
  EXPECT_EQ(ToHex(*DeriveSkAlongPath(seed, "m", kSep2020)), current["master_SK_hex"].get<std::string>());
  EXPECT_EQ(ToHex(*DeriveSkAlongPath(seed, "m/0", kSep2020)), current["child_SK_hex"].get<std::string>());
}

TEST(Eip2333Sep2020, SeedOfAtLeast32Bytes) {
  struct Case {
    std::size_t size;
    bool ok;
  };
  for (const Case c : {Case{0, false}, Case{16, false}, Case{31, false}, Case{32, true}, Case{64, true}}) {
    SCOPED_TRACE("seed of " + std::to_string(c.size) + " bytes");
    const std::vector<std::uint8_t> seed(c.size, 0x5a);
    const auto master = DeriveMasterSk(seed, kSep2020);
    const auto walked = DeriveSkAlongPath(seed, "m/x", kSep2020);
    ASSERT_EQ(master.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(master.error().Text(), "seed must be at least 256 bits");
      EXPECT_EQ(walked.error().Text(), "seed must be at least 256 bits");
    } else {
      EXPECT_EQ(walked.error().Text(), R"(invalid index "x" at path component 1)");
    }
  }
}

// ---- Standard paths --------------------------------------------------------

TEST(Eip2334Paths, SigningAndWithdrawalKeys) {
  const auto vectors = tests::LoadVectors("eip2334-paths.json");
  ASSERT_EQ(vectors.at("wallets").size(), 4U);
  for (const auto& w : vectors.at("wallets")) {
    SCOPED_TRACE(w.at("name").get<std::string>());
    const auto seed = tests::BytesFromVectorHex(w.at("seed").get<std::string>());
    const auto parent = DeriveSkAlongPath(seed, "m/12381/3600", kSep2020);
    ASSERT_TRUE(parent.has_value());
    ASSERT_FALSE(w.at("keys").empty());
    for (const auto& k : w.at("keys")) {
      const std::uint32_t index = k.at("index");
      SCOPED_TRACE("index " + std::to_string(index));
      const std::string signingPath = k.at("signing_path");
      const std::string withdrawalPath = k.at("withdrawal_path");
      ASSERT_EQ(signingPath, "m/12381/3600/" + std::to_string(index) + "/0/0");
      ASSERT_EQ(withdrawalPath, "m/12381/3600/" + std::to_string(index) + "/0");

      const auto signing = DeriveSkAlongPath(seed, signingPath, kSep2020);
      ASSERT_TRUE(signing.has_value()) << signing.error().Text();
      EXPECT_EQ(ToHex(*signing), k.at("signing_sk").get<std::string>());
      const auto withdrawal = DeriveSkAlongPath(seed, withdrawalPath, kSep2020);
      ASSERT_TRUE(withdrawal.has_value()) << withdrawal.error().Text();
      EXPECT_EQ(ToHex(*withdrawal), k.at("withdrawal_sk").get<std::string>());

      // Below the shared parent: three child steps and two.
      EXPECT_EQ(ToHex(SigningSkBelowParent(*parent, index, kSep2020)), k.at("signing_sk").get<std::string>());
      EXPECT_EQ(ToHex(WithdrawalSkBelowParent(*parent, index, kSep2020)), k.at("withdrawal_sk").get<std::string>());
    }
  }
}

TEST(Eip2334Paths, BelowTheParentInTheDraftToo) {
  // The same helpers serve the draft: a draft account key is m/12381/3600/0/0/i.
  const auto& c = Draft()["account_path"][0];
  const auto seed = tests::BytesFromVectorHex(std::string(c["seed"]));
  const auto parent = DeriveSkAlongPath(seed, "m/12381/3600");
  ASSERT_TRUE(parent.has_value());
  const std::array<std::uint32_t, 3> rest = {0, 0, c["index"].get<std::uint32_t>()};
  EXPECT_EQ(ToHex(DeriveDescendantSk(*parent, rest, Revision::kDraft)), c["key_hex"].get<std::string>());
  const std::array<std::uint32_t, 0> none{};
  EXPECT_TRUE(DeriveDescendantSk(*parent, none, Revision::kDraft) == *parent);
}

}  // namespace
}  // namespace orsolan::lib::eip2333
