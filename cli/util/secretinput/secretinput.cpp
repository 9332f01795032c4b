#include "cli/util/secretinput/secretinput.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cli/util/seedinput/seedinput.hpp"

namespace orsolan::cli::util::secretinput {

static_assert(kMaxSecretTextBytes == seedinput::kMaxSeedTextBytes);

lib::error::Result<lib::secret::String> ReadLineFromStandardInput(std::string_view prompt) {
  return seedinput::ReadSeedText(STDIN_FILENO, prompt);
}

lib::error::Result<lib::secret::String> ReadLineFromFile(std::string_view path) {
  if (path == "-") return seedinput::ReadSeedText(STDIN_FILENO, "");
  const std::string name(path);
  int fd = -1;
  do {
    fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return lib::error::Fail(std::strerror(errno));
  auto line = seedinput::ReadSeedText(fd, "");
  (void)close(fd);
  return line;
}

}  // namespace orsolan::cli::util::secretinput
