// The published known answers of HMAC-SHA256 (RFC 4231) and HKDF-SHA256
// (RFC 5869), from tests/data. Built once per SHA-256 kernel.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lib/sha256/hkdf.hpp"
#include "lib/sha256/hmac.hpp"
#include "tests/support/hex.hpp"
#include "tests/support/hkdf.hpp"

namespace orsolan::lib::sha256 {
namespace {

using Bytes = std::vector<std::uint8_t>;

nlohmann::json Load(const char* file) {
  std::ifstream in(std::string(ORSOLAN_TEST_DATA_DIR) + "/" + file);
  return nlohmann::json::parse(in);
}

Bytes Field(const nlohmann::json& c, const char* name) { return tests::BytesFromHex(c[name].get<std::string>()); }

TEST(Rfc4231, HmacSha256) {
  const auto cases = Load("rfc4231-hmac-sha256.json")["cases"];
  ASSERT_EQ(cases.size(), 7U);
  for (const auto& c : cases) {
    SCOPED_TRACE("test case " + c["case"].get<std::string>());
    const std::string want = c["hmac_sha256"];
    HmacSha256 mac(Field(c, "key"));
    // Twice under one object: Final starts the next message under the key.
    for (int round = 0; round < 2; ++round) {
      mac.Update(Field(c, "data"));
      std::array<std::uint8_t, kDigestSize> out{};
      mac.Final(out);
      // Case 5 publishes the MAC truncated to its first 128 bits.
      EXPECT_EQ(tests::HexOf(out).substr(0, want.size()), want);
    }
  }
}

TEST(Rfc5869, HkdfSha256) {
  const auto cases = Load("rfc5869-hkdf-sha256.json")["cases"];
  ASSERT_EQ(cases.size(), 3U);
  for (const auto& c : cases) {
    SCOPED_TRACE("test case " + c["case"].get<std::string>());
    std::array<std::uint8_t, kDigestSize> prk{};
    HkdfExtract(Field(c, "salt"), Field(c, "ikm"), prk);
    EXPECT_EQ(tests::HexOf(prk), c["prk"].get<std::string>());
    Bytes okm(c["length"].get<std::size_t>());
    ASSERT_TRUE(tests::HkdfExpandAnyLength(prk, Field(c, "info"), okm));
    EXPECT_EQ(tests::HexOf(okm), c["okm"].get<std::string>());
  }
}

}  // namespace
}  // namespace orsolan::lib::sha256
