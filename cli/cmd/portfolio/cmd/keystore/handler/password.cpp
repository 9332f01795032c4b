#include "cli/cmd/portfolio/cmd/keystore/handler/password.hpp"

#include <string>

#include "lib/keystore/keystore.hpp"
#include "lib/text/text.hpp"

#include "cli/util/secretinput/secretinput.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler {
namespace {

using lib::error::Fail;
using lib::error::Result;
using lib::error::Wrap;

constexpr std::string_view kNoSource = "no password: give --password-file, or run at a terminal";

Result<lib::secret::String> readRaw(std::string_view passwordFile, bool confirm) {
  if (!passwordFile.empty()) {
    auto line = util::secretinput::ReadLineFromFile(passwordFile);
    if (!line) {
      const std::string from =
          passwordFile == kFromStandardInput ? "standard input" : lib::text::QuoteUnlessShown(passwordFile);
      return Fail(Wrap("failed to read the password from " + from, line.error()));
    }
    return line;
  }
  if (!util::secretinput::HasControllingTerminal()) return Fail(std::string(kNoSource));
  auto typed = util::secretinput::ReadLineFromTerminal("Password: ");
  if (!typed) return Fail(Wrap("failed to read the password from the terminal", typed.error()));
  if (!confirm) return typed;
  auto again = util::secretinput::ReadLineFromTerminal("Repeat password: ");
  if (!again) return Fail(Wrap("failed to read the password from the terminal", again.error()));
  if (!(*typed == *again)) return Fail("the passwords do not match");
  return typed;
}

}  // namespace

lib::error::Status CheckPasswordSource(std::string_view passwordFile) {
  if (passwordFile.empty() && !util::secretinput::HasControllingTerminal()) return Fail(std::string(kNoSource));
  return {};
}

Result<lib::secret::String> ReadPassword(std::string_view passwordFile, bool confirm) {
  const auto raw = readRaw(passwordFile, confirm);
  if (!raw) return Fail(raw.error());
  auto normal = lib::keystore::NormalisePassword(raw->view());
  if (!normal) return Fail(Wrap("invalid password", normal.error()));
  if (confirm && lib::keystore::CountCodePoints(normal->view()) < lib::keystore::kMinPasswordChars) {
    return Fail("invalid password: fewer than 8 characters");
  }
  return normal;
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler
