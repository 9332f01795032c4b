// Hostile command lines through the real binary, beyond what the shell, seed
// and account tables already cover: seeds of every awkward length, integer
// texts at and past the 64-bit limits in every base, invalid UTF-8 and
// control characters in command words, flag names and values, the longest
// argument Linux passes (128 KiB) in every role, and 10,000 arguments. Each
// row compares standard output, standard error and the exit status exactly;
// keys and mnemonics expected for odd seeds come from the vault core itself.
#include <algorithm>
#include <string>
#include <vector>

#include "lib/hex/hex.hpp"
#include "orsolan.hpp"
#include "tests/e2e/e2e.hpp"
#include "tests/support/args.hpp"

namespace orsolan::tests::e2e {
namespace {

// The longest single argument: MAX_ARG_STRLEN is 128 KiB with the NUL.
constexpr std::size_t kLongest = 128 * 1024 - 1;

std::vector<std::uint8_t> SeedOf(std::size_t bytes) {
  std::vector<std::uint8_t> seed(bytes);
  for (std::size_t i = 0; i < bytes; ++i) seed[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return seed;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) { return lib::hex::EncodeToString(bytes); }

// The key line the program must print, from the vault core in this process.
std::string KeyLine(const std::vector<std::uint8_t>& seed, std::int64_t index) {
  if (!initBLS()) return "<the BLS layer did not start>";
  const auto key = CreateAccount(std::span<const std::uint8_t>(seed), index);
  return key ? lib::hex::EncodeToString(key->span()) + "\n" : "<no key: " + key.error().Text() + ">";
}

const std::string kTooShort = "failed to create account: seed must be at least 128 bits";
const std::string kEntropy = "failed to generate mnemonic from seed: Entropy length must be [128, 256] and a multiple of 32";
const std::string kSeed32 = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";

std::string InvalidIndexArgument(const std::string& text, const std::string& why) {
  return "invalid argument \"" + text + "\" for \"--index\" flag: parsing \"" + text + "\": " + why;
}

// A text of the parser's messages that holds 16 hex digits in a row, as they
// show it: one x per character.
std::string Withheld(const std::string& text) { return std::string(text.size(), 'x'); }

std::string InvalidIndex(const std::string& decimal) {
  return "failed to create account: invalid index \"" + decimal + "\" at path component 5";
}

std::vector<Case> SeedLengthCases() {
  std::vector<Case> cases;
  for (const std::size_t bytes : {15U, 16U, 17U, 31U, 32U, 33U, 64U, 4096U}) {
    const auto seed = SeedOf(bytes);
    const std::string n = std::to_string(bytes) + " bytes";
    if (bytes < 16) {
      cases.push_back(Failure("account of " + n, CreateArgs({"--seed", Hex(seed), "--index", "1"}), kTooShort, kCreateUsage));
    } else {
      cases.push_back({"account of " + n, CreateArgs({"--seed", Hex(seed), "--index", "1"}), KeyLine(seed, 1), "", 0});
    }
    if (bytes == 16 || bytes == 32) {
      const auto mnemonic = SeedToMnemonic(seed);
      cases.push_back({"mnemonic of " + n, GenerateArgs({"--mnemonic", "--seed", Hex(seed)}),
                       mnemonic ? std::string(mnemonic->view()) + "\n" : "<no mnemonic>", "", 0});
    } else {
      cases.push_back(Failure("mnemonic of " + n, GenerateArgs({"--mnemonic", "--seed", Hex(seed)}), kEntropy, kGenerateUsage));
    }
  }
  return cases;
}
TEST(BadInput, SeedLengths) {
  for (const Case& c : SeedLengthCases()) ExpectRun(c);
}

std::vector<Case> IntegerLimitCases() {
  const auto seed = SeedOf(32);
  const std::string s = Hex(seed);
  const auto index = [&](const std::string& text) { return CreateArgs({"--seed", s, "--index", text}); };
  const std::string range = "value out of range";
  const std::string max = "9223372036854775807";
  const std::string min = "-9223372036854775808";
  return {
      {"the largest index that leads to a key", index("2147483647"), KeyLine(seed, 2147483647), "", 0},
      {"the largest index in hexadecimal", index("0x7FFFFFFF"), KeyLine(seed, 2147483647), "", 0},
      {"a zero with a minus sign", index("-0"), KeyLine(seed, 0), "", 0},
      {"128 KiB of zeros is octal zero", index(std::string(kLongest, '0')),
       KeyLine(seed, 0), "", 0},
      Failure("2^63 - 1 parses and is no index", index(max), InvalidIndex(max), kCreateUsage),
      Failure("2^63 - 1 with separators", index("9_223_372_036_854_775_807"), InvalidIndex(max), kCreateUsage),
      Failure("2^63 - 1 in hexadecimal", index("0x7fff_ffff_ffff_ffff"), InvalidIndex(max), kCreateUsage),
      Failure("2^63 - 1 in octal", index("0o777777777777777777777"), InvalidIndex(max), kCreateUsage),
      Failure("2^63 - 1 in old-style octal", index("0777777777777777777777"), InvalidIndex(max), kCreateUsage),
      Failure("2^63 - 1 in binary", index("0b" + std::string(63, '1')), InvalidIndex(max), kCreateUsage),
      Failure("-2^63 in hexadecimal", index("-0x8000000000000000"), InvalidIndex(min), kCreateUsage),
      Failure("-2^63 in binary", index("-0b1" + std::string(63, '0')), InvalidIndex(min), kCreateUsage),
      Failure("2^63 in hexadecimal", index("0x8000000000000000"),
              InvalidIndexArgument(Withheld("0x8000000000000000"), range), kCreateUsage),
      Failure("2^63 in octal", index("0o1000000000000000000000"),
              InvalidIndexArgument(Withheld("0o1000000000000000000000"), range), kCreateUsage),
      Failure("2^63 in binary", index("0b1" + std::string(63, '0')),
              InvalidIndexArgument(Withheld("0b1" + std::string(63, '0')), range), kCreateUsage),
      Failure("-2^63 - 1", index("-9223372036854775809"), InvalidIndexArgument(Withheld("-9223372036854775809"), range),
              kCreateUsage),
      Failure("2^64 - 1", index("18446744073709551615"), InvalidIndexArgument(Withheld("18446744073709551615"), range),
              kCreateUsage),
      Failure("2^64", index("0x10000000000000000"), InvalidIndexArgument(Withheld("0x10000000000000000"), range), kCreateUsage),
      Failure("128 KiB of digits", index(std::string(kLongest, '9')),
              InvalidIndexArgument(Withheld(std::string(kLongest, '9')), range), kCreateUsage),
      Failure("128 KiB of hexadecimal digits", index("0x" + std::string(kLongest - 2, 'f')),
              InvalidIndexArgument(Withheld("0x" + std::string(kLongest - 2, 'f')), range), kCreateUsage),
      Failure("an overlong number with a bad last digit is a syntax error", index(std::string(100, '9') + "a"),
              InvalidIndexArgument(Withheld(std::string(100, '9') + "a"), "invalid syntax"), kCreateUsage),
      Failure("a doubled separator", index("1__0"), InvalidIndexArgument("1__0", "invalid syntax"), kCreateUsage),
      Failure("a trailing separator", index("10_"), InvalidIndexArgument("10_", "invalid syntax"), kCreateUsage),
      Failure("a prefix alone", index("0x"), InvalidIndexArgument("0x", "invalid syntax"), kCreateUsage),
      Failure("white space around the number", index(" 1"), InvalidIndexArgument(" 1", "invalid syntax"),
              kCreateUsage),
      Failure("two signs", index("+-1"), InvalidIndexArgument("+-1", "invalid syntax"), kCreateUsage),
  };
}
TEST(BadInput, IntegerLimits) {
  for (const Case& c : IntegerLimitCases()) ExpectRun(c);
}

std::vector<Case> BytesCases() {
  return {
      {"invalid UTF-8 below the root ends matching", {"portfolio", "\xff\xfe"}, kPortfolioHelp, "", 0},
      {"invalid UTF-8 as a positional word of a leaf", GenerateArgs({"--seed", "abc", "\xc0\xaf"}), "abc\n", "", 0},
      {"control characters in an echoed seed", GenerateArgs({"--seed", "a\x01\x1b[2J\x7f"}), "a\x01\x1b[2J\x7f\n", "", 0},
      UnknownCommandCase("a lone continuation byte as a command word", {"\x80"}, UnknownCommand("\"\\x80\"")),
      UnknownCommandCase("an escape sequence as a command word", {"\x1b[31mred"}, UnknownCommand("\"\\x1b[31mred\"")),
      UnknownCommandCase("a bell and a backspace", {"a\a\b"}, UnknownCommand("\"a\\a\\b\"")),
      Failure("invalid UTF-8 in a flag name", CreateArgs({"--\xff\xfe"}), "unknown flag: --\"\\xff\\xfe\"", kCreateUsage),
      Failure("a control character in a flag name", CreateArgs({"--in\x01" "dex", "1"}), "unknown flag: --\"in\\x01dex\"",
              kCreateUsage),
      Failure("invalid UTF-8 as a letter", CreateArgs({"-\xff"}), "unknown shorthand flag: '\\xff' in -\"\\xff\"",
              kCreateUsage),
      Failure("a control character as a letter", CreateArgs({"-\x07"}), "unknown shorthand flag: '\\a' in -\"\\a\"",
              kCreateUsage),
      Failure("invalid UTF-8 as an index", CreateArgs({"--seed", kSeed32, "--index", "\xff"}),
              InvalidIndexArgument("\\xff", "invalid syntax"), kCreateUsage),
      Failure("a control character in an index", CreateArgs({"--seed", kSeed32, "--index", "1\n"}),
              InvalidIndexArgument("1\\n", "invalid syntax"), kCreateUsage),
      Failure("a C1 control in an index", CreateArgs({"--seed", kSeed32, "--index", "\xc2\x9b" "1"}),
              InvalidIndexArgument("\\u009b1", "invalid syntax"), kCreateUsage),
      Failure("invalid UTF-8 as an on/off value", GenerateArgs({"--mnemonic=\xff"}),
              "invalid argument \"\\xff\" for \"--mnemonic\" flag: parsing \"\\xff\": invalid syntax", kGenerateUsage),
      Failure("invalid UTF-8 in an account seed", CreateArgs({"--index", "0", "--seed", "00\xe2\x82"}),
              "failed to HEX decode seed: invalid hex character U+FFFD '\xef\xbf\xbd'", kCreateUsage),
      Failure("an escape character in an account seed", CreateArgs({"--index", "0", "--seed", "0\x1b"}),
              "failed to HEX decode seed: invalid hex character U+001B '\\x1b'", kCreateUsage),
      Failure("a tab in an account seed", CreateArgs({"--index", "0", "--seed", "\t0"}),
              "failed to HEX decode seed: invalid hex character U+0009 '\\t'", kCreateUsage),
      Failure("a four-byte character in a seed", CreateArgs({"--index", "0", "--seed", "00\xf0\x9f\x94\x91"}),
              "failed to HEX decode seed: invalid hex character U+1F511 '\xf0\x9f\x94\x91'", kCreateUsage),
  };
}
TEST(BadInput, Bytes) {
  for (const Case& c : BytesCases()) ExpectRun(c);
}

// Words the program echoes in its messages: a seed typed with the wrong
// number of dashes never shows, and no message carries a character a
// terminal would act on or show in another's place. The result line of an
// echoed seed is the one exception: it is the user's text, unchanged.
std::vector<Case> EchoCases() {
  const std::string rlo = "\xe2\x80\xae";   // U+202E, right-to-left override
  const std::string bom = "\xef\xbb\xbf";   // U+FEFF
  const std::string nbsp = "\xc2\xa0";      // U+00A0, a space separator
  const std::string pua = "\xee\x80\x81";   // U+E001, private use
  return {
      Failure("-seed= with one dash", CreateArgs({"--index", "0", "-seed=" + kSeed32}),
              "unknown shorthand flag: 's' in -seed=", kCreateUsage),
      Failure("-seed= for generate", GenerateArgs({"--mnemonic", "-seed=" + kSeed32}),
              "unknown shorthand flag: 's' in -seed=", kGenerateUsage),
      Failure("---seed= with three dashes", CreateArgs({"---seed=" + kSeed32, "--index", "0"}), "bad flag syntax: ---seed=",
              kCreateUsage),
      Failure("---seed and the seed as the next word", CreateArgs({"---seed", kSeed32, "--index", "0"}),
              "bad flag syntax: ---seed", kCreateUsage),
      Failure("-seed and the seed as the next word", CreateArgs({"-seed", kSeed32, "--index", "0"}),
              "unknown shorthand flag: 's' in -seed", kCreateUsage),
      Failure("-seed and the seed before the command words", {"-seed", kSeed32, "portfolio", "account", "create", "--index", "0"},
              "unknown shorthand flag: 's' in -seed", kCreateUsage),
      Failure("---seed and the seed before the command words",
              {"---seed", kSeed32, "portfolio", "account", "create", "--index", "0"}, "bad flag syntax: ---seed",
              kCreateUsage),
      Failure("-seed and the seed between the command words",
              {"portfolio", "-seed", kSeed32, "seed", "generate", "--mnemonic"}, "unknown shorthand flag: 's' in -seed",
              kGenerateUsage),
      Failure("-index and its value before the command words", {"-index", "0", "portfolio", "account", "create"},
              "unknown shorthand flag: 'i' in -index", kCreateUsage),
      Failure("--Seed= in the wrong case", CreateArgs({"--Seed=" + kSeed32}), "unknown flag: --Seed", kCreateUsage),
      Failure("--seed= under a group", {"portfolio", "account", "--seed=" + kSeed32}, "unknown flag: --seed",
              kAccountGroupHelp.substr(kAccountGroupHelp.find("Usage:"))),
      Failure("an escape sequence in a flag name", {"--a\x1b[2J"}, "unknown flag: --\"a\\x1b[2J\"", kRootUsage),
      Failure("an escape sequence in a letter run", CreateArgs({"-x\x1b[2J"}), "unknown shorthand flag: 'x' in -\"x\\x1b[2J\"",
              kCreateUsage),
      Failure("an escape sequence in bad flag syntax", GenerateArgs({"---\x1b[2J=" + kSeed32}),
              "bad flag syntax: \"---\\x1b[2J=\"", kGenerateUsage),
      Failure("a right-to-left override in a flag name", CreateArgs({"--" + rlo + "xedni"}),
              "unknown flag: --\"\\u202exedni\"", kCreateUsage),
      Failure("a byte order mark before a flag name", CreateArgs({"--" + bom + "index", "0"}),
              "unknown flag: --\"\\ufeffindex\"", kCreateUsage),
      Failure("a no-break space in a flag name", CreateArgs({"--in" + nbsp + "dex", "0"}),
              "unknown flag: --\"in\\u00a0dex\"", kCreateUsage),
      Failure("a private-use letter", CreateArgs({"-" + pua}), "unknown shorthand flag: '\\ue001' in -\"\\ue001\"",
              kCreateUsage),
      Failure("a non-ASCII letter in a flag name is kept", CreateArgs({"--\xc3\xadndex", "0"}), "unknown flag: --\xc3\xadndex",
              kCreateUsage),
      UnknownCommandCase("a right-to-left override in a command word", {"port" + rlo + "folio"},
                         UnknownCommand("\"port\\u202efolio\"")),
      Failure("a byte order mark in an index", CreateArgs({"--seed", kSeed32, "--index", bom + "1"}),
              InvalidIndexArgument("\\ufeff1", "invalid syntax"), kCreateUsage),
      Failure("a right-to-left override in an account seed", CreateArgs({"--index", "0", "--seed", "00" + rlo}),
              "failed to HEX decode seed: invalid hex character U+202E '\\u202e'", kCreateUsage),
      Failure("a no-break space in a mnemonic seed", GenerateArgs({"--mnemonic", "--seed", nbsp}),
              "failed to hex decode the seed flag value: invalid hex character U+00A0 '\\u00a0'", kGenerateUsage),
      {"a tab in a help topic", {"help", "a\tb"}, "", "Unknown help topic [\"a\\tb\"]\n" + kRootUsageWithoutFlags, 0},
      {"a right-to-left override in a help topic", {"help", rlo + "x", "y"}, "",
       "Unknown help topic [\"\\u202ex\" `y`]\n" + kRootUsageWithoutFlags, 0},
      {"a non-ASCII help topic in back quotes", {"help", "portf\xc3\xb6lio"}, "",
       "Unknown help topic [`portf\xc3\xb6lio`]\n" + kRootUsageWithoutFlags, 0},
      {"an echoed seed is the user's text", GenerateArgs({"--seed", "\x1b[2J" + rlo + bom + "\t"}),
       "\x1b[2J" + rlo + bom + "\t\n", "", 0},
  };
}
TEST(BadInput, Echoes) {
  for (const Case& c : EchoCases()) ExpectRun(c);
}

// A seed typed where the parser expects a word of its own (a command, a help
// topic, an integer or on/off value, a letter run, a flag name) is never
// echoed: a word that holds 16 hex digits in a row shows as one x per
// character, on both streams. Shorter runs, and results, are shown as ever.
std::vector<Case> MisplacedSeedCases() {
  const std::string x64(64, 'x');
  std::string slipped = kSeed32;
  slipped[20] = 'g';
  return {
      UnknownCommandCase("a seed as a command word", {kSeed32}, UnknownCommand("\"" + x64 + "\"")),
      UnknownCommandCase("a seed with a slip as a command word", {slipped, "portfolio"},
                         UnknownCommand("\"" + x64 + "\"")),
      UnknownCommandCase("a seed in upper case as a command word", {"0X" + std::string(30, 'A')},
                         UnknownCommand("\"" + std::string(32, 'x') + "\"")),
      {"a seed as a help topic", {"help", kSeed32, "portfolio"}, "",
       "Unknown help topic [`" + x64 + "` `portfolio`]\n" + kRootUsageWithoutFlags, 0},
      {"a seed in a help topic that needs quotes", {"help", "\t" + kSeed32}, "",
       "Unknown help topic [`" + std::string(65, 'x') + "`]\n" + kRootUsageWithoutFlags, 0},
      Failure("a seed and an index swapped", CreateArgs({"--index", kSeed32, "--seed", "5"}),
              InvalidIndexArgument(x64, "invalid syntax"), kCreateUsage),
      Failure("a seed joined to the index flag", CreateArgs({"--seed", kSeed32, "--index=" + kSeed32}),
              InvalidIndexArgument(x64, "invalid syntax"), kCreateUsage),
      Failure("a seed as the on/off value", GenerateArgs({"--mnemonic=" + kSeed32}),
              "invalid argument \"" + x64 + "\" for \"--mnemonic\" flag: parsing \"" + x64 + "\": invalid syntax",
              kGenerateUsage),
      Failure("a seed as the help flag's value", GenerateArgs({"--help=" + kSeed32}),
              "invalid argument \"" + x64 + "\" for \"-h, --help\" flag: parsing \"" + x64 + "\": invalid syntax",
              kGenerateUsage),
      Failure("a seed as a letter run", CreateArgs({"-" + kSeed32, "--index", "0"}),
              "unknown shorthand flag: 'x' in -" + x64, kCreateUsage),
      Failure("a seed after a known letter", GenerateArgs({"-h" + kSeed32}), "unknown shorthand flag: 'x' in -" + x64,
              kGenerateUsage),
      Failure("a seed as a letter run before a command word", {"-" + kSeed32, "portfolio"},
              "unknown shorthand flag: 'x' in -" + x64, kPortfolioUsage),
      Failure("a seed as a flag name", CreateArgs({"--" + kSeed32, "--index", "0"}), "unknown flag: --" + x64,
              kCreateUsage),
      Failure("a seed after three dashes", CreateArgs({"---" + kSeed32}), "bad flag syntax: " + std::string(67, 'x'),
              kCreateUsage),
      Failure("15 hex digits and a slip are shown", CreateArgs({"--seed", kSeed32, "--index", "0x7ffffffffffffffg"}),
              InvalidIndexArgument("0x7ffffffffffffffg", "invalid syntax"), kCreateUsage),
      {"a hex seed echoed as the result is the user's text", GenerateArgs({"--seed", kSeed32}), kSeed32 + "\n", "", 0},
  };
}
TEST(BadInput, MisplacedSeeds) {
  for (const Case& c : MisplacedSeedCases()) ExpectRun(c);
}

std::vector<Case> LongestArgumentCases() {
  const auto seed = SeedOf(kLongest / 2);
  std::string badLast = Hex(seed);
  badLast.back() = 'x';
  std::string badFirst = Hex(seed);
  badFirst.front() = 'G';
  const std::string flagWord = "--index=" + std::string(kLongest - 8, '1');
  return {
      {"a 128 KiB seed gives its key", CreateArgs({"--index", "5", "--seed", Hex(seed)}), KeyLine(seed, 5), "", 0},
      {"a 128 KiB joined seed gives its key",
       CreateArgs({"--index", "5", "--seed=" + Hex(SeedOf((kLongest - 7) / 2))}), KeyLine(SeedOf((kLongest - 7) / 2), 5),
       "", 0},
      Failure("a 128 KiB seed bad at its end names one character", CreateArgs({"--index", "5", "--seed", badLast + "0"}),
              "failed to HEX decode seed: invalid hex character U+0078 'x'", kCreateUsage),
      Failure("a 128 KiB seed bad at its start names one character", CreateArgs({"--index", "5", "--seed", badFirst}),
              "failed to HEX decode seed: invalid hex character U+0047 'G'", kCreateUsage),
      Failure("a 128 KiB seed of odd length", CreateArgs({"--index", "5", "--seed", std::string(kLongest, 'A')}),
              "failed to HEX decode seed: odd length hex string", kCreateUsage),
      Failure("a 128 KiB joined index", CreateArgs({"--seed", kSeed32, flagWord}),
              InvalidIndexArgument(Withheld(std::string(kLongest - 8, '1')), "value out of range"), kCreateUsage),
      Failure("a 128 KiB on/off value", GenerateArgs({"--mnemonic=" + std::string(kLongest - 11, 't')}),
              "invalid argument \"" + std::string(kLongest - 11, 't') + "\" for \"--mnemonic\" flag: parsing \"" +
                  std::string(kLongest - 11, 't') + "\": invalid syntax",
              kGenerateUsage),
      Failure("a 128 KiB run of letters", GenerateArgs({"-" + std::string(kLongest - 2, 'h') + "z"}),
              "unknown shorthand flag: 'z' in -z", kGenerateUsage),
      Failure("128 KiB of dashes", GenerateArgs({std::string(kLongest, '-')}),
              "bad flag syntax: " + std::string(kLongest, '-'), kGenerateUsage),
      {"a 128 KiB help topic", {"help", std::string(kLongest, '\x01')}, "",
       "Unknown help topic [\"" + [] {
         std::string q;
         for (std::size_t i = 0; i < kLongest; ++i) q += "\\x01";
         return q;
       }() + "\"]\n" + kRootUsageWithoutFlags,
       0},
  };
}
TEST(BadInput, LongestArgument) {
  for (const Case& c : LongestArgumentCases()) ExpectRun(c);
}

std::vector<Case> ManyArgumentCases() {
  const auto seed = SeedOf(32);
  const std::string s = Hex(seed);
  std::vector<std::string> repeated = CreateArgs({});
  for (int i = 0; i < 5000; ++i) {
    repeated.push_back("--index");
    repeated.push_back(std::to_string(i));
  }
  repeated.push_back("--seed=" + s);
  std::vector<std::string> seedsFirst;
  for (int i = 0; i < 5000; ++i) {
    seedsFirst.push_back("--seed");
    seedsFirst.push_back(i % 2 == 0 ? "00" : s);
  }
  seedsFirst.insert(seedsFirst.end(), {"portfolio", "account", "create", "--index", "7"});
  std::vector<std::string> invalid = CreateArgs({"--seed", s, "--index", "2"});
  invalid.insert(invalid.end(), 10000, "\xff\x01");
  std::vector<std::string> letters = GenerateArgs({});
  letters.insert(letters.end(), 9999, "-h");
  letters.push_back("-q");
  std::vector<std::string> empties(10000, "");
  return {
      {"the last of 5,000 indices counts", repeated, KeyLine(seed, 4999), "", 0},
      {"10,000 words before the command words", seedsFirst, KeyLine(seed, 7), "", 0},
      {"10,000 invalid words are positional and ignored", invalid, KeyLine(seed, 2), "", 0},
      Failure("10,000 letters, the last unknown", letters, "unknown shorthand flag: 'q' in -q", kGenerateUsage),
      {"10,000 empty words show the root help", empties, kRootHelp, "", 0},
  };
}
TEST(BadInput, ManyArguments) {
  for (const Case& c : ManyArgumentCases()) ExpectRun(c);
}

// Every shape a secret typed where a word was expected may take is kept out
// of both streams: a seed in groups of digits (whatever separates them), as
// help topics, as a command word or as a flag's value, and a mnemonic.
struct ShapeCase {
  const char* name;
  std::vector<std::string> args;
};

std::string InGroups(std::size_t size, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < kSeed32.size(); i += size) out += (i == 0 ? "" : separator) + kSeed32.substr(i, size);
  return out;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t space = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, space - at));
    at = space + 1;
  }
  return words;
}

const std::string kMnemonic = "legal winner thank year wave sausage worth useful legal winner thank yellow";

TEST(BadInput, SecretShapesAreWithheld) {
  std::vector<std::string> helpTopics = {"help"};
  for (const std::string& group : Split(InGroups(8, " "))) helpTopics.push_back(group);
  std::vector<std::string> mnemonicWords = {"help"};
  for (const std::string& word : Split(kMnemonic)) mnemonicWords.push_back(word);
  const std::vector<ShapeCase> cases = {
      {"help topics of eight digits", helpTopics},
      {"a command word in groups joined by dashes", {InGroups(4, "-")}},
      {"a command word in groups joined by zero-width spaces", {InGroups(4, "\u200b"), "portfolio"}},
      {"a command word in groups joined by no-break spaces", {InGroups(5, "\u00a0"), "portfolio"}},
      {"an index in groups", {"portfolio", "account", "create", "--seed", kSeed32, "--index", InGroups(4, ":")}},
      {"a mnemonic as the index", {"portfolio", "account", "create", "--seed", kSeed32, "--index", kMnemonic}},
      {"a mnemonic as a command word", {kMnemonic}},
      {"a mnemonic as help topics", mnemonicWords},
      {"a mnemonic in capitals after a flag's name",
       {"portfolio", "account", "create", "--seed", kSeed32, "--index=LEGAL WINNER THANK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = RunProgram(c.args);
    const std::string shown = r.out + r.err;
    EXPECT_FALSE(shown.empty());
    for (std::size_t i = 0; i + 4 <= kSeed32.size(); i += 4) {
      EXPECT_EQ(shown.find(kSeed32.substr(i, 4)), std::string::npos) << shown;
    }
    for (const char* word : {"legal", "winner", "thank", "sausage", "LEGAL", "WINNER"}) {
      EXPECT_EQ(shown.find(word), std::string::npos) << shown;
    }
  }
}

}  // namespace
}  // namespace orsolan::tests::e2e
