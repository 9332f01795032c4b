// Words through the real binary. `seed recover` is the exact inverse of
// `seed generate --mnemonic --seed HEX` for every length, reads its words as
// typed (any case, any white space) and refuses words that spell no seed,
// naming the word and never showing it. `account create --words -` gives the
// keys the field's other tools give for the same mnemonic, passphrase and
// index, and refuses every mix-up of the two kinds of wallet.
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/e2e.hpp"
#include "tests/support/args.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan::tests::e2e {
namespace {

const std::vector<std::string> kRecover = {"portfolio", "seed", "recover"};

std::vector<std::string> MnemonicOf(const std::string& seed) { return GenerateArgs({"--mnemonic", "--seed", seed}); }

ProcessResult Recover(const std::string& input) { return RunProcess(kProgram, kRecover, PipedInput{input}); }

void ExpectRecovered(const std::string& name, const std::string& input, const std::string& seed) {
  const ProcessResult r = Recover(input);
  EXPECT_EQ(r.out, seed + "\n") << name;
  EXPECT_EQ(r.err, "") << name;
  EXPECT_EQ(r.exitStatus, 0) << name;
}

// Random seeds of one length, the same on every run.
std::vector<std::string> RandomSeeds(std::size_t bytes, std::size_t count, std::uint32_t stream) {
  std::mt19937 random(stream);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::vector<std::string> seeds;
  for (std::size_t n = 0; n < count; ++n) {
    std::string hex;
    for (std::size_t i = 0; i < bytes * 2; ++i) hex.push_back(kDigits[random() % 16]);
    seeds.push_back(hex);
  }
  return seeds;
}

TEST(SeedRecover, InvertsSeedGenerateAtEveryLength) {
  const auto vectors = LoadVectors("bip39-official.json");
  std::vector<std::string> seeds;
  for (const auto& c : vectors.at("cases")) seeds.push_back(c.at("entropy"));
  ASSERT_EQ(seeds.size(), 24U);
  for (const std::size_t bytes : {16U, 20U, 24U, 28U, 32U}) {
    for (const std::string& seed : RandomSeeds(bytes, 3, static_cast<std::uint32_t>(bytes))) seeds.push_back(seed);
  }
  for (const std::string& seed : seeds) {
    const ProcessResult words = RunProgram(MnemonicOf(seed));
    ASSERT_EQ(words.exitStatus, 0) << seed << ": " << words.err;
    ExpectRecovered(seed, words.out, seed);
  }
}

TEST(SeedRecover, InvertsANewSeedAndItsWords) {
  // A new seed as seed generate prints it, and a new mnemonic: what the user
  // writes down gives back the seed the accounts are made from.
  const ProcessResult seed = RunProgram(GenerateArgs({}));
  ASSERT_EQ(seed.exitStatus, 0);
  const ProcessResult words = RunProgram(MnemonicOf(seed.out.substr(0, seed.out.size() - 1)));
  ASSERT_EQ(words.exitStatus, 0);
  ExpectRecovered("new seed", words.out, seed.out.substr(0, seed.out.size() - 1));

  const ProcessResult mnemonic = RunProgram(GenerateArgs({"--mnemonic"}));
  ASSERT_EQ(mnemonic.exitStatus, 0);
  const ProcessResult recovered = Recover(mnemonic.out);
  ASSERT_EQ(recovered.exitStatus, 0) << recovered.err;
  EXPECT_EQ(recovered.out.size(), 65U);
  EXPECT_EQ(RunProgram(MnemonicOf(recovered.out.substr(0, 64))).out, mnemonic.out);
}

TEST(SeedRecover, ReadsTheWordsAsTyped) {
  const std::string seed = "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f";
  const std::string words = "legal winner thank year wave sausage worth useful legal winner thank yellow";
  std::string upper = words;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string spaced;
  for (const char c : words) spaced += c == ' ' ? std::string(" \t  ") : std::string(1, c);
  const struct {
    const char* name;
    std::string input;
  } rows[] = {
      {"no line break", words},
      {"CRLF", words + "\r\n"},
      {"upper case", upper + "\n"},
      {"extra spaces and tabs", "   " + spaced + "  \n"},
      {"empty lines after it", words + "\n\r\n\n"},
      {"fullwidth letters",
       "\xef\xbd\x8c"
       "egal" +
           words.substr(5) + "\n"},
  };
  for (const auto& row : rows) ExpectRecovered(row.name, row.input, seed);
}

TEST(SeedRecover, Refusals) {
  const std::string context = "failed to recover the seed: ";
  const std::string eleven = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string message;
  } rows[] = {
      {"a misspelt word and its suggestion", kRecover, "abandon abandn " + eleven.substr(8) + " about\n",
       context + R"(unknown word at position 2 (did you mean "abandon"?))"},
      {"an upper-case misspelt word", kRecover, eleven + " ABOUTT\n",
       context + R"(unknown word at position 12 (did you mean "about"?))"},
      {"no list word of its first four letters", kRecover, eleven + " qwerty\n",
       context + "unknown word at position 12"},
      {"a bad checksum", kRecover, eleven + " abandon\n", context + "the checksum of the words does not match"},
      {"a bad checksum of 24 words", kRecover,
       "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo\n",
       context + "the checksum of the words does not match"},
      {"eleven words", kRecover, eleven + "\n", context + "a mnemonic has 12, 15, 18, 21 or 24 words, not 11"},
      {"thirteen words", kRecover, eleven + " abandon about\n",
       context + "a mnemonic has 12, 15, 18, 21 or 24 words, not 13"},
      {"an empty line", kRecover, "\n", context + "a mnemonic has 12, 15, 18, 21 or 24 words, not 0"},
      {"the words on a second line", kRecover, "\n" + eleven + " about\n",
       "failed to read the mnemonic from standard input: more than one line"},
      {"words wrapped over two lines", kRecover, eleven + "\nabout\n",
       "failed to read the mnemonic from standard input: more than one line"},
      {"invalid UTF-8", kRecover, eleven + " \xff\n", context + "the words are not valid UTF-8"},
      {"no input", kRecover, "", "failed to read the mnemonic from standard input: no input"},
      {"words as arguments are refused unread",
       {"portfolio", "seed", "recover", "abandon", "about"},
       eleven + " about\n",
       "accepts no arguments: the words are read from standard input"},
  };
  for (const auto& row : rows) {
    const ProcessResult r = RunProcess(kProgram, row.args, PipedInput{row.input});
    EXPECT_EQ(r.out, row.message + "\n") << row.name;
    EXPECT_EQ(r.err, "Error: " + row.message + "\n" + kRecoverUsage + "\n") << row.name;
    EXPECT_EQ(r.exitStatus, 1) << row.name;
  }
}

// ---- Standard wallets on account create ------------------------------------

// A folder of passphrase files, removed at the end.
class PassphraseFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orsolan-words-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(dir_.c_str());
  }
  std::string Write(const std::string& content) {
    const std::string path = dir_ + "/pass" + std::to_string(files_.size());
    std::ofstream(path, std::ios::binary) << content;
    files_.push_back(path);
    return path;
  }
  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(PassphraseFiles, AccountCreateGivesTheStandardKeys) {
  const auto vectors = LoadVectors("eip2334-paths.json");
  for (const auto& w : vectors.at("wallets")) {
    const std::string mnemonic = w.at("mnemonic");
    const std::string passphrase = w.at("passphrase");
    // The passphrase file as an editor writes it: one line and its break.
    const std::string file = Write(passphrase + "\n");
    for (const auto& k : w.at("keys")) {
      const std::string index = std::to_string(k.at("index").get<std::int64_t>());
      std::vector<std::string> args = CreateArgs({"--words", "-", "--index", index});
      if (!passphrase.empty()) {
        args.push_back("--passphrase-file");
        args.push_back(file);
      }
      const ProcessResult r = RunProcess(kProgram, args, PipedInput{mnemonic + "\n"});
      const std::string name = w.at("name").get<std::string>() + ", index " + index;
      EXPECT_EQ(r.out, k.at("signing_sk").get<std::string>() + "\n") << name;
      EXPECT_EQ(r.err, "") << name;
      EXPECT_EQ(r.exitStatus, 0) << name;
    }
  }
}

TEST_F(PassphraseFiles, WordsAndPassphraseAreReadAsTyped) {
  const auto vectors = LoadVectors("eip2334-paths.json");
  const auto& w = vectors.at("wallets")[0];
  const std::string want = w.at("keys")[1].at("signing_sk").get<std::string>() + "\n";
  std::string typed;
  for (const char c : w.at("mnemonic").get<std::string>()) {
    typed += c == ' ' ? std::string("  \t") : std::string(1, static_cast<char>(std::toupper(c)));
  }
  const struct {
    const char* name;
    std::string words;
    std::string passphraseFile;
  } rows[] = {
      {"upper case, extra white space, CRLF", " " + typed + " \r\n", "TREZOR\r\n"},
      {"a passphrase file without a line break", w.at("mnemonic").get<std::string>(), "TREZOR"},
      {"empty lines after the passphrase", w.at("mnemonic").get<std::string>(), "TREZOR\n\n"},
      {"fullwidth passphrase (NFKD: ASCII)", w.at("mnemonic").get<std::string>(),
       "\xef\xbc\xb4\xef\xbc\xb2\xef\xbc\xa5\xef\xbc\xba\xef\xbc\xaf\xef\xbc\xb2\n"},
  };
  for (const auto& row : rows) {
    const std::string file = Write(row.passphraseFile);
    const ProcessResult r = RunProcess(
        kProgram, CreateArgs({"--words", "-", "--passphrase-file", file, "--index", "1"}), PipedInput{row.words});
    EXPECT_EQ(r.out, want) << row.name;
    EXPECT_EQ(r.exitStatus, 0) << row.name << ": " << r.err;
  }
}

TEST_F(PassphraseFiles, AccountCreateRefusals) {
  const std::string words =
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
      "abandon about\n";
  const std::string pass = Write("TREZOR\n");
  const std::string missing = dir_ + "/none";
  const struct {
    const char* name;
    std::vector<std::string> flags;
    std::string input;
    std::string message;
  } rows[] = {
      {"neither seed nor words", {"--index", "0"}, words, R"(required flag(s) "seed" not set)"},
      {"both seed and words",
       {"--seed", "-", "--words", "-", "--index", "0"},
       words,
       "--seed and --words cannot both be given"},
      {"words as the flag's value, never shown",
       {"--words", "abandon", "--index", "0"},
       words,
       "--words takes only \"-\": the words are read from standard input"},
      {"an empty words value",
       {"--words=", "--index", "0"},
       words,
       "--words takes only \"-\": the words are read from standard input"},
      {"a passphrase file without words",
       {"--seed", "-", "--passphrase-file", pass, "--index", "0"},
       words,
       "--passphrase-file goes with --words"},
      {"a passphrase on standard input too",
       {"--words", "-", "--passphrase-file", "-", "--index", "0"},
       words,
       "--passphrase-file - cannot share standard input with --words -"},
      {"a missing passphrase file",
       {"--words", "-", "--passphrase-file", missing, "--index", "0"},
       words,
       "failed to read the passphrase file: No such file or directory"},
      {"a passphrase of two lines",
       {"--words", "-", "--passphrase-file", Write("TREZOR\nmore\n"), "--index", "0"},
       words,
       "failed to read the passphrase file: more than one line"},
      {"a folder as passphrase file",
       {"--words", "-", "--passphrase-file", dir_, "--index", "0"},
       words,
       "failed to read the passphrase file: Is a directory"},
      {"no words on standard input",
       {"--words", "-", "--index", "0"},
       "",
       "failed to read the mnemonic from standard input: no input"},
      {"a misspelt word",
       {"--words", "-", "--index", "0"},
       "abandon abandn\n",
       R"(failed to read the wallet: unknown word at position 2 (did you mean "abandon"?))"},
      {"a bad checksum",
       {"--words", "-", "--index", "0"},
       "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo\n",
       "failed to read the wallet: the checksum of the words does not match"},
      {"a passphrase that is not UTF-8",
       {"--words", "-", "--passphrase-file", Write("\xff\n"), "--index", "0"},
       words,
       "failed to read the wallet: the passphrase is not valid UTF-8"},
      {"a negative index",
       {"--words", "-", "--index", "-1"},
       words,
       R"(failed to create account: invalid index "-1" at path component 3)"},
      {"an index above 2^32 - 1",
       {"--words", "-", "--index", "4294967296"},
       words,
       R"(failed to create account: invalid index "4294967296" at path component 3)"},
  };
  for (const auto& row : rows) {
    const ProcessResult r = RunProcess(kProgram, CreateArgs(row.flags), PipedInput{row.input});
    EXPECT_EQ(r.out, row.message + "\n") << row.name;
    EXPECT_EQ(r.err, "Error: " + row.message + "\n" + kCreateUsage + "\n") << row.name;
    EXPECT_EQ(r.exitStatus, 1) << row.name;
  }
}

TEST_F(PassphraseFiles, RangesAndPublicKeysOfAStandardWallet) {
  const auto vectors = LoadVectors("eip2334-paths.json");
  const auto& w = vectors.at("wallets")[0];
  const std::string mnemonic = w.at("mnemonic").get<std::string>() + "\n";
  const std::string pass = Write(w.at("passphrase").get<std::string>() + "\n");
  std::string keys;
  std::string pks;
  std::string lastPk;
  for (const auto& k : w.at("keys")) {
    const std::int64_t index = k.at("index");
    if (index < 3) {
      keys += k.at("signing_sk").get<std::string>() + "\n";
      pks += k.at("signing_pk").get<std::string>() + "\n";
    }
    if (index == 2147483647) lastPk = k.at("signing_pk").get<std::string>() + "\n";
  }
  ASSERT_FALSE(lastPk.empty());
  const std::vector<std::string> pubkey = {"portfolio", "account", "pubkey", "--words", "-", "--passphrase-file", pass};
  const auto with = [](std::vector<std::string> args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
  };
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {"keys of a range", CreateArgs({"--words", "-", "--passphrase-file", pass, "--index", "0", "--count", "3"}),
       keys},
      {"public keys of a range", with(pubkey, {"--index", "0", "--count", "3"}), pks},
      {"public key of the last index", with(pubkey, {"--index", "2147483647"}), lastPk},
  };
  for (const auto& row : rows) {
    const ProcessResult r = RunProcess(kProgram, row.args, PipedInput{mnemonic});
    EXPECT_EQ(r.out, row.out) << row.name;
    EXPECT_EQ(r.err, "") << row.name;
    EXPECT_EQ(r.exitStatus, 0) << row.name;
  }

  // A bad range is refused before the words are read; both kinds of wallet
  // at once are refused by pubkey as by create.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  } refusals[] = {
      {"a range past the last index", with(pubkey, {"--index", "4294967295", "--count", "2"}),
       "index + count - 1 must be at most 4294967295"},
      {"seed and words", with(pubkey, {"--seed", "00", "--index", "0"}), "--seed and --words cannot both be given"},
  };
  for (const auto& row : refusals) {
    const ProcessResult r = RunProcess(kProgram, row.args, ClosedInput{});
    EXPECT_EQ(r.out, row.message + "\n") << row.name;
    EXPECT_EQ(r.err, "Error: " + row.message + "\n" + kPubkeyUsage + "\n") << row.name;
    EXPECT_EQ(r.exitStatus, 1) << row.name;
  }
}

TEST_F(PassphraseFiles, OpenSslsConfigurationIsNeverRead) {
  // A configuration that, once loaded, leaves OpenSSL no SHA-512 (it asks
  // every algorithm for a FIPS provider there is none of): the BIP-39 seed
  // must not depend on what OPENSSL_CONF names.
  const std::string config = Write(
      "openssl_conf = openssl_init\n[openssl_init]\nalg_section = evp\n"
      "[evp]\ndefault_properties = \"fips=yes\"\n");
  const std::string words =
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
      "abandon about";
  std::string command;
  for (const std::string& word : BuiltProgramCommand(kProgram)) command += word + " ";
  const ProcessResult r =
      RunHostProcess("/bin/sh", {"-c", "echo '" + words + "' | OPENSSL_CONF=" + config + " " + command +
                                           "portfolio account create --words - --index 0"});
  const ProcessResult plain = RunProcess(kProgram, CreateArgs({"--words", "-", "--index", "0"}), PipedInput{words});
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitStatus, 0);
}

}  // namespace
}  // namespace orsolan::tests::e2e
