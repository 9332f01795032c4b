// The vault core and the hex codec leave no secret behind: every key on the
// derivation path goes through a buffer that is wiped, and once an operation
// has returned neither the heap nor the stack frames it used hold the seed,
// a key, a lamport chunk or a mnemonic. Three independent views, each
// needing no knowledge of how the buffers are laid out: the wipe log (what
// was wiped), the heap watch (what was freed or kept without being wiped)
// and the dead stack (what the returned frames still hold).
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/eip2333/eip2333.hpp"
#include "lib/hex/hex.hpp"
#include "orsolan.hpp"
#include "tests/support/dead_stack.hpp"
#include "tests/support/heap_watch.hpp"
#include "tests/support/hex.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/vectors.hpp"
#include "tests/support/wipe_log.hpp"

namespace orsolan {
namespace {

using Bytes = std::vector<std::uint8_t>;
using tests::DeadStack;
using tests::WipeLog;

Bytes FromHex(std::string_view text) { return tests::BytesFromHex(text); }

Bytes ToBytes(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

// A named value that must not be left behind.
struct Secret {
  std::string name;
  Bytes bytes;
};

// Runs an operation with all three views on and checks that the secrets were
// left nowhere. `wiped` must each have gone through a wiped buffer.
void ExpectNothingLeftBehind(const std::vector<Secret>& secrets, const std::vector<Secret>& wiped, auto operation) {
  std::vector<Bytes> patterns;
  std::vector<std::size_t> owner;  // the secret each pattern is a piece of
  for (std::size_t i = 0; i < secrets.size(); ++i) {
    for (auto& half : tests::Halves(secrets[i].bytes)) {
      patterns.push_back(std::move(half));
      owner.push_back(i);
    }
  }
  DeadStack stack;
  const WipeLog log;
  tests::ArmHeapWatch(patterns);
  stack.Run(operation);
  const tests::HeapReport heap = tests::DisarmHeapWatch();

  ASSERT_FALSE(log.Overflowed());
  EXPECT_TRUE(log.AllZeroAfter());
  EXPECT_TRUE(stack.Touched());
  EXPECT_TRUE(heap.findings.empty()) << heap.Describe();
  for (const auto& f : heap.findings) ADD_FAILURE() << "on the heap: " << secrets[owner[f.pattern]].name;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    EXPECT_FALSE(stack.Holds(patterns[i])) << "left on the stack: " << secrets[owner[i]].name;
  }
  for (const auto& s : wiped) EXPECT_TRUE(log.Wiped(s.bytes)) << "never wiped: " << s.name;
}

class Hygiene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(initBLS()); }
};

TEST_F(Hygiene, CreateAccountLeavesNoKeyOrLamportChunkBehind) {
  const auto vector = tests::LoadVectors("eip2333-draft.json")["account_path"][0];
  const Bytes seed = FromHex(vector["seed"].get<std::string>());
  const Bytes key = FromHex(vector["key_hex"].get<std::string>());
  const std::int64_t index = vector["index"].get<std::int64_t>();
  ASSERT_EQ(vector["path"].get<std::string>(), "m/12381/3600/0/0/" + std::to_string(index));

  // Every key along the path, and what each child step derives from its
  // parent: the first and last chunk of both lamport keys, the digest of the
  // first chunk (a piece of the lamport public key) and the compressed key.
  std::vector<Secret> secrets = {{"seed", seed}, {"account key", key}};
  std::vector<Secret> keys;
  auto master = lib::eip2333::DeriveMasterSk(seed);
  ASSERT_TRUE(master.has_value());
  keys.push_back({"master key", ToBytes(master->span())});
  lib::eip2333::SecretKey parent = std::move(*master);
  const std::array<std::uint32_t, 5> path = {12381, 3600, 0, 0, static_cast<std::uint32_t>(index)};
  for (std::size_t step = 0; step < path.size(); ++step) {
    const std::string at = " of step " + std::to_string(step + 1);
    const std::array<std::uint8_t, 4> salt = {
        static_cast<std::uint8_t>(path[step] >> 24U), static_cast<std::uint8_t>(path[step] >> 16U),
        static_cast<std::uint8_t>(path[step] >> 8U), static_cast<std::uint8_t>(path[step])};
    lib::eip2333::SecretKey flipped;
    for (std::size_t i = 0; i < flipped.size(); ++i) flipped[i] = static_cast<std::uint8_t>(~parent[i]);
    for (const auto* ikm : {&parent, &flipped}) {
      const std::string which = ikm == &parent ? "lamport_0" : "lamport_1";
      const std::vector<Bytes> lamport = tests::reference::IkmToLamportSk(ikm->span(), salt);
      secrets.push_back({which + " chunk 0" + at, lamport.front()});
      secrets.push_back({which + " chunk 254" + at, lamport.back()});
      Bytes digest(SHA256_DIGEST_LENGTH);
      SHA256(lamport.front().data(), 32, digest.data());
      secrets.push_back({"digest of " + which + " chunk 0" + at, digest});
    }
    const lib::eip2333::CompressedLamportPk compressed = lib::eip2333::ParentSkToLamportPk(parent, path[step]);
    secrets.push_back({"compressed lamport key" + at, ToBytes(compressed.span())});
    lib::eip2333::SecretKey child = lib::eip2333::DeriveChildSk(parent, path[step]);
    keys.push_back({"key" + at, ToBytes(child.span())});
    parent = std::move(child);
  }
  ASSERT_EQ(keys.back().bytes, key);
  secrets.insert(secrets.end(), keys.begin(), keys.end());

  bool derived = false;
  auto operation = [&] {
    const auto got = CreateAccount(std::span<const std::uint8_t>(seed), index);
    derived = got.has_value() && std::equal(key.begin(), key.end(), got->data());
  };
  ExpectNothingLeftBehind(secrets, keys, operation);
  EXPECT_TRUE(derived);
}

TEST_F(Hygiene, AFailedDerivationLeavesNoKeyBehind) {
  // The walk gets as far as component 5 before it refuses the index.
  const Bytes seed(32, 0x42);
  auto master = lib::eip2333::DeriveMasterSk(seed);
  ASSERT_TRUE(master.has_value());
  const lib::eip2333::SecretKey first = lib::eip2333::DeriveChildSk(*master, 12381);
  const std::vector<Secret> keys = {{"master key", ToBytes(master->span())}, {"key of step 1", ToBytes(first.span())}};
  std::vector<Secret> secrets = keys;
  secrets.push_back({"seed", seed});
  std::string error;
  auto operation = [&] {
    const auto got = CreateAccount(std::span<const std::uint8_t>(seed), -1);
    if (!got) error = got.error().Text();
  };
  ExpectNothingLeftBehind(secrets, keys, operation);
  EXPECT_EQ(error, "invalid index \"-1\" at path component 5");
}

TEST_F(Hygiene, SeedToMnemonicLeavesNoSeedChecksumOrMnemonicBehind) {
  const auto vector = tests::LoadVectors("bip39-official.json")["cases"].back();
  const Bytes seed = FromHex(vector["entropy"].get<std::string>());
  const std::string mnemonic = vector["mnemonic"];
  ASSERT_EQ(seed.size(), 32U);
  Bytes digest(SHA256_DIGEST_LENGTH);
  SHA256(seed.data(), seed.size(), digest.data());
  // The mnemonic's first words alone would already give much of the seed away.
  const std::string firstWords = mnemonic.substr(0, mnemonic.find(' ', mnemonic.find(' ') + 1));
  const std::vector<Secret> secrets = {{"seed", seed},
                                       {"checksum digest", digest},
                                       {"mnemonic", tests::BytesOf(mnemonic)},
                                       {"first two words", tests::BytesOf(firstWords)}};
  bool encoded = false;
  auto operation = [&] {
    const auto got = SeedToMnemonic(seed);
    encoded = got.has_value() && got->view() == mnemonic;
  };
  ExpectNothingLeftBehind(secrets, {{"mnemonic", tests::BytesOf(mnemonic)}, {"checksum digest", digest}}, operation);
  EXPECT_TRUE(encoded);
}

TEST_F(Hygiene, GenerateNewSeedWipesTheSeedWhenReleased) {
  const WipeLog log;
  Bytes copy;
  {
    const auto seed = GenerateNewSeed();
    ASSERT_TRUE(seed.has_value());
    copy = ToBytes(seed->span());
  }
  EXPECT_TRUE(log.Wiped(copy));
}

TEST_F(Hygiene, HexDecodingAndEncodingLeaveNoBytesBehind) {
  Bytes secretBytes(40);
  for (std::size_t i = 0; i < secretBytes.size(); ++i) secretBytes[i] = static_cast<std::uint8_t>(0x80 + 3 * i);
  const std::string text = lib::hex::EncodeToString(secretBytes);
  const std::vector<Secret> secrets = {{"decoded bytes", secretBytes}, {"first 16 bytes", Bytes(secretBytes.begin(), secretBytes.begin() + 16)}};

  bool decoded = false;
  auto decode = [&] {
    const auto got = lib::hex::Decode(text);
    decoded = got.has_value() && std::equal(secretBytes.begin(), secretBytes.end(), got->data());
  };
  ExpectNothingLeftBehind(secrets, {secrets[0]}, decode);
  EXPECT_TRUE(decoded);

  // A bad character after 16 good bytes: what was decoded so far is wiped.
  const std::string bad = text.substr(0, 32) + "zz" + text.substr(34);
  std::string error;
  auto decodeBad = [&] {
    const auto got = lib::hex::Decode(bad);
    if (!got) error = got.error().Text();
  };
  ExpectNothingLeftBehind(secrets, {secrets[1]}, decodeBad);
  EXPECT_EQ(error, "invalid hex character U+007A 'z'");

  // Into a caller's buffer: nothing of the text is left there on failure.
  std::array<std::uint8_t, 40> out{};
  out.fill(0xCC);
  ASSERT_FALSE(lib::hex::DecodeInto(bad, out).has_value());
  EXPECT_TRUE(std::none_of(out.begin(), out.end(), [](std::uint8_t b) { return b != 0 && b != 0xCC; }));

  const std::vector<Secret> encodedText = {{"hex text", tests::BytesOf(text)}};
  bool encoded = false;
  auto encode = [&] {
    const auto got = lib::hex::Encode(secretBytes);
    encoded = got.view() == text;
  };
  ExpectNothingLeftBehind(encodedText, encodedText, encode);
  EXPECT_TRUE(encoded);
}

// ---- Words -------------------------------------------------------------------

TEST_F(Hygiene, RecoverSeedLeavesNoMnemonicOrSeedBehind) {
  const auto vector = tests::LoadVectors("bip39-official.json")["cases"].back();
  const Bytes seed = FromHex(vector["entropy"].get<std::string>());
  const std::string mnemonic = vector["mnemonic"];
  // Typed as a user might: upper case and extra spaces, so the normalised
  // copy differs from the input.
  std::string typed = "  ";
  for (const char c : mnemonic) typed += c == ' ' ? std::string("   ") : std::string(1, static_cast<char>(c - 32));
  const std::vector<Secret> secrets = {
      {"seed", seed}, {"mnemonic", tests::BytesOf(mnemonic)}, {"typed words", tests::BytesOf(typed)}};
  bool recovered = false;
  auto operation = [&] {
    const auto got = RecoverSeed(typed);
    recovered = got.has_value() && got->size() == seed.size() && std::equal(seed.begin(), seed.end(), got->data());
  };
  ExpectNothingLeftBehind(secrets, {{"seed", seed}, {"mnemonic", tests::BytesOf(mnemonic)}}, operation);
  EXPECT_TRUE(recovered);
}

TEST_F(Hygiene, AStandardWalletLeavesNoMnemonicPassphraseSeedOrKeyBehind) {
  // The wallet whose passphrase NFKD changes: both forms of it are secrets.
  const auto wallet = tests::LoadVectors("eip2334-paths.json")["wallets"][3];
  const std::string mnemonic = wallet["mnemonic"];
  const std::string passphrase = wallet["passphrase"];
  const Bytes nfkd = FromHex(wallet["passphrase_nfkd_utf8"].get<std::string>());
  ASSERT_NE(tests::BytesOf(passphrase), nfkd);
  const Bytes seed = FromHex(wallet["seed"].get<std::string>());
  ASSERT_EQ(seed.size(), 64U);
  const Bytes key = FromHex(wallet["keys"][0]["signing_sk"].get<std::string>());
  ASSERT_EQ(wallet["keys"][0]["index"], 0);
  const std::vector<Secret> secrets = {{"mnemonic", tests::BytesOf(mnemonic)},
                                       {"passphrase", tests::BytesOf(passphrase)},
                                       {"NFKD passphrase", nfkd},
                                       {"BIP-39 seed", seed},
                                       {"signing key", key}};
  bool derived = false;
  auto operation = [&] {
    const auto standard = StandardSeedOf(mnemonic, passphrase);
    if (!standard) return;
    const auto got = CreateStandardAccount(standard->span(), 0);
    derived = got.has_value() && std::equal(key.begin(), key.end(), got->data());
  };
  ExpectNothingLeftBehind(
      secrets,
      {{"mnemonic", tests::BytesOf(mnemonic)}, {"NFKD passphrase", nfkd}, {"BIP-39 seed", seed}, {"signing key", key}},
      operation);
  EXPECT_TRUE(derived);
}

}  // namespace
}  // namespace orsolan
