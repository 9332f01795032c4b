// Shared pieces of the end-to-end tests: the path of the built program, a
// table row of {args, stdout, stderr, exit status}, and the help and usage
// texts that many rows expect.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.hpp"

namespace orsolan::tests::e2e {

inline const std::string kProgram = ORSOLAN_CLI_PATH;

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int exitStatus = 0;
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline ProcessResult RunProgram(const std::vector<std::string>& args) { return RunProcess(kProgram, args); }

inline void ExpectRun(const Case& c) {
  const ProcessResult r = RunProgram(c.args);
  EXPECT_EQ(r.termSignal, 0) << c.name;
  EXPECT_EQ(r.out, c.out) << c.name << ": stdout";
  EXPECT_EQ(r.err, c.err) << c.name << ": stderr";
  EXPECT_EQ(r.exitStatus, c.exitStatus) << c.name << ": exit status";
}

// Failure of a command whose usage follows the "Error:" line.
inline Case Failure(std::string name, std::vector<std::string> args, const std::string& message,
                    const std::string& usage) {
  return {std::move(name), std::move(args), message + "\n", "Error: " + message + "\n" + usage + "\n", 1};
}

inline const std::string kRootUsageBody =
    "Usage:\n"
    "  orsolan-cli [command]\n"
    "\n"
    "Available Commands:\n"
    "  help        Help about any command\n"
    "  portfolio   Manage portfolio\n";

inline const std::string kRootUseLine =
    "\n"
    "Use \"orsolan-cli [command] --help\" for more information about a command.\n";

// The root's usage before its help flag exists (after an unknown help topic).
inline const std::string kRootUsageWithoutFlags = kRootUsageBody + kRootUseLine;

inline const std::string kRootUsage = kRootUsageBody +
                                      "\n"
                                      "Flags:\n"
                                      "  -h, --help      help for orsolan-cli\n"
                                      "  -v, --version   version for orsolan-cli\n" +
                                      kRootUseLine;

inline const std::string kRootHelp = "orsolan-cli is a CLI for running Orsolan operations.\n\n" + kRootUsage;

inline const std::string kPortfolioUsage =
    "Usage:\n"
    "  orsolan-cli portfolio [command]\n"
    "\n"
    "Available Commands:\n"
    "  account     Manage portfolio account\n"
    "  keystore    Manage portfolio keystores\n"
    "  seed        Manage portfolio seed\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for portfolio\n"
    "\n"
    "Use \"orsolan-cli portfolio [command] --help\" for more information about a command.\n";

inline const std::string kPortfolioHelp = "Manage portfolio\n\n" + kPortfolioUsage;

inline const std::string kSeedGroupHelp =
    "Manage portfolio seed\n"
    "\n"
    "Usage:\n"
    "  orsolan-cli portfolio seed [command]\n"
    "\n"
    "Available Commands:\n"
    "  generate    Generates a portfolio seed.\n"
    "  recover     Recovers a portfolio seed from its mnemonic.\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for seed\n"
    "\n"
    "Use \"orsolan-cli portfolio seed [command] --help\" for more information about a command.\n";

inline const std::string kAccountGroupHelp =
    "Manage portfolio account\n"
    "\n"
    "Usage:\n"
    "  orsolan-cli portfolio account [command]\n"
    "\n"
    "Available Commands:\n"
    "  create      Creates a wallet account.\n"
    "  pubkey      Shows the public keys of wallet accounts.\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for account\n"
    "\n"
    "Use \"orsolan-cli portfolio account [command] --help\" for more information about a command.\n";

inline const std::string kGenerateUsage =
    "Usage:\n"
    "  orsolan-cli portfolio seed generate [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help            help for generate\n"
    "      --mnemonic        Generate mnemonic phrase\n"
    "      --output string   write the result to this new file (mode 0600) instead of standard output\n"
    "      --seed string     Seed to mnemonic phrase\n";

inline const std::string kGenerateHelp =
    "This command generates a random seed of the current portfolio.\n\n" + kGenerateUsage;

inline const std::string kRecoverUsage =
    "Usage:\n"
    "  orsolan-cli portfolio seed recover [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for recover\n";

inline const std::string kCreateUsage =
    "Usage:\n"
    "  orsolan-cli portfolio account create [flags]\n"
    "\n"
    "Flags:\n"
    "      --count int                number of accounts, from the index on (default 1)\n"
    "  -h, --help                     help for create\n"
    "      --index int                account index (required)\n"
    "      --output string            write the result to this new file (mode 0600) instead of standard "
    "output\n"
    "      --passphrase-file string   file whose first line is the BIP-39 passphrase of --words\n"
    "      --seed string              orsolan seed (required)\n"
    "      --words string             \"-\": read another tool's BIP-39 mnemonic from standard input "
    "(keys m/12381/3600/index/0/0); words of seed generate are an orsolan seed: seed recover, then --seed\n";

inline const std::string kCreateHelp = "This command creates an account using seed and index.\n\n" + kCreateUsage;

inline const std::string kPubkeyUsage =
    "Usage:\n"
    "  orsolan-cli portfolio account pubkey [flags]\n"
    "\n"
    "Flags:\n"
    "      --count int                number of accounts, from the index on (default 1)\n"
    "  -h, --help                     help for pubkey\n"
    "      --index int                account index (required)\n"
    "      --passphrase-file string   file whose first line is the BIP-39 passphrase of --words\n"
    "      --seed string              orsolan seed (required)\n"
    "      --words string             \"-\": read another tool's BIP-39 mnemonic from standard input "
    "(keys m/12381/3600/index/0/0); words of seed generate are an orsolan seed: seed recover, then --seed\n";

inline const std::string kPubkeyHelp =
    "This command shows the public keys of accounts using seed, index and count.\n\n" + kPubkeyUsage;

inline const std::string kHelpCommandHelp =
    "Help provides help for any command in the application.\n"
    "Simply type orsolan-cli help [path to command] for full details.\n"
    "\n"
    "Usage:\n"
    "  orsolan-cli help [command] [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for help\n";

inline std::string UnknownCommand(const std::string& quotedWord, const std::string& suggestions = "") {
  return "unknown command " + quotedWord + " for \"orsolan-cli\"" + suggestions;
}

// An unknown command: the hint line instead of the usage.
inline Case UnknownCommandCase(std::string name, std::vector<std::string> args, const std::string& message) {
  return {std::move(name), std::move(args), message + "\n",
          "Error: " + message + "\nRun 'orsolan-cli --help' for usage.\n", 1};
}

}  // namespace orsolan::tests::e2e
