#include "cli/cmd/portfolio/cmd/keystore/handler/password.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "lib/keystore/keystore.hpp"

#if __has_include("cli/util/secretinput/secretinput.hpp")
#include "cli/util/secretinput/secretinput.hpp"
#else
// Until the shared secret-line input is merged: the file and standard-input
// readers on the seed's reader; no terminal prompt.
#include <cerrno>
#include <cstring>

#include "cli/util/seedinput/seedinput.hpp"
namespace orsolan::cli::util::secretinput {
inline lib::error::Result<lib::secret::String> ReadLineFromFile(std::string_view path) {
  if (path == "-") return seedinput::ReadSeedText(STDIN_FILENO);
  const int fd = open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return lib::error::Fail(std::strerror(errno));
  auto line = seedinput::ReadSeedText(fd);
  (void)close(fd);
  return line;
}
inline bool HasControllingTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  (void)close(fd);
  return true;
}
inline lib::error::Result<lib::secret::String> ReadLineFromTerminal(std::string_view /*prompt*/) {
  return lib::error::Fail("terminal prompts are not available in this build");
}
}  // namespace orsolan::cli::util::secretinput
#endif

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
      const std::string from = passwordFile == kFromStandardInput ? "standard input" : std::string(passwordFile);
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
