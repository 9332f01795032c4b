// The help and usage texts the program shows, written once: the
// end-to-end tests (tests/e2e/e2e.hpp) and the in-process tests of the tree
// expect them alike. A new command adds its help and usage here.
#pragma once

#include <string>

namespace orsolan::tests::help_texts {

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
    "      --words -                  read another tool's BIP-39 mnemonic from standard input "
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
    "      --words -                  read another tool's BIP-39 mnemonic from standard input "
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

}  // namespace orsolan::tests::help_texts
