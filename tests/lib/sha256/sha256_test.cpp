#include "lib/sha256/hkdf.hpp"
#include "lib/sha256/hmac.hpp"
#include "lib/sha256/sha256.hpp"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/hex.hpp"
#include "tests/support/hkdf.hpp"

namespace orsolan::lib::sha256 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using tests::BytesFromHex;
using tests::HexOf;

Bytes FromText(std::string_view text) { return {text.begin(), text.end()}; }

// Bytes that differ from position to position, so a misplaced byte shows.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 131 + (i >> 8U));
  return out;
}

using Digest = std::array<std::uint8_t, kDigestSize>;

Digest Hash(std::span<const std::uint8_t> data) {
  Digest out{};
  Sha256::Hash(data, out);
  return out;
}

// ---- References: OpenSSL's EVP interface -------------------------------------

Digest EvpSha256(std::span<const std::uint8_t> data) {
  Digest out{};
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(size, kDigestSize);
  return out;
}

Digest EvpHmac(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Digest out{};
  unsigned int size = 0;
  static constexpr std::uint8_t kNothing = 0;
  EXPECT_NE(HMAC(EVP_sha256(), key.empty() ? &kNothing : key.data(), static_cast<int>(key.size()),
                 data.empty() ? &kNothing : data.data(), data.size(), out.data(), &size),
            nullptr);
  EXPECT_EQ(size, kDigestSize);
  return out;
}

// HKDF through EVP_KDF in one of its modes; key is the IKM, or the PRK when
// only expanding.
Bytes EvpHkdf(int mode, std::span<const std::uint8_t> key, std::span<const std::uint8_t> salt,
              std::span<const std::uint8_t> info, std::size_t length) {
  struct KdfFree {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
  };
  struct KdfCtxFree {
    void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
  };
  const std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
  const std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
  if (!ctx) {
    ADD_FAILURE() << "no EVP HKDF";
    return {};
  }
  static char digest[] = "SHA256";
  Bytes keyCopy(key.begin(), key.end());
  Bytes saltCopy(salt.begin(), salt.end());
  Bytes infoCopy(info.begin(), info.end());
  std::vector<OSSL_PARAM> params = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, keyCopy.data(), keyCopy.size()),
  };
  if (!saltCopy.empty()) {
    params.push_back(OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), saltCopy.size()));
  }
  if (!infoCopy.empty()) {
    params.push_back(OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoCopy.data(), infoCopy.size()));
  }
  params.push_back(OSSL_PARAM_construct_end());
  Bytes out(length);
  EXPECT_EQ(EVP_KDF_derive(ctx.get(), out.data(), out.size(), params.data()), 1);
  return out;
}

// ---- SHA-256 -------------------------------------------------------------------

TEST(Sha256, KnownDigests) {
  struct Case {
    const char* name;
    Bytes message;
    const char* digest;
  };
  const Case cases[] = {
      {"empty", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", FromText("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits", FromText("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       FromText("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
                "rstnopqrstu"),
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"a million a", Bytes(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HexOf(Hash(c.message)), c.digest);
  }
}

TEST(Sha256, EveryLengthAroundTheBlockBoundariesMatchesEvp) {
  // Lengths on each side of the padding limit (55/56) and of whole blocks,
  // up to the multi-block runs handed to the library in one call.
  for (std::size_t size = 0; size <= 300; ++size) {
    SCOPED_TRACE("length " + std::to_string(size));
    const Bytes message = Pattern(size, 7);
    ASSERT_EQ(HexOf(Hash(message)), HexOf(EvpSha256(message)));
  }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  const Bytes message = Pattern(1000, 3);
  const Digest whole = EvpSha256(message);
  for (const std::size_t piece : {1U, 3U, 31U, 32U, 55U, 63U, 64U, 65U, 127U, 129U, 500U}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    Sha256 hash;
    for (std::size_t at = 0; at < message.size(); at += piece) {
      hash.Update(std::span<const std::uint8_t>(message).subspan(at, std::min(piece, message.size() - at)));
    }
    Digest out{};
    hash.Final(out);
    EXPECT_EQ(HexOf(out), HexOf(whole));
  }
}

TEST(Sha256, FinalStartsANewMessage) {
  const Bytes first = Pattern(100, 1);
  const Bytes second = Pattern(33, 2);
  Sha256 hash;
  Digest out{};
  hash.Update(first);
  hash.Final(out);
  EXPECT_EQ(HexOf(out), HexOf(EvpSha256(first)));
  hash.Update(second);
  hash.Final(out);
  EXPECT_EQ(HexOf(out), HexOf(EvpSha256(second)));
  hash.Final(out);
  EXPECT_EQ(HexOf(out), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// ---- HMAC-SHA256 -----------------------------------------------------------------

TEST(HmacSha256, KnownAnswer) {
  // RFC 4231, test case 2.
  HmacSha256 mac(FromText("Jefe"));
  mac.Update(FromText("what do ya want for nothing?"));
  Digest out{};
  mac.Final(out);
  EXPECT_EQ(HexOf(out), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(HmacSha256, KeyAndMessageLengthsMatchEvp) {
  // Keys below, at and above the block size (the last ones are hashed first).
  for (const std::size_t keySize : {0U, 1U, 4U, 20U, 32U, 63U, 64U, 65U, 131U}) {
    const Bytes key = Pattern(keySize, 11);
    HmacSha256 mac(key);
    for (const std::size_t size : {0U, 1U, 32U, 33U, 55U, 56U, 64U, 200U}) {
      SCOPED_TRACE("key " + std::to_string(keySize) + " bytes, message " + std::to_string(size) + " bytes");
      const Bytes message = Pattern(size, 5);
      // The same object for every message: Final must restore the inner state.
      mac.Update(message);
      Digest out{};
      mac.Final(out);
      EXPECT_EQ(HexOf(out), HexOf(EvpHmac(key, message)));
    }
  }
}

TEST(HmacSha256, PiecesAndClonesGiveTheSameMac) {
  const Bytes key = Pattern(32, 9);
  const Bytes message = Pattern(97, 4);
  const Digest want = EvpHmac(key, message);

  HmacSha256 mac(key);
  mac.Update(std::span<const std::uint8_t>(message).first(32));
  // A clone starts a fresh message; the original's half-fed message goes on.
  HmacSha256 clone = mac.Clone();
  mac.Update(std::span<const std::uint8_t>(message).subspan(32));
  Digest out{};
  mac.Final(out);
  EXPECT_EQ(HexOf(out), HexOf(want));

  clone.Update(message);
  clone.Final(out);
  EXPECT_EQ(HexOf(out), HexOf(want));
}

// ---- HKDF-SHA256 -----------------------------------------------------------------

TEST(Hkdf, Rfc5869Case1) {
  const Bytes ikm(22, 0x0b);
  const Bytes salt = BytesFromHex("000102030405060708090a0b0c");
  const Bytes info = BytesFromHex("f0f1f2f3f4f5f6f7f8f9");
  Digest prk{};
  HkdfExtract(salt, ikm, prk);
  EXPECT_EQ(HexOf(prk), "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5");
  Bytes okm(42);
  ASSERT_TRUE(tests::HkdfExpandAnyLength(prk, info, okm));
  EXPECT_EQ(HexOf(okm), "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
}

TEST(Hkdf, ExtractMatchesEvp) {
  for (const std::size_t saltSize : {0U, 4U, 20U, 32U, 80U}) {
    for (const std::size_t ikmSize : {0U, 16U, 32U, 64U, 100U}) {
      SCOPED_TRACE("salt " + std::to_string(saltSize) + " bytes, IKM " + std::to_string(ikmSize) + " bytes");
      const Bytes salt = Pattern(saltSize, 21);
      const Bytes ikm = Pattern(ikmSize, 22);
      Digest prk{};
      HkdfExtract(salt, ikm, prk);
      // EVP's HKDF refuses an empty IKM; HMAC under the salt (32 zeros when
      // absent) is then the reference.
      const std::string want = ikm.empty()
                                   ? HexOf(EvpHmac(salt.empty() ? Bytes(kDigestSize, 0) : salt, ikm))
                                   : HexOf(EvpHkdf(EVP_KDF_HKDF_MODE_EXTRACT_ONLY, ikm, salt, {}, kDigestSize));
      EXPECT_EQ(HexOf(prk), want);
    }
  }
}

TEST(Hkdf, ExpandMatchesEvpForEveryLengthOfInterest) {
  const Bytes prk = Pattern(32, 31);
  // Info sizes on each side of where the counter moves to the block's last
  // lane (16) and of the longest info that leaves T | info | i one block (22).
  for (const std::size_t infoSize : {0U, 1U, 15U, 16U, 22U, 23U, 80U}) {
    const Bytes info = Pattern(infoSize, 32);
    for (const std::size_t length : {1U, 31U, 32U, 33U, 48U, 64U, 100U, 8159U, 8160U}) {
      SCOPED_TRACE("info " + std::to_string(infoSize) + " bytes, length " + std::to_string(length));
      Bytes okm(length);
      ASSERT_TRUE(tests::HkdfExpandAnyLength(prk, info, okm));
      EXPECT_EQ(HexOf(okm), HexOf(EvpHkdf(EVP_KDF_HKDF_MODE_EXPAND_ONLY, prk, {}, info, length)));
    }
  }
}

TEST(Hkdf, ExtractThenExpandMatchesEvp) {
  // The two steps together, with a PRK-sized and a longer-than-a-block salt.
  for (const std::size_t saltSize : {0U, 4U, 20U, 70U}) {
    SCOPED_TRACE("salt " + std::to_string(saltSize) + " bytes");
    const Bytes salt = Pattern(saltSize, 41);
    const Bytes ikm = Pattern(32, 42);
    Digest prk{};
    HkdfExtract(salt, ikm, prk);
    Bytes okm(48);
    ASSERT_TRUE(tests::HkdfExpandAnyLength(prk, {}, okm));
    EXPECT_EQ(HexOf(okm), HexOf(EvpHkdf(EVP_KDF_HKDF_MODE_EXTRACT_AND_EXPAND, ikm, salt, {}, 48)));
  }
}

TEST(Hkdf, EmptyOutputIsAllowed) {
  EXPECT_TRUE(tests::HkdfExpandAnyLength(Pattern(32, 1), {}, std::span<std::uint8_t>()));
}

// The fuzz target's oracle relies on the helper refusing what HKDF cannot give.
TEST(Hkdf, LongerThan255BlocksIsRefusedAndWritesNothing) {
  Bytes okm(kMaxHkdfSize + 1, 0xAA);
  EXPECT_FALSE(tests::HkdfExpandAnyLength(Pattern(32, 1), {}, okm));
  EXPECT_EQ(okm, Bytes(kMaxHkdfSize + 1, 0xAA));
}

}  // namespace
}  // namespace orsolan::lib::sha256
