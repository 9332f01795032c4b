// `--seed -` through the real binary: the seed text read from standard input
// gives exactly what the same text on the command line gives, and every way
// the input can be missing, too long or unreadable fails under its own
// context, never by making a new seed.
#include <cctype>
#include <string>
#include <vector>

#include "tests/e2e/e2e.hpp"
#include "tests/support/args.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan::tests::e2e {
namespace {

const std::string kReadContext = "failed to read the seed from standard input: ";

std::vector<std::string> Create(const std::string& seed, const std::string& index) {
  return CreateArgs({"--seed", seed, "--index", index});
}

std::vector<std::string> Mnemonic(const std::string& seed) { return GenerateArgs({"--mnemonic", "--seed", seed}); }

struct InputCase {
  Case expected;
  ProcessInput input;
};

void ExpectRunWith(const InputCase& c) {
  const ProcessResult r = RunProcess(kProgram, c.expected.args, c.input);
  EXPECT_EQ(r.termSignal, 0) << c.expected.name;
  EXPECT_EQ(r.out, c.expected.out) << c.expected.name << ": stdout";
  EXPECT_EQ(r.err, c.expected.err) << c.expected.name << ": stderr";
  EXPECT_EQ(r.exitStatus, c.expected.exitStatus) << c.expected.name << ": exit status";
}

// Each known-answer seed, piped with each line ending, gives the answer the
// vectors give for it on the command line.
TEST(SeedFromStandardInput, GivesTheKnownAnswers) {
  const auto eip2333 = LoadVectors("eip2333-draft.json");
  const auto bip39 = LoadVectors("bip39-official.json");
  ASSERT_FALSE(eip2333["account_path"].empty());
  ASSERT_FALSE(bip39["cases"].empty());
  for (const std::string ending : {"", "\n", "\r\n"}) {
    for (const auto& v : eip2333["account_path"]) {
      const std::string seed = v["seed"];
      const std::string index = std::to_string(v["index"].get<long long>());
      ExpectRunWith({{"key of " + seed + " ending " + ending, Create("-", index), v["key_hex"].get<std::string>() + "\n",
                      "", 0},
                     PipedInput{seed + ending}});
    }
    for (const auto& v : bip39["cases"]) {
      const std::string entropy = v["entropy"];
      ExpectRunWith({{"mnemonic of " + entropy + " ending " + ending, Mnemonic("-"),
                      v["mnemonic"].get<std::string>() + "\n", "", 0},
                     PipedInput{entropy + ending}});
    }
  }
}

TEST(SeedFromStandardInput, ReadsOneLineAndFailsAsTheCommandLineWould) {
  const auto bip39 = LoadVectors("bip39-official.json");
  const std::string entropy = bip39["cases"][0]["entropy"];
  const std::string words = bip39["cases"][0]["mnemonic"].get<std::string>() + "\n";
  std::string upper = bip39["cases"][1]["entropy"];  // 7f7f...: letters among the digits
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string upperWords = bip39["cases"][1]["mnemonic"].get<std::string>() + "\n";
  const std::string tooLong(131073, 'a');
  const std::string longest(131072, 'a');  // valid digits: too long a seed, not too long a text
  const std::vector<InputCase> rows = {
      {{"empty lines after the line", Mnemonic("-"), words, "", 0}, PipedInput{entropy + "\n\r\n\n"}},
      // A seed wrapped over two lines: its first line alone is a valid
      // seed, whose key would be the wrong one.
      {Failure("a second line", Mnemonic("-"), kReadContext + "more than one line", kGenerateUsage),
       PipedInput{entropy + "\nzz\n"}},
      {Failure("a seed wrapped over two lines", Create("-", "0"), kReadContext + "more than one line", kCreateUsage),
       PipedInput{entropy + "\r\n" + entropy + "\r\n"}},
      {{"upper-case digits", Mnemonic("-"), upperWords, "", 0}, PipedInput{upper + "\n"}},
      {Failure("a \\r that ends no line stays", Mnemonic("-"),
               "failed to hex decode the seed flag value: invalid hex character U+000D '\\r'", kGenerateUsage),
       PipedInput{entropy + "\r"}},
      {Failure("no input to create", Create("-", "0"), kReadContext + "no input", kCreateUsage), PipedInput{""}},
      {Failure("no input to a mnemonic", Mnemonic("-"), kReadContext + "no input", kGenerateUsage), PipedInput{""}},
      {Failure("an empty line to create", Create("-", "0"), "failed to create account: seed must be at least 128 bits",
               kCreateUsage),
       PipedInput{"\n"}},
      // On the command line an empty text makes a new seed; read, it is a
      // seed with no bytes, which has no mnemonic.
      {Failure("an empty line to a mnemonic", Mnemonic("-"),
               "failed to generate mnemonic from seed: Entropy length must be [128, 256] and a multiple of 32",
               kGenerateUsage),
       PipedInput{"\r\n"}},
      {Failure("a bad digit", Create("-", "0"), "failed to HEX decode seed: invalid hex character U+0067 'g'",
               kCreateUsage),
       PipedInput{"g0\n"}},
      {Failure("an odd length", Mnemonic("-"), "failed to hex decode the seed flag value: odd length hex string",
               kGenerateUsage),
       PipedInput{"000\n"}},
      {Failure("the longest text", Mnemonic("-"),
               "failed to generate mnemonic from seed: Entropy length must be [128, 256] and a multiple of 32",
               kGenerateUsage),
       PipedInput{longest + "\r\n"}},
      {Failure("a text too long", Create("-", "0"), kReadContext + "more than 131072 bytes", kCreateUsage),
       PipedInput{tooLong}},
      {Failure("a text too long before its line break", Mnemonic("-"), kReadContext + "more than 131072 bytes",
               kGenerateUsage),
       PipedInput{tooLong + "\n"}},
      {Failure("a text far too long", Create("-", "0"), kReadContext + "more than 131072 bytes", kCreateUsage),
       PipedInput{std::string(1U << 20U, '0')}},
      {Failure("standard input closed", Create("-", "0"), kReadContext + "Bad file descriptor", kCreateUsage),
       ClosedInput{}},
      {Failure("standard input a directory", Mnemonic("-"), kReadContext + "Is a directory", kGenerateUsage),
       OpenedInput{"/"}},
      {{"without --mnemonic the text is shown, not read",
        {"portfolio", "seed", "generate", "--seed", "-"},
        "-\n",
        "",
        0},
       PipedInput{entropy + "\n"}},
      {{"help is shown without reading",
        {"portfolio", "account", "create", "--seed", "-", "--help"},
        kCreateHelp,
        "",
        0},
       ClosedInput{}},
  };
  for (const auto& row : rows) ExpectRunWith(row);
}

}  // namespace
}  // namespace orsolan::tests::e2e
