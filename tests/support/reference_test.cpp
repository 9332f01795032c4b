// The reference must itself give the published answers before anything is
// held against it: every derivation vector, every intermediate value of the
// one vector that lists them, every official mnemonic, and HKDF with info
// (which the derivation never uses, but the hashing fuzz target does), and
// the public key of every secret whose public key is published.
#include "tests/support/reference.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/hex.hpp"
#include "tests/support/public_key_vectors.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan::tests::reference {
namespace {

Bytes FromText(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Reference, MasterAndChildOfEveryVector) {
  const auto cases = LoadVectors("eip2333-draft.json").at("master_child");
  ASSERT_EQ(cases.size(), 4U);
  for (const auto& c : cases) {
    const std::string seed = c.at("seed");
    const auto master = DeriveMasterSk(BytesFromVectorHex(seed));
    ASSERT_TRUE(master) << seed;
    EXPECT_EQ(HexOf(*master), c.at("master_SK_hex").get<std::string>()) << seed;
    EXPECT_EQ(HexOf(DeriveChildSk(*master, c.at("child_index").get<std::uint32_t>())),
              c.at("child_SK_hex").get<std::string>())
        << seed;
  }
}

TEST(Reference, IntermediateValuesOfOneChild) {
  const auto v = LoadVectors("eip2333-draft.json").at("intermediate");
  const Bytes master = BytesFromVectorHex(v.at("master_SK_hex").get<std::string>());
  const auto index = v.at("child_index").get<std::uint32_t>();
  const Bytes salt = {static_cast<std::uint8_t>(index >> 24U), static_cast<std::uint8_t>(index >> 16U),
                      static_cast<std::uint8_t>(index >> 8U), static_cast<std::uint8_t>(index)};
  Bytes complement = master;
  for (std::uint8_t& b : complement) b = static_cast<std::uint8_t>(~b);

  const struct {
    const char* name;
    const Bytes& ikm;
  } halves[] = {{"lamport_0", master}, {"lamport_1", complement}};
  for (const auto& half : halves) {
    const auto chunks = IkmToLamportSk(half.ikm, salt);
    const auto& want = v.at(half.name);
    ASSERT_EQ(chunks.size(), want.size()) << half.name;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i], BytesFromVectorHex(want[i].get<std::string>())) << half.name << " chunk " << i;
    }
  }
  EXPECT_EQ(ParentSkToLamportPk(master, index), BytesFromVectorHex(v.at("compressed_lamport_PK").get<std::string>()));
  EXPECT_EQ(HexOf(DeriveChildSk(master, index)), v.at("child_SK_hex").get<std::string>());
}

TEST(Reference, EveryAccountVector) {
  const auto cases = LoadVectors("eip2333-draft.json").at("account_path");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const auto key =
        AccountKey(BytesFromVectorHex(c.at("seed").get<std::string>()), c.at("index").get<std::uint32_t>());
    ASSERT_TRUE(key) << c.at("path");
    EXPECT_EQ(HexOf(*key), c.at("key_hex").get<std::string>()) << c.at("path");
  }
}

TEST(Reference, SeedsShorterThan128BitsHaveNoKey) {
  EXPECT_FALSE(DeriveMasterSk(Bytes(15, 1)));
  EXPECT_FALSE(AccountKey(Bytes{}, 0));
  EXPECT_TRUE(DeriveMasterSk(Bytes(16, 1)));
}

TEST(Reference, ReductionOfValuesAroundTheOrder) {
  const std::string r = "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff0000000";
  const auto wide = [](const std::string& low) { return BytesFromVectorHex(std::string(32, '0') + low); };
  EXPECT_EQ(HexOf(ModR(wide(r + "0"))), r + "0");
  EXPECT_EQ(HexOf(ModR(wide(r + "1"))), std::string(64, '0'));
  EXPECT_EQ(HexOf(ModR(wide(r + "2"))), std::string(63, '0') + "1");
  // 2^384 - 1 mod r, worked out with Python's integers.
  EXPECT_EQ(HexOf(ModR(Bytes(48, 0xff))), "2dbeaf1fd4843acb7abbe5687369510a9277efb8ac0a600dcf2ab21bf81f712c");
}

TEST(Reference, PublicKeyOfEveryKnownSecret) {
  const auto cases = PublicKeyVectors();
  // The three single keys and the 44 keys of the four wallets.
  ASSERT_EQ(cases.size(), 47U);
  for (const auto& c : cases) EXPECT_EQ(HexOf(G1Multiply(BytesFromVectorHex(c.sk))), c.pk) << c.name;
}

// The scalar is not reduced: a multiple of r is the point at infinity, which
// the next addition must pass through unchanged.
TEST(Reference, MultiplesOfTheGeneratorAroundTheOrder) {
  const std::string r = "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001";
  const std::string infinity = "c0" + std::string(94, '0');
  const std::string x =
      "f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00adb22c6bb";
  const struct {
    const char* name;
    std::string scalar;
    std::string point;
  } cases[] = {
      {"0", "00", infinity},
      {"no bytes", "", infinity},
      // (r - 1) G + G meets P + (-P).
      {"r", r, infinity},
      {"r with leading zero bytes", "0000" + r, infinity},
      {"r + 1", "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000002", "97" + x},
      {"2r - 1", "e7db4ea6533afa906673b0101343b00aa77b4805fffcb7fdfffffffe00000001", "b7" + x},
  };
  for (const auto& c : cases) EXPECT_EQ(HexOf(G1Multiply(BytesFromVectorHex(c.scalar))), c.point) << c.name;
}

TEST(Reference, OfficialMnemonicsBothWays) {
  const auto cases = LoadVectors("bip39-official.json").at("cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const Bytes entropy = BytesFromVectorHex(c.at("entropy").get<std::string>());
    const std::string mnemonic = c.at("mnemonic");
    EXPECT_EQ(Mnemonic(entropy), mnemonic);
    EXPECT_EQ(EntropyOfMnemonic(mnemonic), entropy) << mnemonic;
  }
}

TEST(Reference, MnemonicsOnlyOfTheAllowedLengths) {
  for (const std::size_t bytes : {0U, 12U, 15U, 17U, 36U}) EXPECT_FALSE(Mnemonic(Bytes(bytes, 7))) << bytes;
  for (const std::size_t bytes : {16U, 20U, 24U, 28U, 32U}) {
    const auto words = Mnemonic(Bytes(bytes, 7));
    ASSERT_TRUE(words) << bytes;
    EXPECT_EQ(std::count(words->begin(), words->end(), ' ') + 1, static_cast<std::ptrdiff_t>(bytes * 3 / 4)) << bytes;
  }
}

TEST(Reference, WordsThatSpellNoEntropy) {
  const std::string twelve = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon";
  const struct {
    const char* name;
    std::string words;
  } cases[] = {
      {"a wrong checksum", twelve + " abandon"},
      {"a word off the list", twelve + " aboutt"},
      {"eleven words", twelve},
      {"a double space", twelve + "  about"},
      {"a trailing space", twelve + " about "},
      {"nothing", ""},
  };
  for (const auto& c : cases) EXPECT_FALSE(EntropyOfMnemonic(c.words)) << c.name;
  EXPECT_TRUE(EntropyOfMnemonic(twelve + " about"));
}

TEST(Reference, HkdfOfRfc5869Case1) {
  const Bytes ikm(22, 0x0b);
  const Bytes salt = BytesFromVectorHex("000102030405060708090a0b0c");
  const Bytes info = BytesFromVectorHex("f0f1f2f3f4f5f6f7f8f9");
  const Bytes prk = HkdfExtract(salt, ikm);
  EXPECT_EQ(HexOf(prk), "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5");
  EXPECT_EQ(HexOf(*HkdfExpand(prk, info, 42)),
            "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
  EXPECT_EQ(HkdfExpand(prk, info, 0), Bytes{});
  EXPECT_FALSE(HkdfExpand(prk, info, 8161));
  EXPECT_EQ(HkdfExpand(prk, info, 8160)->size(), 8160U);
}

TEST(Reference, HmacOfRfc4231Case2) {
  EXPECT_EQ(HexOf(HmacSha256(FromText("Jefe"), FromText("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Reference, EmptyInputsAreAllowed) {
  EXPECT_EQ(HexOf(Sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // HMAC under the empty key and HKDF-Extract under the empty salt, which
  // stands for 32 zero bytes.
  EXPECT_EQ(HexOf(HmacSha256({}, {})), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
  EXPECT_EQ(HkdfExtract({}, FromText("x")), HkdfExtract(Bytes(32, 0), FromText("x")));
}

// ---- 17 September 2020 form ----------------------------------------------------

TEST(ReferenceSep2020, MasterAndChildOfEveryVector) {
  const auto cases = LoadVectors("eip2333-current.json").at("master_child");
  ASSERT_EQ(cases.size(), 4U);
  for (const auto& c : cases) {
    const std::string seed = c.at("seed");
    SCOPED_TRACE(seed);
    const auto master = DeriveMasterSkSep2020(BytesFromVectorHex(seed));
    ASSERT_TRUE(master);
    EXPECT_EQ(HexOf(*master), c.at("master_SK_hex").get<std::string>());
    EXPECT_EQ(HexOf(DeriveChildSkSep2020(*master, c.at("child_index").get<std::uint32_t>())),
              c.at("child_SK_hex").get<std::string>());
  }
  EXPECT_FALSE(DeriveMasterSkSep2020(Bytes(31, 1)));
}

TEST(ReferenceSep2020, MnemonicToStandardSigningKeys) {
  const auto vectors = LoadVectors("eip2334-paths.json");
  const auto seeds = LoadVectors("bip39-seed.json");
  // The official seeds (passphrase TREZOR) and the ASCII ones of the
  // computed cases (NFKD changes nothing there).
  for (const auto& c : seeds.at("official")) {
    ASSERT_EQ(HexOf(Bip39Seed(c.at("mnemonic").get<std::string>(), "TREZOR")), c.at("seed").get<std::string>());
  }
  for (const auto& w : vectors.at("wallets")) {
    SCOPED_TRACE(w.at("name").get<std::string>());
    const std::string passphrase = w.at("passphrase");
    if (std::all_of(passphrase.begin(), passphrase.end(), [](char ch) { return (ch & 0x80) == 0; })) {
      EXPECT_EQ(HexOf(Bip39Seed(w.at("mnemonic").get<std::string>(), passphrase)), w.at("seed").get<std::string>());
    }
    const Bytes seed = BytesFromVectorHex(w.at("seed").get<std::string>());
    for (const auto& k : w.at("keys")) {
      const auto key = SigningKeySep2020(seed, k.at("index").get<std::uint32_t>());
      ASSERT_TRUE(key);
      EXPECT_EQ(HexOf(*key), k.at("signing_sk").get<std::string>());
    }
  }
}

}  // namespace
}  // namespace orsolan::tests::reference
