// `portfolio keystore create` and `verify` through a build of the program
// whose keystores cost little (scrypt n 16, PBKDF2 c 16; the command line
// has no way to lower them), and EIP-2335's own vectors at their full cost
// through the real program. Keystores are checked by a second decryption on
// OpenSSL alone, against the key `account create` gives.
#include <openssl/evp.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/e2e.hpp"
#include "tests/support/args.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan::tests::e2e {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kLowCostProgram = ORSOLAN_LOW_KDF_CLI_PATH;
const std::string kSeed = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";
const std::string kPassword = "correct horse battery";

const std::string kCreateUsage =
    "Usage:\n"
    "  orsolan-cli portfolio keystore create [flags]\n"
    "\n"
    "Flags:\n"
    "      --count int                number of accounts, from the index on (default 1)\n"
    "  -h, --help                     help for create\n"
    "      --index int                index of the first account (required)\n"
    "      --kdf string               key derivation: scrypt or pbkdf2 (default \"scrypt\")\n"
    "      --out-dir string           folder for one keystore file per account (made with mode 0700 if "
    "missing)\n"
    "      --passphrase-file string   file whose first line is the BIP-39 passphrase of --words\n"
    "      --password-file string     file whose first line is the password (- for standard input)\n"
    "      --seed string              orsolan seed (required)\n"
    "      --words -                  read another tool's BIP-39 mnemonic from standard input "
    "(keys m/12381/3600/index/0/0); words of seed generate are an orsolan seed: seed recover, then --seed\n";

const std::string kVerifyUsage =
    "Usage:\n"
    "  orsolan-cli portfolio keystore verify FILE... [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help                   help for verify\n"
    "      --password-file string   file whose first line is the password (- for standard input)\n";

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<std::string> keystoreArgs(const std::string& verb, const std::vector<std::string>& flags) {
  std::vector<std::string> args = {"portfolio", "keystore", verb};
  args.insert(args.end(), flags.begin(), flags.end());
  return args;
}

std::vector<std::uint8_t> unhex(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string tohex(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (const std::uint8_t b : bytes) {
    out.push_back("0123456789abcdef"[b >> 4U]);
    out.push_back("0123456789abcdef"[b & 0xfU]);
  }
  return out;
}

// The derived key of a keystore's KDF, by OpenSSL directly.
std::vector<std::uint8_t> deriveKey(const Json& kdf, const std::string& password) {
  const Json& p = kdf["params"];
  const auto salt = unhex(p["salt"]);
  std::vector<std::uint8_t> dk(32);
  if (kdf["function"] == "scrypt") {
    EXPECT_EQ(EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(), p["n"], p["r"], p["p"],
                             std::uint64_t{1} << 30U, dk.data(), dk.size()),
              1);
  } else {
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                                static_cast<int>(salt.size()), p["c"], EVP_sha256(), 32, dk.data()),
              1);
  }
  return dk;
}

std::vector<std::uint8_t> aesCtr(const std::vector<std::uint8_t>& dk, const std::vector<std::uint8_t>& iv,
                                 const std::vector<std::uint8_t>& in) {
  std::vector<std::uint8_t> out(in.size());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, dk.data(), iv.data()), 1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())), 1);
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

std::string sha256Hex(const std::vector<std::uint8_t>& in) {
  std::vector<std::uint8_t> digest(32);
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(in.data(), in.size(), digest.data(), &size, EVP_sha256(), nullptr), 1);
  return tohex(digest);
}

// The secret a keystore holds, decrypted without the program.
std::string decryptIndependently(const Json& keystore, const std::string& password) {
  const Json& crypto = keystore["crypto"];
  const auto dk = deriveKey(crypto["kdf"], password);
  const auto cipher = unhex(crypto["cipher"]["message"]);
  std::vector<std::uint8_t> checked(dk.begin() + 16, dk.end());
  checked.insert(checked.end(), cipher.begin(), cipher.end());
  EXPECT_EQ(sha256Hex(checked), crypto["checksum"]["message"].get<std::string>());
  return tohex(aesCtr(dk, unhex(crypto["cipher"]["params"]["iv"]), cipher));
}

// Puts `secret` into a copy of a PBKDF2 keystore, with a checksum that holds.
Json withSecret(Json keystore, const std::string& password, const std::string& secretHex) {
  Json& crypto = keystore["crypto"];
  const auto dk = deriveKey(crypto["kdf"], password);
  const auto cipher = aesCtr(dk, unhex(crypto["cipher"]["params"]["iv"]), unhex(secretHex));
  crypto["cipher"]["message"] = tohex(cipher);
  std::vector<std::uint8_t> checked(dk.begin() + 16, dk.end());
  checked.insert(checked.end(), cipher.begin(), cipher.end());
  crypto["checksum"]["message"] = sha256Hex(checked);
  return keystore;
}

std::string accountKey(int index) {
  const ProcessResult r = RunProgram(CreateArgs({"--seed", kSeed, "--index", std::to_string(index)}));
  EXPECT_EQ(r.exitStatus, 0);
  return r.out.substr(0, 64);
}

std::string fileName(int index) { return "keystore-m_12381_3600_0_0_" + std::to_string(index) + ".json"; }

class Keystores : public testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/orsolan-keystore-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    password_ = (dir_ / "password").string();
    writeFile(password_, kPassword + "\n");
  }
  void TearDown() override {
    for (const auto& m : mounted_) (void)umount2(m.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  [[nodiscard]] ProcessResult run(const std::vector<std::string>& args,
                                  const ProcessInput& in = OpenedInput{"/dev/null"}) const {
    return RunProcess(kLowCostProgram, args, in);
  }

  [[nodiscard]] ProcessResult create(const std::vector<std::string>& flags) const {
    std::vector<std::string> all = {"--seed", kSeed, "--password-file", password_};
    all.insert(all.end(), flags.begin(), flags.end());
    return run(keystoreArgs("create", all));
  }

  [[nodiscard]] ProcessResult verify(const std::vector<std::string>& files) const {
    std::vector<std::string> all = {"--password-file", password_};
    all.insert(all.end(), files.begin(), files.end());
    return run(keystoreArgs("verify", all));
  }

  // A keystore of the given index made by the program, as JSON.
  [[nodiscard]] Json made(int index, const std::string& kdf = "pbkdf2") const {
    const ProcessResult r = create({"--index", std::to_string(index), "--kdf", kdf});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return Json::parse(r.out);
  }

  bool mountTmpfs(const fs::path& at, const char* options) {
    fs::create_directory(at);
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0) return false;
    mounted_.push_back(at);
    return true;
  }

  fs::path dir_;
  std::string password_;
  std::vector<fs::path> mounted_;
};

TEST_F(Keystores, RoundTripThroughVerifyForEachKdf) {
  for (const std::string kdf : {"scrypt", "pbkdf2"}) {
    SCOPED_TRACE(kdf);
    const fs::path out = dir_ / kdf;
    const ProcessResult r = create({"--index", "5", "--count", "3", "--kdf", kdf, "--out-dir", out.string()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string lines;
    std::set<std::string> salts;
    std::set<std::string> ivs;
    std::set<std::string> uuids;
    std::vector<std::string> files;
    for (int index = 5; index < 8; ++index) {
      const fs::path file = out / fileName(index);
      files.push_back(file.string());
      struct stat st{};
      ASSERT_EQ(stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600U);
      const Json k = Json::parse(readFile(file));
      EXPECT_EQ(k["version"], 4);
      EXPECT_EQ(k["path"], "m/12381/3600/0/0/" + std::to_string(index));
      EXPECT_EQ(k["crypto"]["kdf"]["function"], kdf);
      // The cheap build: proof that these runs did not pay the real cost.
      EXPECT_EQ(k["crypto"]["kdf"]["params"][kdf == "scrypt" ? "n" : "c"], 16);
      EXPECT_EQ(decryptIndependently(k, kPassword), accountKey(index));
      salts.insert(k["crypto"]["kdf"]["params"]["salt"]);
      ivs.insert(k["crypto"]["cipher"]["params"]["iv"]);
      uuids.insert(k["uuid"]);
      lines += k["pubkey"].get<std::string>() + " " + file.string() + "\n";
    }
    EXPECT_EQ(r.out, lines);
    EXPECT_EQ(salts.size(), 3U);
    EXPECT_EQ(ivs.size(), 3U);
    EXPECT_EQ(uuids.size(), 3U);
    struct stat st{};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700U);
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);

    const ProcessResult checked = verify(files);
    EXPECT_EQ(checked.out, lines);
    EXPECT_EQ(checked.err, "");
    EXPECT_EQ(checked.exitStatus, 0);
  }
}

TEST_F(Keystores, OneKeystoreGoesToStandardOutputAsIndentedJson) {
  const ProcessResult r = create({"--index", "2"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("{\n  \"crypto\": {\n    \"kdf\": {\n      \"function\": \"scrypt\",\n")) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n  \"version\": 4\n}\n")) << r.out;
  const Json k = Json::parse(r.out);
  EXPECT_EQ(k["description"], "");
  EXPECT_EQ(k["pubkey"].get<std::string>().size(), 96U);
  EXPECT_EQ(decryptIndependently(k, kPassword), accountKey(2));
  // What the file of the same index holds, apart from the random parts.
  writeFile(dir_ / "one.json", r.out);
  EXPECT_EQ(verify({(dir_ / "one.json").string()}).out,
            k["pubkey"].get<std::string>() + " " + (dir_ / "one.json").string() + "\n");
}

TEST_F(Keystores, ThePasswordComesFromStandardInputOrIsNormalised) {
  // "-" reads standard input; the line break and a \r before it are not
  // part of the password.
  const ProcessResult piped =
      run(keystoreArgs("create", {"--seed", kSeed, "--index", "0", "--kdf", "pbkdf2", "--password-file", "-"}),
          PipedInput{kPassword + "\r\n"});
  ASSERT_EQ(piped.exitStatus, 0) << piped.err;
  EXPECT_EQ(decryptIndependently(Json::parse(piped.out), kPassword), accountKey(0));
  // Four ligatures "ﬁ" are eight characters once normalised, and the key is
  // derived from the normal form; a control code is dropped.
  writeFile(password_, "\xef\xac\x81\xef\xac\x81\x01\xef\xac\x81\xef\xac\x81\n");
  const ProcessResult ligatures = create({"--index", "0", "--kdf", "pbkdf2"});
  ASSERT_EQ(ligatures.exitStatus, 0) << ligatures.err;
  EXPECT_EQ(decryptIndependently(Json::parse(ligatures.out), "fifififi"), accountKey(0));
}

struct FailureCase {
  std::string name;
  std::function<std::vector<std::string>(const fs::path& dir, const std::string& password)> args;
  std::string message;
  std::string usage = kCreateUsage;
  std::string passwordText = kPassword + "\n";
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The placeholders of the table, filled in per run.
std::string fill(std::string text, const fs::path& dir, const std::string& password) {
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"{dir}", dir.string()}, {"{password}", password}}) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key))
      text.replace(at, key.size(), value);
  }
  return text;
}

class KeystoreFailures : public Keystores, public testing::WithParamInterface<FailureCase> {};

// Each failure comes before anything is written: the folder holds what it
// held before (only the password file, or what the case made).
TEST_P(KeystoreFailures, FailsBeforeAnyWork) {
  const auto& c = GetParam();
  writeFile(password_, c.passwordText);
  const auto args = c.args(dir_, password_);
  std::vector<std::string> before;
  for (const auto& e : fs::recursive_directory_iterator(dir_)) before.push_back(e.path().string());
  const ProcessResult r = run(args);
  const std::string message = fill(c.message, dir_, password_);
  EXPECT_EQ(r.out, message + "\n");
  EXPECT_EQ(r.err, "Error: " + message + "\n" + c.usage + "\n");
  EXPECT_EQ(r.exitStatus, 1);
  std::vector<std::string> after;
  for (const auto& e : fs::recursive_directory_iterator(dir_)) after.push_back(e.path().string());
  EXPECT_EQ(after, before);
}

std::vector<std::string> createWith(const std::string& password, std::vector<std::string> flags) {
  std::vector<std::string> all = {"--seed", kSeed, "--password-file", password};
  all.insert(all.end(), flags.begin(), flags.end());
  return keystoreArgs("create", all);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeystoreFailures,
    testing::Values(
        FailureCase{
            "CountWithoutOutDir",
            [](const fs::path&, const std::string& pw) { return createWith(pw, {"--index", "0", "--count", "2"}); },
            "a count above 1 needs --out-dir"},
        FailureCase{"CountZero",
                    [](const fs::path& d, const std::string& pw) {
                      return createWith(pw, {"--index", "0", "--count", "0", "--out-dir", (d / "o").string()});
                    },
                    "count must be at least 1"},
        FailureCase{
            "UnknownKdf",
            [](const fs::path&, const std::string& pw) { return createWith(pw, {"--index", "0", "--kdf", "argon2"}); },
            "invalid kdf: must be scrypt or pbkdf2"},
        FailureCase{"SeedAndPasswordBothOnStandardInput",
                    [](const fs::path&, const std::string&) {
                      return keystoreArgs("create", {"--seed", "-", "--index", "0", "--password-file", "-"});
                    },
                    "the seed and the password cannot both be read from standard input"},
        FailureCase{
            "PasswordFileMissing",
            [](const fs::path& d, const std::string&) { return createWith((d / "nope").string(), {"--index", "0"}); },
            "failed to read the password from {dir}/nope: No such file or directory"},
        FailureCase{"PasswordShort",
                    [](const fs::path&, const std::string& pw) { return createWith(pw, {"--index", "0"}); },
                    "invalid password: fewer than 8 characters", kCreateUsage, "1234567\n"},
        FailureCase{"PasswordShortOnceControlsAreDropped",
                    [](const fs::path&, const std::string& pw) { return createWith(pw, {"--index", "0"}); },
                    "invalid password: fewer than 8 characters", kCreateUsage,
                    "1234\x7f"
                    "567\n"},
        FailureCase{"PasswordNotUtf8",
                    [](const fs::path&, const std::string& pw) { return createWith(pw, {"--index", "0"}); },
                    "invalid password: not valid UTF-8", kCreateUsage, "12345678\xff\n"},
        FailureCase{"PasswordFileEmpty",
                    [](const fs::path&, const std::string& pw) { return createWith(pw, {"--index", "0"}); },
                    "failed to read the password from {password}: no input", kCreateUsage, ""},
        FailureCase{"PasswordFileOfTwoLines",
                    [](const fs::path&, const std::string& pw) { return createWith(pw, {"--index", "0"}); },
                    "failed to read the password from {password}: more than one line", kCreateUsage,
                    kPassword + "\nsecond line\n"},
        FailureCase{"BadSeed",
                    [](const fs::path&, const std::string& pw) {
                      return keystoreArgs("create", {"--seed", "xy", "--index", "0", "--password-file", pw});
                    },
                    "failed to HEX decode seed: invalid hex character U+0078 'x'"},
        FailureCase{"NegativeIndex",
                    [](const fs::path&, const std::string& pw) { return createWith(pw, {"--index", "-1"}); },
                    "index must be at least 0"},
        FailureCase{"LastIndexTooLarge",
                    [](const fs::path& d, const std::string& pw) {
                      return createWith(pw, {"--index", "2147483647", "--count", "2", "--out-dir", (d / "o").string()});
                    },
                    "index + count - 1 must be at most 2147483647"},
        FailureCase{"OutDirIsAFile",
                    [](const fs::path& d, const std::string& pw) {
                      return createWith(pw, {"--index", "0", "--out-dir", (d / "password").string()});
                    },
                    "failed to open the output folder {password}: Not a directory"},
        FailureCase{"OutDirIsALink",
                    [](const fs::path& d, const std::string& pw) {
                      fs::create_directory(d / "real");
                      fs::create_directory_symlink(d / "real", d / "link");
                      return createWith(pw, {"--index", "0", "--out-dir", (d / "link").string()});
                    },
                    "failed to open the output folder {dir}/link: is a symbolic link"},
        FailureCase{"OutDirParentMissing",
                    [](const fs::path& d, const std::string& pw) {
                      return createWith(pw, {"--index", "0", "--out-dir", (d / "a" / "b").string()});
                    },
                    "failed to open the output folder {dir}/a/b: No such file or directory"},
        // A name with a line break and a terminal's escape is quoted.
        FailureCase{"OutDirNameQuoted",
                    [](const fs::path& d, const std::string& pw) {
                      return createWith(pw, {"--index", "0", "--out-dir", (d / "a\nb\x1b[2J" / "c").string()});
                    },
                    "failed to open the output folder \"{dir}/a\\nb\\x1b[2J/c\": No such file or directory"},
        FailureCase{"ALinkAtAName",
                    [](const fs::path& d, const std::string& pw) {
                      fs::create_directory(d / "o");
                      fs::create_symlink(d / "elsewhere", d / "o" / fileName(1));
                      return createWith(pw, {"--index", "0", "--count", "2", "--out-dir", (d / "o").string()});
                    },
                    "failed to create keystore 1: {dir}/o/keystore-m_12381_3600_0_0_1.json: File exists"},
        FailureCase{
            "NoFiles",
            [](const fs::path&, const std::string& pw) { return keystoreArgs("verify", {"--password-file", pw}); },
            "no keystore files given", kVerifyUsage}),
    [](const auto& row) { return row.param.name; });

TEST_F(Keystores, ExistingNamesAreCheckedBeforeAnyKeystoreIsMade) {
  const fs::path out = dir_ / "o";
  ASSERT_EQ(create({"--index", "0", "--count", "3", "--kdf", "pbkdf2", "--out-dir", out.string()}).exitStatus, 0);
  const std::string third = readFile(out / fileName(2));
  const ProcessResult r = create({"--index", "2", "--count", "3", "--kdf", "pbkdf2", "--out-dir", out.string()});
  const std::string message = "failed to create keystore 2: " + (out / fileName(2)).string() + ": File exists";
  EXPECT_EQ(r.out, message + "\n");
  EXPECT_EQ(r.err, "Error: " + message + "\n" + kCreateUsage + "\n");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(readFile(out / fileName(2)), third);
  EXPECT_FALSE(fs::exists(out / fileName(3)));
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
}

// Keystores take a page each on a tmpfs: two fit in 8 KiB, the third does
// not. The two stay complete, nothing of the third is left.
TEST_F(Keystores, AFullFileSystemKeepsTheCompleteKeystoresAndNamesTheIndex) {
  const fs::path out = dir_ / "full";
  if (!mountTmpfs(out, "size=8k,mode=0700")) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const ProcessResult r = create({"--index", "0", "--count", "4", "--kdf", "pbkdf2", "--out-dir", out.string()});
  EXPECT_EQ(r.exitStatus, 1);
  const std::string message =
      "failed to create keystore 2: " + (out / fileName(2)).string() + ": No space left on device";
  EXPECT_EQ(r.err, "Error: " + message + "\n" + kCreateUsage + "\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{fileName(0), fileName(1)}));
  const ProcessResult checked = verify({(out / fileName(0)).string(), (out / fileName(1)).string()});
  EXPECT_EQ(checked.exitStatus, 0) << checked.err;
  // The lines of the two files written, then the error.
  EXPECT_EQ(r.out, checked.out + message + "\n");
}

// The password and the public key of EIP-2335's test vectors.
constexpr const char* kVectorPassword =
    "\xf0\x9d\x94\xb1\xf0\x9d\x94\xa2\xf0\x9d\x94\xb0\xf0\x9d\x94\xb1\xf0\x9d\x94\xad\xf0\x9d\x94\x9e"
    "\xf0\x9d\x94\xb0\xf0\x9d\x94\xb0\xf0\x9d\x94\xb4\xf0\x9d\x94\xac\xf0\x9d\x94\xaf\xf0\x9d\x94\xa1"
    "\xf0\x9f\x94\x91\n";
constexpr const char* kVectorPubkey =
    "9612d7a727c9d0a22e185a1c768478dfe919cada9266988cb32359c11f2b7b27f4ae4040902382ae2910c15e2b420d07";

// Both of EIP-2335's keystores, at their full cost (one scrypt of 256 MiB,
// one PBKDF2 of 262144 rounds), through the real program.
TEST_F(Keystores, TheStandardsVectorsVerify) {
  writeFile(password_, kVectorPassword);
  const std::string data = ORSOLAN_TEST_DATA_DIR;
  const std::string pubkey = kVectorPubkey;
  const ProcessResult r = RunProgram(keystoreArgs(
      "verify", {"--password-file", password_, data + "/eip2335-scrypt.json", data + "/eip2335-pbkdf2.json"}));
  EXPECT_EQ(r.out, pubkey + " " + data + "/eip2335-scrypt.json\n" + pubkey + " " + data + "/eip2335-pbkdf2.json\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitStatus, 0);
}

// A configuration that, once loaded, leaves OpenSSL no digest (it asks every
// algorithm for a FIPS provider there is none of): the keystores' KDFs,
// checksum and cipher must not depend on what OPENSSL_CONF names.
TEST_F(Keystores, OpenSslsConfigurationIsNeverRead) {
  const std::string config = (dir_ / "openssl.cnf").string();
  writeFile(config,
            "openssl_conf = openssl_init\n[openssl_init]\nalg_section = evp\n"
            "[evp]\ndefault_properties = \"fips=yes\"\n");
  writeFile(password_, kVectorPassword);
  const std::string vector = std::string(ORSOLAN_TEST_DATA_DIR) + "/eip2335-pbkdf2.json";
  std::string command;
  for (const std::string& word : BuiltProgramCommand(kProgram)) command += word + " ";
  const ProcessResult r =
      RunHostProcess("/bin/sh", {"-c", "OPENSSL_CONF=" + config + " exec " + command +
                                           "portfolio keystore verify --password-file " + password_ + " " + vector});
  EXPECT_EQ(r.out, std::string(kVectorPubkey) + " " + vector + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitStatus, 0);
}

struct HostileCase {
  std::string name;
  std::function<std::string(const Json& keystore, const Json& other)> file;  // the file's text
  std::string reason;
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileKeystores : public Keystores, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileKeystores, AreRefusedWithTheFileAndTheReason) {
  const auto& c = GetParam();
  const fs::path file = dir_ / "k.json";
  writeFile(file, c.file(made(0), made(1)));
  const ProcessResult r = verify({file.string()});
  const std::string message = "failed to verify keystore: " + file.string() + ": " + c.reason;
  EXPECT_EQ(r.out, message + "\n");
  EXPECT_EQ(r.err, "Error: " + message + "\n" + kVerifyUsage + "\n");
  EXPECT_EQ(r.exitStatus, 1);
}

std::string flipLastDigit(std::string hex) {
  hex.back() = hex.back() == '0' ? '1' : '0';
  return hex;
}

Json changed(Json k, const std::function<void(Json&)>& change) {
  change(k);
  return k;
}

const std::string kGroupOrder = "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001";

INSTANTIATE_TEST_SUITE_P(
    Table, HostileKeystores,
    testing::Values(
        HostileCase{"WrongPassword",
                    [](const Json&, const Json&) {
                      const ProcessResult r = RunProcess(
                          kLowCostProgram,
                          keystoreArgs("create",
                                       {"--seed", kSeed, "--index", "0", "--kdf", "pbkdf2", "--password-file", "-"}),
                          PipedInput{"another password\n"});
                      return r.out;
                    },
                    "checksum mismatch (wrong password or damaged file)"},
        HostileCase{"TamperedCipher",
                    [](const Json& k, const Json&) {
                      return changed(k,
                                     [](Json& j) {
                                       j["crypto"]["cipher"]["message"] =
                                           flipLastDigit(j["crypto"]["cipher"]["message"]);
                                     })
                          .dump();
                    },
                    "checksum mismatch (wrong password or damaged file)"},
        HostileCase{"TamperedChecksum",
                    [](const Json& k, const Json&) {
                      return changed(k,
                                     [](Json& j) {
                                       j["crypto"]["checksum"]["message"] =
                                           flipLastDigit(j["crypto"]["checksum"]["message"]);
                                     })
                          .dump();
                    },
                    "checksum mismatch (wrong password or damaged file)"},
        HostileCase{"TamperedSalt",
                    [](const Json& k, const Json&) {
                      return changed(k,
                                     [](Json& j) {
                                       j["crypto"]["kdf"]["params"]["salt"] =
                                           flipLastDigit(j["crypto"]["kdf"]["params"]["salt"]);
                                     })
                          .dump();
                    },
                    "checksum mismatch (wrong password or damaged file)"},
        // The IV is outside the checksum: the secret it gives has another
        // public key. Of the IVs one digit away, one whose secret is still a
        // key (below r), so that the public key comparison is what finds it.
        HostileCase{"TamperedIv",
                    [](const Json& k, const Json&) {
                      for (std::size_t digit = 0;; ++digit) {
                        Json j = k;
                        std::string iv = j["crypto"]["cipher"]["params"]["iv"];
                        iv[digit % iv.size()] = iv[digit % iv.size()] == '0' ? '1' : '0';
                        j["crypto"]["cipher"]["params"]["iv"] = iv;
                        if (decryptIndependently(j, kPassword) < "73") return j.dump();
                      }
                    },
                    "pubkey does not match the secret key"},
        HostileCase{"AnotherAccountsPubkey",
                    [](const Json& k, const Json& other) {
                      return changed(k, [&](Json& j) { j["pubkey"] = other["pubkey"]; }).dump();
                    },
                    "pubkey does not match the secret key"},
        HostileCase{"DamagedPath",
                    [](const Json& k, const Json&) {
                      return changed(k, [](Json& j) { j["path"] = "m/12381/3600/0/0/x"; }).dump();
                    },
                    "path: must be empty or m/ and numbers below 2^32, separated by /"},
        HostileCase{"HugeN",
                    [](const Json& k, const Json&) {
                      return changed(k,
                                     [](Json& j) {
                                       Json& kdf = j["crypto"]["kdf"];
                                       kdf["function"] = "scrypt";
                                       kdf["params"] = {{"dklen", 32},
                                                        {"n", std::uint64_t{1} << 40U},
                                                        {"r", 8},
                                                        {"p", 1},
                                                        {"salt", kdf["params"]["salt"]}};
                                     })
                          .dump();
                    },
                    "crypto.kdf.params.n: needs more than 1 GiB of memory"},
        HostileCase{"HugeCount",
                    [](const Json& k, const Json&) {
                      return changed(k, [](Json& j) { j["crypto"]["kdf"]["params"]["c"] = 1U << 30U; }).dump();
                    },
                    "crypto.kdf.params.c: must be 1 to 4194304"},
        HostileCase{"SecretZero",
                    [](const Json& k, const Json&) { return withSecret(k, kPassword, std::string(64, '0')).dump(); },
                    "the secret key is zero"},
        HostileCase{"SecretIsTheGroupOrder",
                    [](const Json& k, const Json&) { return withSecret(k, kPassword, kGroupOrder).dump(); },
                    "the secret key is not below the group order"},
        HostileCase{"DeepJson",
                    [](const Json&, const Json&) { return std::string(5000, '[') + std::string(5000, ']'); },
                    "nested too deeply"},
        HostileCase{"NotJson", [](const Json&, const Json&) { return std::string("my password\n"); },
                    "not JSON (at byte 1)"},
        HostileCase{"TooLarge",
                    [](const Json& k, const Json&) {
                      return changed(k, [](Json& j) { j["description"] = std::string(70000, 'd'); }).dump();
                    },
                    "more than 65536 bytes"},
        HostileCase{"Version3",
                    [](const Json& k, const Json&) { return changed(k, [](Json& j) { j["version"] = 3; }).dump(); },
                    "version: must be 4"}),
    [](const auto& row) { return row.param.name; });

TEST_F(Keystores, VerifyNamesEveryFailingFileAndStillChecksTheRest) {
  const Json good0 = made(0);
  const Json good1 = made(1);
  writeFile(dir_ / "a.json", good0.dump());
  writeFile(dir_ / "c.json", good1.dump());
  writeFile(dir_ / "d.json", changed(good1, [](Json& j) { j.erase("uuid"); }).dump());
  const std::vector<std::string> files = {(dir_ / "a.json").string(), (dir_ / "b.json").string(),
                                          (dir_ / "c.json").string(), (dir_ / "d.json").string(), dir_.string()};
  const ProcessResult r = verify(files);
  const std::string message = "failed to verify 3 of 5 keystores: " + files[1] + ": No such file or directory; " +
                              files[3] + ": uuid: missing; " + files[4] + ": Is a directory";
  EXPECT_EQ(r.out, good0["pubkey"].get<std::string>() + " " + files[0] + "\n" + good1["pubkey"].get<std::string>() +
                       " " + files[2] + "\n" + message + "\n");
  EXPECT_EQ(r.err, "Error: " + message + "\n" + kVerifyUsage + "\n");
  EXPECT_EQ(r.exitStatus, 1);
}

// Without a file and without a terminal (a session of its own has none),
// the run fails before it reads anything.
TEST_F(Keystores, NoPasswordWithoutAFileOrATerminal) {
  for (const auto& args : {keystoreArgs("create", {"--seed", "-", "--index", "0"}),
                           keystoreArgs("verify", {(dir_ / "k.json").string()})}) {
    std::vector<std::string> command = BuiltProgramCommand(kLowCostProgram);
    command.insert(command.begin(), "-w");
    command.insert(command.end(), args.begin(), args.end());
    const ProcessResult r = RunHostProcess("/usr/bin/setsid", command);
    const std::string message = "no password: give --password-file, or run at a terminal";
    EXPECT_EQ(r.out, message + "\n");
    EXPECT_EQ(r.exitStatus, 1);
  }
}

// --output on the commands that print a secret: a new file of mode 0600
// whatever the umask, nothing on standard output, never a file replaced,
// and no file at all when the command fails.
TEST_F(Keystores, OutputWritesANewPrivateFileOnly) {
  const fs::path key = dir_ / "key.hex";
  const mode_t old = umask(0);
  const ProcessResult r = RunProgram(CreateArgs({"--seed", kSeed, "--index", "3", "--output", key.string()}));
  const ProcessResult seed = RunProgram(GenerateArgs({"--output", (dir_ / "seed.hex").string()}));
  umask(old);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(readFile(key), accountKey(3) + "\n");
  EXPECT_EQ(seed.out, "");
  EXPECT_EQ(readFile(dir_ / "seed.hex").size(), 65U);
  for (const fs::path& p : {key, dir_ / "seed.hex"}) {
    struct stat st{};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600U) << p;
  }

  const ProcessResult again = RunProgram(CreateArgs({"--seed", kSeed, "--index", "4", "--output", key.string()}));
  EXPECT_EQ(again.out, "failed to write " + key.string() + ": File exists\n");
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_EQ(readFile(key), accountKey(3) + "\n");

  const ProcessResult bad =
      RunProgram(CreateArgs({"--seed", "zz", "--index", "4", "--output", (dir_ / "bad").string()}));
  EXPECT_EQ(bad.exitStatus, 1);
  EXPECT_FALSE(fs::exists(dir_ / "bad"));
  const ProcessResult words =
      RunProgram(GenerateArgs({"--mnemonic", "--seed", kSeed, "--output", (dir_ / "words").string()}));
  EXPECT_EQ(words.exitStatus, 0);
  const std::string wordsText = readFile(dir_ / "words");
  EXPECT_EQ(std::count(wordsText.begin(), wordsText.end(), ' '), 23);
}

// A standard wallet's keystores carry its signing path, in their JSON and in
// their file names, and hold the keys the field's other tools derive.
TEST_F(Keystores, WordsGiveKeystoresOfTheStandardPath) {
  const auto vectors = LoadVectors("eip2334-paths.json");
  const auto& w = vectors.at("wallets")[0];
  const std::string passphrase = (dir_ / "passphrase").string();
  writeFile(passphrase, w.at("passphrase").get<std::string>() + "\n");
  const fs::path out = dir_ / "standard";
  const ProcessResult r =
      run(keystoreArgs("create", {"--words", "-", "--passphrase-file", passphrase, "--password-file", password_,
                                  "--index", "1", "--count", "2", "--kdf", "pbkdf2", "--out-dir", out.string()}),
          PipedInput{w.at("mnemonic").get<std::string>() + "\n"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  std::string lines;
  for (const int index : {1, 2}) {
    SCOPED_TRACE(index);
    const auto& want = w.at("keys")[static_cast<std::size_t>(index)];
    ASSERT_EQ(want.at("index"), index);
    const fs::path file = out / ("keystore-m_12381_3600_" + std::to_string(index) + "_0_0.json");
    const Json k = Json::parse(readFile(file));
    EXPECT_EQ(k["path"].get<std::string>(), "m/12381/3600/" + std::to_string(index) + "/0/0");
    EXPECT_EQ(k["pubkey"], want.at("signing_pk"));
    EXPECT_EQ(decryptIndependently(k, kPassword), want.at("signing_sk").get<std::string>());
    lines += k["pubkey"].get<std::string>() + " " + file.string() + "\n";
  }
  EXPECT_EQ(r.out, lines);

  const std::string message = "the words and the password cannot both be read from standard input";
  const ProcessResult both =
      run(keystoreArgs("create", {"--words", "-", "--password-file", "-", "--index", "0"}), PipedInput{"x\n"});
  EXPECT_EQ(both.out, message + "\n");
  EXPECT_EQ(both.err, "Error: " + message + "\n" + kCreateUsage + "\n");
  EXPECT_EQ(both.exitStatus, 1);
}

}  // namespace
}  // namespace orsolan::tests::e2e
