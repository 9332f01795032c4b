#include "lib/keystore/keystore.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "lib/hex/hex.hpp"
#include "lib/keystore/scrypt.hpp"
#include "tests/support/vectors.hpp"
#include "tests/support/wipe_log.hpp"

namespace orsolan::lib::keystore {
namespace {

using Json = nlohmann::json;

// EIP-2335's password, "𝔱𝔢𝔰𝔱𝔭𝔞𝔰𝔰𝔴𝔬𝔯𝔡🔑", and what it normalises to.
constexpr std::string_view kVectorPassword =
    "\xf0\x9d\x94\xb1\xf0\x9d\x94\xa2\xf0\x9d\x94\xb0\xf0\x9d\x94\xb1\xf0\x9d\x94\xad\xf0\x9d\x94\x9e"
    "\xf0\x9d\x94\xb0\xf0\x9d\x94\xb0\xf0\x9d\x94\xb4\xf0\x9d\x94\xac\xf0\x9d\x94\xaf\xf0\x9d\x94\xa1"
    "\xf0\x9f\x94\x91";
constexpr std::string_view kVectorPasswordNormal = "testpassword\xf0\x9f\x94\x91";
constexpr std::string_view kVectorSecret = "000000000019d6689c085ae165831e934ff763ae46a2a6c172b3f1b60a8ce26f";
constexpr std::string_view kVectorPubkey =
    "9612d7a727c9d0a22e185a1c768478dfe919cada9266988cb32359c11f2b7b27f4ae4040902382ae2910c15e2b420d07";

std::string readVector(const char* file) { return tests::LoadVectors(file).dump(); }

secret::Array<kSecretSize> secretOf(std::string_view hexText) {
  secret::Array<kSecretSize> s;
  EXPECT_TRUE(hex::DecodeInto(hexText, s.span()).has_value());
  return s;
}

std::array<std::uint8_t, kPublicKeySize> somePubkey() {
  std::array<std::uint8_t, kPublicKeySize> pk{};
  EXPECT_TRUE(hex::DecodeInto(kVectorPubkey, pk).has_value());
  return pk;
}

KdfParams cheap(Kdf function) {
  KdfParams p;
  p.function = function;
  p.n = 16;
  p.r = 8;
  p.p = 1;
  p.c = 16;
  return p;
}

// Both of EIP-2335's keystores, each one full scrypt or PBKDF2 at the
// standard's cost (about 1.3 s and 0.15 s).
TEST(KeystoreKnownAnswers, BothVectorsDecryptToTheirSecret) {
  for (const char* file : {"eip2335-scrypt.json", "eip2335-pbkdf2.json"}) {
    SCOPED_TRACE(file);
    const auto keystore = Parse(readVector(file));
    ASSERT_TRUE(keystore.has_value()) << keystore.error().Text();
    ASSERT_TRUE(keystore->pubkey.has_value());
    EXPECT_EQ(hex::EncodeToString(*keystore->pubkey), kVectorPubkey);
    const auto password = NormalisePassword(kVectorPassword);
    ASSERT_TRUE(password.has_value());
    const auto secret = Decrypt(*keystore, password->view());
    ASSERT_TRUE(secret.has_value()) << secret.error().Text();
    EXPECT_EQ(hex::EncodeToString(secret->span()), kVectorSecret);
  }
}

TEST(KeystoreKnownAnswers, TheStandardCostIsTheVectorsCost) {
  const auto scrypt = DefaultKdfParams(Kdf::Scrypt);
  EXPECT_EQ(scrypt.n, 262144U);
  EXPECT_EQ(scrypt.r, 8U);
  EXPECT_EQ(scrypt.p, 1U);
  EXPECT_EQ(DefaultKdfParams(Kdf::Pbkdf2).c, 262144U);
  EXPECT_EQ(KdfMemory(scrypt), 128U * 8 * (262144 + 3));
}

struct NormaliseCase {
  const char* name;
  std::string input;
  std::string normal;  // when valid
  bool valid = true;
};
void PrintTo(const NormaliseCase& c, std::ostream* os) { *os << c.name; }

class PasswordNormalisation : public testing::TestWithParam<NormaliseCase> {};

TEST_P(PasswordNormalisation, GivesTheNormalForm) {
  const auto& c = GetParam();
  const auto normal = NormalisePassword(c.input);
  if (!c.valid) {
    ASSERT_FALSE(normal.has_value());
    EXPECT_EQ(normal.error().Text(), "not valid UTF-8");
    return;
  }
  ASSERT_TRUE(normal.has_value()) << normal.error().Text();
  EXPECT_EQ(normal->view(), c.normal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PasswordNormalisation,
    testing::Values(
        NormaliseCase{"EipPassword", std::string(kVectorPassword), std::string(kVectorPasswordNormal)},
        NormaliseCase{"Ascii", "correct horse", "correct horse"}, NormaliseCase{"Empty", "", ""},
        // Compatibility forms: the ligature "ﬁ" and full-width "Ａ".
        NormaliseCase{"Ligature", "\xef\xac\x81le", "file"}, NormaliseCase{"FullWidth", "\xef\xbc\xa1", "A"},
        // Precomposed "é" decomposes; combining marks are put in canonical
        // order (dot below, class 220, before acute, class 230).
        NormaliseCase{"Decomposed", "caf\xc3\xa9", "cafe\xcc\x81"},
        NormaliseCase{"CanonicalOrder", "a\xcc\x81\xcc\xa3", "a\xcc\xa3\xcc\x81"},
        NormaliseCase{"C0Removed",
                      std::string("a\x00"
                                  "b\x01\tc\x1f",
                                  7),
                      "abc"},
        NormaliseCase{"DelRemoved",
                      "a\x7f"
                      "b",
                      "ab"},
        NormaliseCase{"C1Removed",
                      "a\xc2\x80"
                      "b\xc2\x9f"
                      "c",
                      "abc"},
        // U+00A0 is not a control code: NFKD makes it a space.
        NormaliseCase{"NoBreakSpaceKept",
                      "a\xc2\xa0"
                      "b",
                      "a b"},
        NormaliseCase{"LoneContinuation", "ab\x80", "", false}, NormaliseCase{"Truncated", "ab\xe2\x82", "", false},
        NormaliseCase{"Overlong", "\xc0\xaf", "", false}, NormaliseCase{"Surrogate", "\xed\xa0\x80", "", false},
        NormaliseCase{"BeyondUnicode", "\xf4\x90\x80\x80", "", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PasswordNormalisation, CountsCodePoints) {
  EXPECT_EQ(CountCodePoints(kVectorPasswordNormal), 13U);
  EXPECT_EQ(CountCodePoints("1234567"), 7U);
  EXPECT_EQ(CountCodePoints(""), 0U);
}

TEST(KeystoreRoundTrip, EachKdfDecryptsThroughItsJson) {
  const auto secret = secretOf(kVectorSecret);
  for (const Kdf kdf : {Kdf::Scrypt, Kdf::Pbkdf2}) {
    SCOPED_TRACE(kdf == Kdf::Scrypt ? "scrypt" : "pbkdf2");
    const auto made = Encrypt(secret, "a password", cheap(kdf), somePubkey(), "m/12381/3600/0/0/7");
    ASSERT_TRUE(made.has_value()) << made.error().Text();
    const auto parsed = Parse(ToJson(*made).dump());
    ASSERT_TRUE(parsed.has_value()) << parsed.error().Text();
    EXPECT_EQ(parsed->path, "m/12381/3600/0/0/7");
    EXPECT_EQ(parsed->kdf.salt.size(), kSaltSize);
    EXPECT_EQ(parsed->uuid[14], '4');
    EXPECT_EQ(ToJson(*parsed), ToJson(*made));
    const auto back = Decrypt(*parsed, "a password");
    ASSERT_TRUE(back.has_value()) << back.error().Text();
    EXPECT_TRUE(*back == secret);
    const auto wrong = Decrypt(*parsed, "a passworD");
    ASSERT_FALSE(wrong.has_value());
    EXPECT_EQ(wrong.error().Text(), "checksum mismatch (wrong password or damaged file)");
  }
}

// An audit finding against another tool: one salt and IV for a whole run.
TEST(KeystoreRoundTrip, EveryKeystoreHasItsOwnSaltIvAndUuid) {
  const auto secret = secretOf(kVectorSecret);
  const auto a = Encrypt(secret, "a password", cheap(Kdf::Pbkdf2), somePubkey(), "");
  const auto b = Encrypt(secret, "a password", cheap(Kdf::Pbkdf2), somePubkey(), "");
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_NE(a->kdf.salt, b->kdf.salt);
  EXPECT_NE(a->iv, b->iv);
  EXPECT_NE(a->uuid, b->uuid);
  EXPECT_NE(a->cipherMessage, b->cipherMessage);
}

// The format as EIP-2335 lays it out, member for member.
TEST(KeystoreRoundTrip, TheJsonHasTheStandardsShape) {
  auto made = Encrypt(secretOf(kVectorSecret), "a password", cheap(Kdf::Scrypt), somePubkey(), "m/1");
  ASSERT_TRUE(made.has_value());
  const Json j = Json::parse(ToJson(*made).dump());
  EXPECT_EQ(j["version"], 4);
  EXPECT_EQ(j["description"], "");
  EXPECT_EQ(j["pubkey"], kVectorPubkey);
  EXPECT_EQ(j["crypto"]["kdf"]["function"], "scrypt");
  EXPECT_EQ(j["crypto"]["kdf"]["message"], "");
  EXPECT_EQ(j["crypto"]["kdf"]["params"].size(), 5U);
  EXPECT_EQ(j["crypto"]["kdf"]["params"]["dklen"], 32);
  EXPECT_EQ(j["crypto"]["checksum"]["function"], "sha256");
  EXPECT_EQ(j["crypto"]["checksum"]["params"], Json::object());
  EXPECT_EQ(j["crypto"]["cipher"]["function"], "aes-128-ctr");
  EXPECT_EQ(j["crypto"]["cipher"]["params"]["iv"].get<std::string>().size(), 32U);

  made->kdf = cheap(Kdf::Pbkdf2);
  made->kdf.salt.assign(32, 1);
  const Json p = Json::parse(ToJson(*made).dump());
  EXPECT_EQ(p["crypto"]["kdf"]["function"], "pbkdf2");
  EXPECT_EQ(p["crypto"]["kdf"]["params"]["prf"], "hmac-sha256");
  EXPECT_EQ(p["crypto"]["kdf"]["params"]["c"], 16);
  EXPECT_FALSE(p["crypto"]["kdf"]["params"].contains("n"));
}

// The key a cheap keystore derives, by OpenSSL directly, to find it in the
// wipe log.
std::array<std::uint8_t, 32> derivedKeyOf(const Keystore& k, std::string_view password) {
  std::array<std::uint8_t, 32> dk{};
  EXPECT_EQ(
      PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), k.kdf.salt.data(),
                        static_cast<int>(k.kdf.salt.size()), static_cast<int>(k.kdf.c), EVP_sha256(), 32, dk.data()),
      1);
  return dk;
}

TEST(KeystoreHygiene, TheDerivedKeyAndTheSecretAreWiped) {
  const auto secret = secretOf(kVectorSecret);
  const std::string secretBytes(reinterpret_cast<const char*>(secret.data()), secret.size());
  auto made = Encrypt(secret, "a password", cheap(Kdf::Pbkdf2), somePubkey(), "");
  ASSERT_TRUE(made.has_value());
  const auto dk = derivedKeyOf(*made, "a password");
  {
    tests::WipeLog log;
    {
      const auto normal = NormalisePassword("a password");
      ASSERT_TRUE(normal.has_value());
      const auto back = Decrypt(*made, normal->view());
      ASSERT_TRUE(back.has_value());
    }
    EXPECT_FALSE(log.Overflowed());
    EXPECT_TRUE(log.Wiped(std::span<const std::uint8_t>(dk))) << "the derived key";
    EXPECT_TRUE(log.Wiped(secretBytes)) << "the decrypted secret";
    EXPECT_TRUE(log.Wiped("a password")) << "the normalised password";
  }
  {
    tests::WipeLog log;
    auto again = Encrypt(secret, "a password", made->kdf, somePubkey(), "");
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(log.Wiped(std::span<const std::uint8_t>(dk))) << "the derived key of an encryption";
  }
}

// scrypt's region holds what the password's derivation wrote all through it:
// the wipe after a derivation covers all of it, where the kernel wrote.
TEST(KeystoreHygiene, ScryptsRegionIsWipedWhereTheKernelWrote) {
  auto made = Encrypt(secretOf(kVectorSecret), "a password", cheap(Kdf::Scrypt), somePubkey(), "");
  ASSERT_TRUE(made.has_value());
  tests::WipeLog log;
  ASSERT_TRUE(Decrypt(*made, "a password").has_value());
  const std::uint64_t used = KdfMemory(made->kdf);
  const auto& events = log.Events();
  const auto region = std::find_if(events.begin(), events.end(), [&](const auto& e) { return e.size == used; });
  ASSERT_NE(region, events.end()) << "no wipe of the " << used << " bytes scrypt used";
  EXPECT_TRUE(region->zeroAfter);
  const auto before = log.Before(*region);
  const auto zeros = static_cast<std::size_t>(std::count(before.begin(), before.end(), std::uint8_t{0}));
  EXPECT_LT(zeros, before.size() / 64) << "the wipe missed where the kernel wrote";
}

std::array<std::uint8_t, 32> opensslScrypt(std::string_view password, std::span<const std::uint8_t> salt,
                                           std::uint64_t n, std::uint32_t r, std::uint32_t p) {
  std::array<std::uint8_t, 32> out{};
  EXPECT_EQ(
      EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(), n, r, p, 0, out.data(), out.size()),
      1);
  return out;
}

struct ScryptCost {
  std::uint64_t n;
  std::uint32_t r;
  std::uint32_t p;
};

// In this order each thread's region grows (past a huge page, too), is
// reused smaller and grows again.
constexpr std::array<ScryptCost, 7> kCostsInTurn = {
    {{16, 8, 1}, {4096, 8, 1}, {16, 8, 1}, {2, 1, 1}, {4096, 1, 16}, {1024, 8, 16}, {64, 32, 1}}};

void expectOpenSslsAnswers(std::string_view password) {
  const std::vector<std::uint8_t> salt(32, 0x5a);
  for (const ScryptCost& cost : kCostsInTurn) {
    std::array<std::uint8_t, 32> got{};
    ASSERT_TRUE(Scrypt(password, salt, cost.n, cost.r, cost.p, got).has_value());
    EXPECT_EQ(got, opensslScrypt(password, salt, cost.n, cost.r, cost.p))
        << password << ": n=" << cost.n << " r=" << cost.r << " p=" << cost.p;
  }
}

TEST(KeystoreScrypt, AReusedRegionGivesOpenSslsAnswerAtEveryCost) {
  expectOpenSslsAnswers("one thread");
  expectOpenSslsAnswers("one thread, again");
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([i] { expectOpenSslsAnswers("thread " + std::to_string(i)); });
  }
  for (auto& thread : threads) thread.join();
}

struct BoundsCase {
  const char* name;
  std::function<void(KdfParams&)> change;
  std::string error;  // empty: accepted
};
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class KdfBounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(KdfBounds, AreCheckedBeforeWork) {
  const auto& c = GetParam();
  KdfParams p = cheap(Kdf::Scrypt);
  p.salt.assign(32, 7);
  c.change(p);
  const auto checked = CheckKdfParams(p);
  if (c.error.empty()) {
    EXPECT_TRUE(checked.has_value()) << checked.error().Text();
  } else {
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().Text(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KdfBounds,
    testing::Values(
        BoundsCase{"Cheap", [](KdfParams&) {}, ""}, BoundsCase{"Standard", [](KdfParams& p) { p.n = 262144; }, ""},
        // 128 * 8 * (2^19 + 3) bytes: just above 512 MiB, below 1 GiB.
        BoundsCase{"HalfGibibyte", [](KdfParams& p) { p.n = 1U << 19U; }, ""},
        BoundsCase{"JustOverOneGibibyte", [](KdfParams& p) { p.n = 1U << 20U; },
                   "crypto.kdf.params.n: needs more than 1 GiB of memory"},
        BoundsCase{"HugeN", [](KdfParams& p) { p.n = std::uint64_t{1} << 63U; },
                   "crypto.kdf.params.n: needs more than 1 GiB of memory"},
        BoundsCase{"HugeNTimesR",
                   [](KdfParams& p) {
                     p.n = std::uint64_t{1} << 40U;
                     p.r = 32;
                   },
                   "crypto.kdf.params.n: needs more than 1 GiB of memory"},
        BoundsCase{"NotAPowerOfTwo", [](KdfParams& p) { p.n = 262143; },
                   "crypto.kdf.params.n: must be a power of two above 1"},
        BoundsCase{"NOne", [](KdfParams& p) { p.n = 1; }, "crypto.kdf.params.n: must be a power of two above 1"},
        BoundsCase{"NZero", [](KdfParams& p) { p.n = 0; }, "crypto.kdf.params.n: must be a power of two above 1"},
        BoundsCase{"RZero", [](KdfParams& p) { p.r = 0; }, "crypto.kdf.params.r: must be 1 to 32"},
        BoundsCase{"RLarge", [](KdfParams& p) { p.r = 33; }, "crypto.kdf.params.r: must be 1 to 32"},
        BoundsCase{"PZero", [](KdfParams& p) { p.p = 0; }, "crypto.kdf.params.p: must be 1 to 16"},
        BoundsCase{"PLarge", [](KdfParams& p) { p.p = 17; }, "crypto.kdf.params.p: must be 1 to 16"},
        BoundsCase{"SaltShort", [](KdfParams& p) { p.salt.resize(15); },
                   "crypto.kdf.params.salt: must be 16 to 1024 bytes"},
        BoundsCase{"Pbkdf2Standard",
                   [](KdfParams& p) {
                     p.function = Kdf::Pbkdf2;
                     p.c = 262144;
                   },
                   ""},
        BoundsCase{"Pbkdf2Largest",
                   [](KdfParams& p) {
                     p.function = Kdf::Pbkdf2;
                     p.c = 1U << 22U;
                   },
                   ""},
        BoundsCase{"Pbkdf2TooMany",
                   [](KdfParams& p) {
                     p.function = Kdf::Pbkdf2;
                     p.c = (1U << 22U) + 1;
                   },
                   "crypto.kdf.params.c: must be 1 to 4194304"},
        BoundsCase{"Pbkdf2Zero",
                   [](KdfParams& p) {
                     p.function = Kdf::Pbkdf2;
                     p.c = 0;
                   },
                   "crypto.kdf.params.c: must be 1 to 4194304"}),
    [](const auto& row) { return std::string(row.param.name); });

// Hostile and damaged files, each a change to EIP-2335's PBKDF2 vector.
struct ParseCase {
  const char* name;
  std::function<void(Json&)> change;
  std::string error;  // empty: parses
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class KeystoreParse : public testing::TestWithParam<ParseCase> {};

TEST_P(KeystoreParse, NamesTheField) {
  const auto& c = GetParam();
  Json j = tests::LoadVectors("eip2335-pbkdf2.json");
  c.change(j);
  const auto parsed = Parse(j.dump());
  if (c.error.empty()) {
    EXPECT_TRUE(parsed.has_value()) << parsed.error().Text();
  } else {
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().Text(), c.error);
  }
}

Json& kdfParams(Json& j) { return j["crypto"]["kdf"]["params"]; }
void toScrypt(Json& j) {
  j["crypto"]["kdf"]["function"] = "scrypt";
  kdfParams(j).erase("c");
  kdfParams(j).erase("prf");
  kdfParams(j)["n"] = 16;
  kdfParams(j)["r"] = 8;
  kdfParams(j)["p"] = 1;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeystoreParse,
    testing::Values(
        ParseCase{"AsPublished", [](Json&) {}, ""}, ParseCase{"NoPubkey", [](Json& j) { j.erase("pubkey"); }, ""},
        ParseCase{"NoDescription", [](Json& j) { j.erase("description"); }, ""},
        ParseCase{"UnknownMemberIgnored", [](Json& j) { j["name"] = "x"; }, ""},
        ParseCase{"UpperCaseHex",
                  [](Json& j) { j["crypto"]["cipher"]["params"]["iv"] = "264DAA3F303D7259501C93D997D84FE6"; }, ""},
        ParseCase{"NotAnObject", [](Json& j) { j = Json::array(); }, "not a JSON object"},
        ParseCase{"VersionMissing", [](Json& j) { j.erase("version"); }, "version: missing"},
        ParseCase{"Version3", [](Json& j) { j["version"] = 3; }, "version: must be 4"},
        ParseCase{"VersionText", [](Json& j) { j["version"] = "4"; }, "version: must be a non-negative integer"},
        ParseCase{"VersionFloat", [](Json& j) { j["version"] = 4.0; }, "version: must be a non-negative integer"},
        ParseCase{"CryptoMissing", [](Json& j) { j.erase("crypto"); }, "crypto: missing"},
        ParseCase{"CryptoArray", [](Json& j) { j["crypto"] = Json::array(); }, "crypto: must be an object"},
        ParseCase{"KdfMissing", [](Json& j) { j["crypto"].erase("kdf"); }, "crypto.kdf: missing"},
        ParseCase{"KdfUnknown", [](Json& j) { j["crypto"]["kdf"]["function"] = "argon2id"; },
                  "crypto.kdf.function: must be \"scrypt\" or \"pbkdf2\""},
        ParseCase{"PrfOther", [](Json& j) { kdfParams(j)["prf"] = "hmac-sha512"; },
                  "crypto.kdf.params.prf: must be \"hmac-sha256\""},
        ParseCase{"CountMissing", [](Json& j) { kdfParams(j).erase("c"); }, "crypto.kdf.params.c: missing"},
        ParseCase{"CountNegative", [](Json& j) { kdfParams(j)["c"] = -1; },
                  "crypto.kdf.params.c: must be a non-negative integer"},
        ParseCase{"CountHuge", [](Json& j) { kdfParams(j)["c"] = std::uint64_t{1} << 40U; },
                  "crypto.kdf.params.c: must be 1 to 4194304"},
        ParseCase{"Dklen64", [](Json& j) { kdfParams(j)["dklen"] = 64; }, "crypto.kdf.params.dklen: must be 32"},
        ParseCase{"SaltOdd", [](Json& j) { kdfParams(j)["salt"] = std::string(63, 'a'); },
                  "crypto.kdf.params.salt: must be 32 to 2048 hex digits, an even number"},
        ParseCase{"SaltNotHex", [](Json& j) { kdfParams(j)["salt"] = std::string(62, 'a') + "zz"; },
                  "crypto.kdf.params.salt: invalid hex character U+007A 'z'"},
        ParseCase{"KdfMessage", [](Json& j) { j["crypto"]["kdf"]["message"] = "00"; },
                  "crypto.kdf.message: must be empty"},
        ParseCase{"ScryptHugeN",
                  [](Json& j) {
                    toScrypt(j);
                    kdfParams(j)["n"] = std::uint64_t{1} << 62U;
                  },
                  "crypto.kdf.params.n: needs more than 1 GiB of memory"},
        ParseCase{"ScryptNNotPowerOfTwo",
                  [](Json& j) {
                    toScrypt(j);
                    kdfParams(j)["n"] = 1000;
                  },
                  "crypto.kdf.params.n: must be a power of two above 1"},
        ParseCase{"ScryptRHuge",
                  [](Json& j) {
                    toScrypt(j);
                    kdfParams(j)["r"] = std::uint64_t{1} << 33U;
                  },
                  "crypto.kdf.params.r: too large"},
        ParseCase{"ScryptPMissing",
                  [](Json& j) {
                    toScrypt(j);
                    kdfParams(j).erase("p");
                  },
                  "crypto.kdf.params.p: missing"},
        ParseCase{"ChecksumFunction", [](Json& j) { j["crypto"]["checksum"]["function"] = "sha512"; },
                  "crypto.checksum.function: must be \"sha256\""},
        ParseCase{"ChecksumShort", [](Json& j) { j["crypto"]["checksum"]["message"] = "8a9f"; },
                  "crypto.checksum.message: must be 64 hex digits"},
        ParseCase{"ChecksumParamsMissing", [](Json& j) { j["crypto"]["checksum"].erase("params"); },
                  "crypto.checksum.params: missing"},
        ParseCase{"CipherFunction", [](Json& j) { j["crypto"]["cipher"]["function"] = "aes-256-gcm"; },
                  "crypto.cipher.function: must be \"aes-128-ctr\""},
        ParseCase{"IvLong", [](Json& j) { j["crypto"]["cipher"]["params"]["iv"] = std::string(34, '0'); },
                  "crypto.cipher.params.iv: must be 32 hex digits"},
        ParseCase{"CipherMessageLong", [](Json& j) { j["crypto"]["cipher"]["message"] = std::string(66, '0'); },
                  "crypto.cipher.message: must be 64 hex digits"},
        ParseCase{"CipherMessageNumber", [](Json& j) { j["crypto"]["cipher"]["message"] = 5; },
                  "crypto.cipher.message: must be a string"},
        ParseCase{"PubkeyShort", [](Json& j) { j["pubkey"] = "9612"; }, "pubkey: must be 96 hex digits"},
        ParseCase{"PubkeyNull", [](Json& j) { j["pubkey"] = nullptr; }, "pubkey: must be a string"},
        ParseCase{"PathMissing", [](Json& j) { j.erase("path"); }, "path: missing"},
        ParseCase{"PathDamaged", [](Json& j) { j["path"] = "m/12381/60/0/x"; },
                  "path: must be empty or m/ and numbers below 2^32, separated by /"},
        ParseCase{"PathTooLarge", [](Json& j) { j["path"] = "m/4294967296"; },
                  "path: must be empty or m/ and numbers below 2^32, separated by /"},
        ParseCase{"PathEmptyAllowed", [](Json& j) { j["path"] = ""; }, ""},
        ParseCase{"UuidMissing", [](Json& j) { j.erase("uuid"); }, "uuid: missing"},
        ParseCase{"UuidDamaged", [](Json& j) { j["uuid"] = "64625def-3331-4eea-ab6f-782f3ed16a8"; },
                  "uuid: must be a UUID (8-4-4-4-12 hex digits)"},
        ParseCase{"DescriptionNumber", [](Json& j) { j["description"] = 1; }, "description: must be a string"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(KeystoreParse, RefusesWhatIsNotJsonOrTooDeepOrTooLarge) {
  EXPECT_EQ(Parse("{\"version\": 4,").error().Text(), "not JSON (at byte 15)");
  EXPECT_EQ(Parse("").error().Text(), "not JSON (at byte 1)");
  // What the parser last read is never quoted: a password file given by
  // mistake stays out of the message.
  EXPECT_EQ(Parse("hunter2 is my password\n").error().Text(), "not JSON (at byte 1)");

  const std::string deep = std::string(100000 / 2, '[') + std::string(100000 / 2, ']');
  EXPECT_EQ(Parse(std::string(20, '[') + std::string(20, ']')).error().Text(), "nested too deeply");
  EXPECT_EQ(Parse(deep).error().Text(), "more than 65536 bytes");
  // Brackets inside strings do not count.
  Json j = tests::LoadVectors("eip2335-pbkdf2.json");
  j["description"] = std::string(40, '[') + "\\\"";
  EXPECT_TRUE(Parse(j.dump()).has_value());
}

// A change to any input of the checksum is found; a change to the IV is not
// (it is not covered), and gives another secret, which the caller's public
// key comparison finds.
TEST(KeystoreTamper, ChangedCipherSaltOrChecksumFailsTheChecksum) {
  const auto secret = secretOf(kVectorSecret);
  const auto made = Encrypt(secret, "a password", cheap(Kdf::Pbkdf2), somePubkey(), "");
  ASSERT_TRUE(made.has_value());
  const std::vector<std::pair<const char*, std::function<void(Keystore&)>>> changes = {
      {"cipher", [](Keystore& k) { k.cipherMessage[31] ^= 1; }},
      {"checksum", [](Keystore& k) { k.checksum[0] ^= 0x80; }},
      {"salt", [](Keystore& k) { k.kdf.salt[5] ^= 1; }},
      {"count", [](Keystore& k) { k.kdf.c += 1; }},
  };
  for (const auto& [name, change] : changes) {
    Keystore k = *made;
    change(k);
    const auto back = Decrypt(k, "a password");
    ASSERT_FALSE(back.has_value()) << name;
    EXPECT_EQ(back.error().Text(), "checksum mismatch (wrong password or damaged file)") << name;
  }
  Keystore k = *made;
  k.iv[15] ^= 1;
  const auto back = Decrypt(k, "a password");
  ASSERT_TRUE(back.has_value());
  EXPECT_FALSE(*back == secret);
}

TEST(KeystoreTamper, DecryptChecksBoundsItself) {
  Keystore k;
  k.kdf = cheap(Kdf::Scrypt);
  k.kdf.salt.assign(32, 0);
  k.kdf.n = std::uint64_t{1} << 30U;
  const auto back = Decrypt(k, "a password");
  ASSERT_FALSE(back.has_value());
  EXPECT_EQ(back.error().Text(), "crypto.kdf.params.n: needs more than 1 GiB of memory");
}

}  // namespace
}  // namespace orsolan::lib::keystore
