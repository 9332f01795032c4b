#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "cli/cmd/portfolio/cmd/keystore/flag/create.hpp"
#include "cli/cmd/portfolio/cmd/keystore/handler/handler.hpp"
#include "cli/cmd/portfolio/cmd/keystore/handler/password.hpp"
#include "cli/cmd/portfolio/cmd/keystore/handler/work.hpp"
#include "lib/bls/bls.hpp"
#include "lib/hex/hex.hpp"
#include "lib/keystore/keystore.hpp"
#include "lib/parallel/parallel.hpp"
#include "lib/text/text.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler {
namespace {

using lib::error::Fail;
using lib::error::Result;
using lib::error::Status;
using lib::error::Wrap;

// The file's text, at most one byte more than a keystore may have, so that
// a larger file is told apart without being read whole.
Result<std::string> readKeystoreFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Fail(std::strerror(errno));
  std::string text(lib::keystore::kMaxFileBytes + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      (void)close(fd);
      return Fail(std::strerror(err));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  (void)close(fd);
  text.resize(got);
  return text;
}

// What one file came to: its public key in hex, or why it failed.
struct Outcome {
  bool verified = false;
  std::string text;
};

Outcome verifyOne(const lib::keystore::Keystore& keystore, std::string_view password) {
  const auto secret = lib::keystore::Decrypt(keystore, password);
  if (!secret) return {false, secret.error().Text()};
  if (std::all_of(secret->span().begin(), secret->span().end(), [](std::uint8_t b) { return b == 0; })) {
    return {false, "the secret key is zero"};
  }
  const auto key = lib::bls::SecretKeyFromBytes(secret->span());
  if (!key) return {false, "the secret key is not below the group order"};
  const auto pubkey = lib::bls::PublicKeyOf(*key);
  if (!pubkey) return {false, pubkey.error().Text()};
  if (keystore.pubkey && *keystore.pubkey != *pubkey) return {false, "pubkey does not match the secret key"};
  return {true, lib::hex::EncodeToString(*pubkey)};
}

}  // namespace

Status Keystore::Verify(lib::command::Command& cmd, const std::vector<std::string>& args) {
  const auto passwordFile = flag::GetPasswordFileFlagValue(cmd);
  if (!passwordFile) return Fail(passwordFile.error());
  if (args.empty()) return Fail("no keystore files given");
  if (auto source = CheckPasswordSource(*passwordFile); !source) return Fail(source.error());

  // Every file is read and parsed first: that is cheap, and tells how much
  // memory the most demanding key derivation among them needs.
  std::vector<Result<lib::keystore::Keystore>> parsed;
  parsed.reserve(args.size());
  std::uint64_t memory = 0;
  for (const std::string& path : args) {
    const auto text = readKeystoreFile(path);
    if (!text) {
      parsed.emplace_back(Fail(text.error()));
      continue;
    }
    parsed.push_back(lib::keystore::Parse(*text));
    if (parsed.back()) memory = std::max(memory, lib::keystore::KdfMemory(parsed.back()->kdf));
  }

  const auto password = ReadPassword(*passwordFile, false);
  if (!password) return Fail(password.error());

  std::vector<std::string> failures;
  Progress progress(args.size());
  const Status run = lib::parallel::RunInOrder<Outcome>(
      args.size(), WorkerCount(memory, args.size()),
      [&](std::uint64_t i) -> Result<Outcome> {
        const auto& keystore = parsed[i];
        if (!keystore) return Outcome{false, keystore.error().Text()};
        return verifyOne(*keystore, password->view());
      },
      [&](std::uint64_t i, Outcome& outcome) -> Status {
        if (!outcome.verified) {
          failures.push_back(lib::text::QuoteUnlessShown(args[i]) + ": " + outcome.text);
        } else {
          progress.Clear();
          // A path shown as it is, or quoted when it holds a character that
          // would break the line or reach a terminal raw.
          printer.Text(outcome.text + " " + lib::text::QuoteUnlessShown(args[i]));
        }
        progress.Done(i + 1);
        return {};
      });
  if (!run) return run;
  if (failures.size() == 1) return Fail(Wrap("failed to verify keystore", lib::error::Error(failures[0])));
  if (!failures.empty()) {
    std::string text =
        "failed to verify " + std::to_string(failures.size()) + " of " + std::to_string(args.size()) + " keystores: ";
    for (std::size_t i = 0; i < failures.size(); ++i) text += (i == 0 ? "" : "; ") + failures[i];
    return Fail(std::move(text));
  }
  return {};
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler
