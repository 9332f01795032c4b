// The page of the real program: its sections, its header, and the synopsis
// and commands taken from the assembled command tree.
#include "man/page.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cmd/root.hpp"
#include "cli/startup.hpp"

namespace orsolan::man {
namespace {

std::string Page() {
  cli::startUp();
  return OrsolanCliPage(cli::cmd::RootCmd, {.version = "9.8.7", .date = "2030-01-02"});
}

// The lines of the page that start with `request`, e.g. ".SH ".
std::vector<std::string> Requests(const std::string& page, const std::string& request) {
  std::vector<std::string> found;
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(request)) found.push_back(line.substr(request.size()));
  }
  return found;
}

// The lines between ".SH <title>" and the next section.
std::string Section(const std::string& page, const std::string& title) {
  const std::string start = "\n.SH " + title + "\n";
  const std::size_t begin = page.find(start);
  if (begin == std::string::npos) return "";
  const std::size_t bodyBegin = begin + start.size();
  const std::size_t end = page.find("\n.SH ", bodyBegin - 1);
  return page.substr(bodyBegin, end == std::string::npos ? std::string::npos : end + 1 - bodyBegin);
}

TEST(OrsolanCliPage, SectionsInOrder) {
  EXPECT_EQ(Requests(Page(), ".SH "),
            (std::vector<std::string>{"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "EXIT STATUS", "ENVIRONMENT",
                                      "COMPATIBILITY", "SECURITY", "EXAMPLES", "SEE ALSO"}));
}

TEST(OrsolanCliPage, HeaderCarriesDateAndVersion) {
  EXPECT_EQ(Requests(Page(), ".TH "),
            (std::vector<std::string>{"ORSOLAN\\-CLI 1 2030-01-02 \"orsolan\\-cli 9.8.7\" \"User Commands\""}));
}

TEST(OrsolanCliPage, SynopsisHasEveryCommandOfTheTree) {
  EXPECT_EQ(Section(Page(), "SYNOPSIS"),
            ".SY \"orsolan\\-cli portfolio account create\"\n"
            ".B \"\\-\\-index\"\n"
            ".I \"INDEX\"\n"
            ".B \"\\-\\-seed\"\n"
            ".I \"HEX|\\-\"\n"
            ".OP \"\\-\\-count\" \"COUNT\"\n"
            ".OP \"\\-\\-output\" \"FILE\"\n"
            ".OP \"\\-\\-passphrase\\-file\" \"FILE\"\n"
            ".OP \"\\-\\-words\" \"\\-\"\n"
            ".YS\n"
            ".SY \"orsolan\\-cli portfolio account pubkey\"\n"
            ".B \"\\-\\-index\"\n"
            ".I \"INDEX\"\n"
            ".B \"\\-\\-seed\"\n"
            ".I \"HEX|\\-\"\n"
            ".OP \"\\-\\-count\" \"COUNT\"\n"
            ".OP \"\\-\\-passphrase\\-file\" \"FILE\"\n"
            ".OP \"\\-\\-words\" \"\\-\"\n"
            ".YS\n"
            ".SY \"orsolan\\-cli portfolio keystore create\"\n"
            ".B \"\\-\\-index\"\n"
            ".I \"INDEX\"\n"
            ".B \"\\-\\-seed\"\n"
            ".I \"HEX|\\-\"\n"
            ".OP \"\\-\\-count\" \"COUNT\"\n"
            ".OP \"\\-\\-kdf\" \"scrypt|pbkdf2\"\n"
            ".OP \"\\-\\-out\\-dir\" \"DIR\"\n"
            ".OP \"\\-\\-passphrase\\-file\" \"FILE\"\n"
            ".OP \"\\-\\-password\\-file\" \"FILE|\\-\"\n"
            ".OP \"\\-\\-words\" \"\\-\"\n"
            ".YS\n"
            ".SY \"orsolan\\-cli portfolio keystore verify\"\n"
            ".OP \"\\-\\-password\\-file\" \"FILE|\\-\"\n"
            ".IR \"FILE\" \"\\&...\"\n"
            ".YS\n"
            ".SY \"orsolan\\-cli portfolio seed generate\"\n"
            ".OP \"\\-\\-mnemonic\"\n"
            ".OP \"\\-\\-output\" \"FILE\"\n"
            ".OP \"\\-\\-seed\" \"HEX|\\-\"\n"
            ".YS\n"
            ".SY \"orsolan\\-cli portfolio seed recover\"\n"
            ".YS\n"
            ".SY orsolan\\-cli\n"
            ".B help\n"
            ".RI [ command \" ...]\"\n"
            ".YS\n"
            ".SY orsolan\\-cli\n"
            ".RI [ command \" ...]\"\n"
            ".B \\-\\-help\n"
            ".YS\n"
            ".SY orsolan\\-cli\n"
            ".B \\-\\-version\n"
            ".YS\n");
}

TEST(OrsolanCliPage, CommandsSectionHasEveryLeafAndFlag) {
  EXPECT_EQ(Section(Page(), "COMMANDS"),
            ".SS \"orsolan\\-cli portfolio account create\"\n"
            "Creates a wallet account.\n"
            ".PP\n"
            "This command creates an account using seed and index.\n"
            ".TP\n"
            "\\fB\\-\\-count\\fR \\fICOUNT\\fR\n"
            "number of accounts, from the index on\n"
            "(default: 1)\n"
            ".TP\n"
            "\\fB\\-\\-index\\fR \\fIINDEX\\fR\n"
            "account index (required)\n"
            ".TP\n"
            "\\fB\\-\\-output\\fR \\fIFILE\\fR\n"
            "write the result to this new file (mode 0600) instead of standard output\n"
            ".TP\n"
            "\\fB\\-\\-passphrase\\-file\\fR \\fIFILE\\fR\n"
            "file whose first line is the BIP\\-39 passphrase of \\-\\-words\n"
            ".TP\n"
            "\\fB\\-\\-seed\\fR \\fIHEX|\\-\\fR\n"
            "orsolan seed (required)\n"
            ".TP\n"
            "\\fB\\-\\-words\\fR \\fI\\-\\fR\n"
            "read another tool's BIP\\-39 mnemonic from standard input (keys m/12381/3600/index/0/0); "
            "words of seed generate are an orsolan seed: seed recover, then \\-\\-seed\n"
            ".SS \"orsolan\\-cli portfolio account pubkey\"\n"
            "Shows the public keys of wallet accounts.\n"
            ".PP\n"
            "This command shows the public keys of accounts using seed, index and count.\n"
            ".TP\n"
            "\\fB\\-\\-count\\fR \\fICOUNT\\fR\n"
            "number of accounts, from the index on\n"
            "(default: 1)\n"
            ".TP\n"
            "\\fB\\-\\-index\\fR \\fIINDEX\\fR\n"
            "account index (required)\n"
            ".TP\n"
            "\\fB\\-\\-passphrase\\-file\\fR \\fIFILE\\fR\n"
            "file whose first line is the BIP\\-39 passphrase of \\-\\-words\n"
            ".TP\n"
            "\\fB\\-\\-seed\\fR \\fIHEX|\\-\\fR\n"
            "orsolan seed (required)\n"
            ".TP\n"
            "\\fB\\-\\-words\\fR \\fI\\-\\fR\n"
            "read another tool's BIP\\-39 mnemonic from standard input (keys m/12381/3600/index/0/0); "
            "words of seed generate are an orsolan seed: seed recover, then \\-\\-seed\n"
            ".SS \"orsolan\\-cli portfolio keystore create\"\n"
            "Creates keystores of accounts.\n"
            ".PP\n"
            "This command encrypts the secret keys of the accounts from index on (count of them) into EIP\\-2335 "
            "keystores under a password read from a file or typed at the terminal. Without \\-\\-out\\-dir the one "
            "keystore is written to standard output; with it, each goes to its own file there and one line per file "
            "(public key and path) to standard output.\n"
            ".TP\n"
            "\\fB\\-\\-count\\fR \\fICOUNT\\fR\n"
            "number of accounts, from the index on\n"
            "(default: 1)\n"
            ".TP\n"
            "\\fB\\-\\-index\\fR \\fIINDEX\\fR\n"
            "index of the first account (required)\n"
            ".TP\n"
            "\\fB\\-\\-kdf\\fR \\fIscrypt|pbkdf2\\fR\n"
            "key derivation: scrypt or pbkdf2\n"
            "(default: scrypt)\n"
            ".TP\n"
            "\\fB\\-\\-out\\-dir\\fR \\fIDIR\\fR\n"
            "folder for one keystore file per account (made with mode 0700 if missing)\n"
            ".TP\n"
            "\\fB\\-\\-passphrase\\-file\\fR \\fIFILE\\fR\n"
            "file whose first line is the BIP\\-39 passphrase of \\-\\-words\n"
            ".TP\n"
            "\\fB\\-\\-password\\-file\\fR \\fIFILE|\\-\\fR\n"
            "file whose first line is the password (\\- for standard input)\n"
            ".TP\n"
            "\\fB\\-\\-seed\\fR \\fIHEX|\\-\\fR\n"
            "orsolan seed (required)\n"
            ".TP\n"
            "\\fB\\-\\-words\\fR \\fI\\-\\fR\n"
            "read another tool's BIP\\-39 mnemonic from standard input (keys m/12381/3600/index/0/0); "
            "words of seed generate are an orsolan seed: seed recover, then \\-\\-seed\n"
            ".SS \"orsolan\\-cli portfolio keystore verify\"\n"
            "Verifies keystore files.\n"
            ".PP\n"
            "This command decrypts each EIP\\-2335 keystore file with the password, checks its secret key and public "
            "key, and writes one line per verified file: its public key and path.\n"
            ".TP\n"
            "\\fB\\-\\-password\\-file\\fR \\fIFILE|\\-\\fR\n"
            "file whose first line is the password (\\- for standard input)\n"
            ".SS \"orsolan\\-cli portfolio seed generate\"\n"
            "Generates a portfolio seed.\n"
            ".PP\n"
            "This command generates a random seed of the current portfolio.\n"
            ".TP\n"
            "\\fB\\-\\-mnemonic\\fR\n"
            "Generate mnemonic phrase\n"
            ".TP\n"
            "\\fB\\-\\-output\\fR \\fIFILE\\fR\n"
            "write the result to this new file (mode 0600) instead of standard output\n"
            ".TP\n"
            "\\fB\\-\\-seed\\fR \\fIHEX|\\-\\fR\n"
            "Seed to mnemonic phrase\n"
            ".SS \"orsolan\\-cli portfolio seed recover\"\n"
            "Recovers a portfolio seed from its mnemonic.\n"
            ".PP\n"
            "This command reads the mnemonic that seed generate \\-\\-mnemonic wrote and prints its seed.\n"
            "The words come from standard input; at a terminal they are typed after a \\(dqMnemonic: \\(dq\n"
            "prompt, with echo off. Words made by another tool are not a seed of this program:\n"
            "give them to the account commands with \\-\\-words \\- instead.\n");
}

TEST(OrsolanCliPage, DescriptionOpensWithTheRootText) {
  EXPECT_TRUE(Section(Page(), "DESCRIPTION").starts_with("orsolan\\-cli is a CLI for running Orsolan operations.\n.PP\n"));
}

// Each example that writes a file makes it private first: the umask is set
// in the same line, before the redirection creates the file.
TEST(OrsolanCliPage, ExamplesMakeTheFilesTheyWritePrivate) {
  const std::string examples = Section(Page(), "EXAMPLES");
  std::istringstream in(examples);
  int writing = 0;
  std::string command;
  for (std::string line; std::getline(in, line);) {
    command += line;
    if (line.ends_with("&&")) continue;  // the command goes on
    if (command.find(" >") != std::string::npos) {
      ++writing;
      EXPECT_TRUE(command.starts_with("(umask 077 && ")) << command;
    }
    command.clear();
  }
  EXPECT_GE(writing, 2);
}

// A seed on the command line is in the process's arguments; the page's own
// examples and advice give it on standard input.
TEST(OrsolanCliPage, ExamplesAndAdviceReadTheSeedFromStandardInput) {
  const std::string page = Page();
  const std::string examples = Section(page, "EXAMPLES");
  EXPECT_EQ(examples.find("$(cat"), std::string::npos) << examples;
  EXPECT_NE(examples.find("\\-\\-seed \\- <seed.hex"), std::string::npos) << examples;
  EXPECT_NE(Section(page, "SECURITY").find("So give the seed on standard input with\n.BR \"\\-\\-seed \\-\""),
            std::string::npos);
}

// The environment the process reads is named, not denied.
TEST(OrsolanCliPage, SaysWhichEnvironmentVariablesAreRead) {
  const std::string description = Section(Page(), "DESCRIPTION");
  EXPECT_EQ(description.find("reads no files and no environment variables"), std::string::npos);
  EXPECT_NE(description.find("It has no environment variables of its own."), std::string::npos);
  for (const char* variable : {"GLIBC_TUNABLES", "LD_LIBRARY_PATH", "LD_PRELOAD", "OPENSSL_ia32cap"}) {
    EXPECT_NE(description.find(variable), std::string::npos) << variable;
  }
}

}  // namespace
}  // namespace orsolan::man
