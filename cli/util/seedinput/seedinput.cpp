#include "cli/util/seedinput/seedinput.hpp"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace orsolan::cli::util::seedinput {
namespace {

using lib::error::Fail;
using lib::error::Result;
using lib::secret::Bytes;
using lib::secret::String;

std::string cLibraryText(int error) { return std::strerror(error); }

// Writes all of text to standard error; a prompt that cannot be shown does
// not stop the read.
void writeToStandardError(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Room for the longest text, a "\r" and the line break: a buffer that fills
// up without a line break holds a text that is too long.
constexpr std::size_t kBufferBytes = kMaxSeedTextBytes + 2;

Result<String> readLine(int fd) {
  Bytes buffer(kBufferBytes);
  std::size_t filled = 0;
  std::size_t length = 0;
  for (;;) {
    if (filled == buffer.size()) return Fail("more than 131072 bytes");
    const ssize_t n = read(fd, buffer.data() + filled, buffer.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(cLibraryText(errno));
    }
    if (n == 0) {
      if (filled == 0) return Fail("no input");
      length = filled;
      break;
    }
    const void* lineBreak = std::memchr(buffer.data() + filled, '\n', static_cast<std::size_t>(n));
    filled += static_cast<std::size_t>(n);
    if (lineBreak != nullptr) {
      length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lineBreak) - buffer.data());
      if (length > 0 && buffer[length - 1] == '\r') --length;
      break;
    }
  }
  if (length > kMaxSeedTextBytes) return Fail("more than 131072 bytes");
  return String(std::string_view(reinterpret_cast<const char*>(buffer.data()), length));
}

// The signals that end the process by default while the user types: each
// one restores the terminal first. A signal the process ignores stays
// ignored.
constexpr std::array kRestoringSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the signal handler needs, set before it is installed.
int terminalFd = -1;
termios savedTerminal{};
std::array<struct sigaction, kRestoringSignals.size()> previousActions{};
std::array<bool, kRestoringSignals.size()> installed{};

// Restores the terminal, puts the signal's previous action back and raises
// it again: it stays blocked until this handler returns and then takes that
// action, so the process ends by the same signal as it would have.
extern "C" void restoreTerminalOnSignal(int signal) {
  const int savedErrno = errno;
  (void)tcsetattr(terminalFd, TCSAFLUSH, &savedTerminal);
  const char lineBreak = '\n';
  (void)!write(STDERR_FILENO, &lineBreak, 1);
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
    if (kRestoringSignals[i] == signal && installed[i]) (void)sigaction(signal, &previousActions[i], nullptr);
  }
  (void)raise(signal);
  errno = savedErrno;
}

void installRestoringHandlers() noexcept {
  struct sigaction action {};
  action.sa_handler = restoreTerminalOnSignal;
  sigemptyset(&action.sa_mask);
  for (const int s : kRestoringSignals) sigaddset(&action.sa_mask, s);
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
    installed[i] = false;
    if (sigaction(kRestoringSignals[i], nullptr, &previousActions[i]) != 0) continue;
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    installed[i] = sigaction(kRestoringSignals[i], &action, nullptr) == 0;
  }
}

void removeRestoringHandlers() noexcept {
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
    if (installed[i]) (void)sigaction(kRestoringSignals[i], &previousActions[i], nullptr);
    installed[i] = false;
  }
}

// Echo is turned off before the prompt is written, so nothing typed after
// the prompt appears. Input typed ahead of it was echoed already and is
// discarded. So is, when the terminal is restored, whatever was typed and
// not read (a second pasted line, half a seed before Ctrl-C): left in the
// terminal, it would go to the shell next, which shows what it reads.
Result<String> readFromTerminal(int fd) {
  termios terminal{};
  if (tcgetattr(fd, &terminal) != 0) return Fail(cLibraryText(errno));
  terminalFd = fd;
  savedTerminal = terminal;
  installRestoringHandlers();
  terminal.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  if (tcsetattr(fd, TCSAFLUSH, &terminal) != 0) {
    const int error = errno;
    removeRestoringHandlers();
    return Fail(cLibraryText(error));
  }
  writeToStandardError("Seed: ");
  auto text = readLine(fd);
  while (tcsetattr(fd, TCSAFLUSH, &savedTerminal) != 0 && errno == EINTR) {
  }
  removeRestoringHandlers();
  writeToStandardError("\n");
  return text;
}

}  // namespace

Result<String> ReadSeedText(int fd) {
  if (isatty(fd) == 1) return readFromTerminal(fd);
  return readLine(fd);
}

}  // namespace orsolan::cli::util::seedinput
