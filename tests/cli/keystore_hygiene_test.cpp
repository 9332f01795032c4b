// keystore create and verify in-process, with lib/keystore's cheap
// derivations: the password, the key derived from it and the account's
// secret key are each wiped, and no piece of the password or the secret key
// is left on the heap. One keystore at a time, so that everything runs on
// the test's thread, which the heap watch and the wipe log need.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cmd/root.hpp"
#include "cli/startup.hpp"
#include "lib/hex/hex.hpp"
#include "orsolan.hpp"
#include "tests/support/captured_file.hpp"
#include "tests/support/captured_output.hpp"
#include "tests/support/heap_watch.hpp"
#include "tests/support/wipe_log.hpp"

namespace orsolan::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const std::string kSeed = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";
const std::string kPassword = "a password that is watched";

Bytes unhex(const std::string& text) {
  const auto d = lib::hex::Decode(text);
  return d ? Bytes(d->span().begin(), d->span().end()) : Bytes();
}

Bytes keyBytes(std::int64_t index) {
  const Bytes seed = unhex(kSeed);
  const auto key = CreateAccount(std::span<const std::uint8_t>(seed), index);
  return key ? Bytes(key->span().begin(), key->span().end()) : Bytes();
}

// The key a keystore's KDF derives from the password, by OpenSSL directly.
Bytes derivedKey(const nlohmann::json& keystore) {
  const auto& kdf = keystore["crypto"]["kdf"];
  const Bytes salt = unhex(kdf["params"]["salt"]);
  Bytes dk(32);
  if (kdf["function"] == "scrypt") {
    EXPECT_EQ(EVP_PBE_scrypt(kPassword.data(), kPassword.size(), salt.data(), salt.size(), kdf["params"]["n"],
                             kdf["params"]["r"], kdf["params"]["p"], 0, dk.data(), dk.size()),
              1);
  } else {
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(kPassword.data(), static_cast<int>(kPassword.size()), salt.data(),
                                static_cast<int>(salt.size()), kdf["params"]["c"], EVP_sha256(), 32, dk.data()),
              1);
  }
  return dk;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class KeystoreHygiene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startUp(); }
  void SetUp() override {
    char templ[] = "/tmp/orsolan-keystore-hygiene-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    password_ = (dir_ / "password").string();
    std::ofstream(password_) << kPassword << "\n";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
  std::string password_;
};

TEST_F(KeystoreHygiene, ThePasswordTheDerivedKeyAndTheSecretKeyAreWiped) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    bool toFile;
  };
  const std::string out = (dir_ / "out").string();
  const std::string file = out + "/keystore-m_12381_3600_0_0_3.json";
  const std::vector<Row> rows = {
      {"create with PBKDF2",
       {"portfolio", "keystore", "create", "--seed", kSeed, "--index", "3", "--kdf", "pbkdf2", "--password-file",
        password_},
       false},
      {"create with scrypt",
       {"portfolio", "keystore", "create", "--seed", kSeed, "--index", "3", "--password-file", password_},
       false},
      {"create into a folder",
       {"portfolio", "keystore", "create", "--seed", kSeed, "--index", "3", "--out-dir", out, "--password-file",
        password_},
       true},
      {"verify", {"portfolio", "keystore", "verify", "--password-file", password_, file}, true},
  };
  std::vector<Bytes> patterns;
  for (const Bytes& secret : {tests::BytesOf(kPassword), keyBytes(3)}) {
    for (auto& half : tests::Halves(secret)) patterns.push_back(std::move(half));
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    tests::CapturedOutput captured;
    tests::CapturedFile err;
    const tests::WipeLog log;
    tests::ArmHeapWatch(patterns);
    const int status = cmd::ExecuteWith(row.args, {.out = captured.File(), .err = err.File()});
    const tests::HeapReport heap = tests::DisarmHeapWatch();
    ASSERT_EQ(status, 0) << captured.Text() << err.Text();
    EXPECT_TRUE(heap.findings.empty()) << heap.Describe();
    const nlohmann::json keystore = nlohmann::json::parse(row.toFile ? readFile(file) : captured.Text());
    EXPECT_FALSE(log.Overflowed());
    EXPECT_TRUE(log.Wiped(kPassword)) << "the password";
    EXPECT_TRUE(log.Wiped(std::span<const std::uint8_t>(derivedKey(keystore)))) << "the derived key";
    EXPECT_TRUE(log.Wiped(std::span<const std::uint8_t>(keyBytes(3)))) << "the secret key";
    EXPECT_TRUE(log.AllZeroAfter());
  }
}

}  // namespace
}  // namespace orsolan::cli
