// The program against another build of it, the reference (for a cross build,
// the program of the machine it was built on): on every known-answer vector
// of tests/data, both give the same bytes on stdout and stderr and the same
// exit status. The keys of every seed at the vectors' indices and at index
// 0, and the mnemonic of every entropy and seed, failures included.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/e2e.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan::tests::e2e {
namespace {

const std::string kReference = ORSOLAN_REFERENCE_PROGRAM;

std::vector<std::vector<std::string>> Invocations() {
  std::set<std::pair<std::string, long long>> accounts;
  std::set<std::string> seeds;
  const auto derivation = LoadVectors("eip2333-draft.json");
  for (const auto& v : derivation["master_child"]) {
    accounts.emplace(v["seed"], v["child_index"].get<long long>());
    seeds.insert(v["seed"].get<std::string>());
  }
  for (const auto& v : derivation["account_path"]) {
    accounts.emplace(v["seed"], v["index"].get<long long>());
    seeds.insert(v["seed"].get<std::string>());
  }
  const auto mnemonics = LoadVectors("bip39-official.json");
  for (const auto& v : mnemonics["cases"]) seeds.insert(v["entropy"].get<std::string>());

  std::vector<std::vector<std::string>> invocations;
  for (const std::string& seed : seeds) accounts.emplace(seed, 0);
  for (const auto& [seed, index] : accounts) {
    invocations.push_back({"portfolio", "account", "create", "--seed", seed, "--index", std::to_string(index)});
  }
  for (const std::string& seed : seeds) {
    invocations.push_back({"portfolio", "seed", "generate", "--mnemonic", "--seed", seed});
  }
  return invocations;
}

TEST(Reference, SameAnswersOnEveryKnownAnswerVector) {
  const auto invocations = Invocations();
  ASSERT_GT(invocations.size(), 50U);
  int keys = 0;
  for (const auto& args : invocations) {
    const ProcessResult got = RunProgram(args);
    const ProcessResult want = RunHostProcess(kReference, args);
    const std::string name = args[1] + " " + args[2] + " " + args[5] + (args.size() > 6 ? " " + args[6] : "");
    EXPECT_EQ(got.out, want.out) << name;
    EXPECT_EQ(got.err, want.err) << name;
    EXPECT_EQ(got.exitStatus, want.exitStatus) << name;
    EXPECT_EQ(got.termSignal, 0) << name;
    if (want.exitStatus == 0 && args[1] == "account") ++keys;
  }
  // Most of them are answers, not two programs failing alike.
  EXPECT_GT(keys, 30);
}

}  // namespace
}  // namespace orsolan::tests::e2e
