// The scrub of secret values from the process's arguments: exactly the
// values of the secret flags, in every form the parser takes them, and
// nothing else.
#include "cli/util/argvscrub/argvscrub.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/argv.hpp"

namespace orsolan::cli::util::argvscrub {
namespace {

using tests::Argv;

struct ScrubRow {
  const char* name;
  std::vector<std::string> words;
  std::vector<std::string> scrubbed;
};

TEST(ScrubSecretValues, TakesOutExactlyTheSeedValues) {
  const std::string x64(64, 'x');
  const std::string seed = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";
  const std::vector<ScrubRow> rows = {
      {"the word after --seed",
       {"portfolio", "account", "create", "--seed", seed, "--index", "0"},
       {"portfolio", "account", "create", "--seed", x64, "--index", "0"}},
      {"the text after --seed=",
       {"portfolio", "account", "create", "--index=0", "--seed=" + seed},
       {"portfolio", "account", "create", "--index=0", "--seed=" + x64}},
      {"every occurrence, before the command words too",
       {"--seed", "ab", "portfolio", "seed", "generate", "--mnemonic", "--seed=cdef"},
       {"--seed", "xx", "portfolio", "seed", "generate", "--mnemonic", "--seed=xxxx"}},
      {"a value that looks like a flag is a value", {"--seed", "--index", "5"}, {"--seed", "xxxxxxx", "5"}},
      {"a value that is --seed is a value, not a flag", {"--seed", "--seed", "ab"}, {"--seed", "xxxxxx", "ab"}},
      {"each byte of an invalid UTF-8 value",
       {"--seed=\xff\xfe\xc3", "--seed", "a\x01\n"},
       {"--seed=xxx", "--seed", "xxx"}},
      {"empty values stay empty", {"--seed=", "--seed", ""}, {"--seed=", "--seed", ""}},
      {"a last --seed without a value", {"portfolio", "--seed"}, {"portfolio", "--seed"}},
      {"words after -- are positional",
       {"--seed", "ab", "--", "--seed", "cd", "--seed=ef"},
       {"--seed", "xx", "--", "--seed", "cd", "--seed=ef"}},
      {"a -- given as the value is a value", {"--seed", "--", "--seed", "ab"}, {"--seed", "xx", "--seed", "xx"}},
      {"slips of the dashes: the text after -seed= and ---seed=",
       {"portfolio", "account", "create", "-seed=" + seed, "---seed=abc", "----seed=", "--index", "0"},
       {"portfolio", "account", "create", "-seed=" + x64, "---seed=xxx", "----seed=", "--index", "0"}},
      {"slips of the dashes: the word after -seed and ---seed",
       {"-seed", "ab", "---seed", "cd=ef", "-seed"},
       {"-seed", "xx", "---seed", "xxxxx", "-seed"}},
      {"other flags and look-alikes stay",
       {"--index", "5",       "--mnemonic", "--seeds", "a",          "-s",        "d", "seed", "e",  "seed=f", "--SEED",
        "g",       "-Seed=g", "--seed\xff", "h",       "--seed-x=c", "--seedy=1", "-", "i",    "--", "-seed=j"},
       {"--index", "5",       "--mnemonic", "--seeds", "a",          "-s",        "d", "seed", "e",  "seed=f", "--SEED",
        "g",       "-Seed=g", "--seed\xff", "h",       "--seed-x=c", "--seedy=1", "-", "i",    "--", "-seed=j"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Argv args(row.words);
    const int argc = args.argc();
    ScrubSecretValues(argc, args.argv());
    EXPECT_EQ(args.Words(), row.scrubbed);
    EXPECT_EQ(args.argc(), argc);
    EXPECT_STREQ(args.argv()[0], "orsolan-cli");
  }
}

TEST(ScrubSecretValues, LeavesTheProgramNameAlone) {
  std::string name = "--seed";
  std::string next = "ab";
  char* argv[] = {name.data(), next.data(), nullptr};
  ScrubSecretValues(2, argv);
  EXPECT_EQ(next, "ab");
  ScrubSecretValues(0, argv);
  ScrubSecretValues(1, argv);
  EXPECT_EQ(name, "--seed");
}

// Every flag of the table is scrubbed, not only the seed: the mnemonic flag
// in each of its forms, next to a seed.
TEST(ScrubSecretValues, TakesEveryFlagOfTheTable) {
  const std::vector<ScrubRow> rows = {
      {"the word after --words",
       {"--words", "abandon ability able", "--index", "0"},
       {"--words", std::string(20, 'x'), "--index", "0"}},
      {"the text after --words=", {"--words=abandon ability"}, {"--words=" + std::string(15, 'x')}},
      {"a slip of the dashes", {"-words", "ab", "---words=cd"}, {"-words", "xx", "---words=xx"}},
      {"one secret flag as the other's value is a value", {"--words", "--seed", "ab"}, {"--words", "xxxxxx", "ab"}},
      {"look-alikes stay", {"--word", "a", "--wordsx=b", "words", "c"}, {"--word", "a", "--wordsx=b", "words", "c"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Argv args(row.words);
    ScrubSecretValues(args.argc(), args.argv());
    EXPECT_EQ(args.Words(), row.scrubbed);
  }
}

}  // namespace
}  // namespace orsolan::cli::util::argvscrub
