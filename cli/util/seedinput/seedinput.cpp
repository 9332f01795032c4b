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

// The signals handled while the seed is typed. Those that end the process by
// default restore the terminal first; SIGTSTP gives the terminal back as it
// was while the process is stopped, and SIGCONT turns echo off again once it
// goes on (the shell restores its own settings meanwhile). A signal the
// process ignores stays ignored.
constexpr std::array kHandledSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};

// What the signal handler needs, set before it is installed.
int terminalFd = -1;
termios savedTerminal{};
termios quietTerminal{};
struct sigaction handlerAction {};
std::array<struct sigaction, kHandledSignals.size()> previousActions{};
std::array<bool, kHandledSignals.size()> installed{};

std::size_t indexOf(int signal) noexcept {
  std::size_t i = 0;
  while (i + 1 < kHandledSignals.size() && kHandledSignals[i] != signal) ++i;
  return i;
}

// Stops the process as SIGTSTP does by default, from inside its handler, and
// returns once the process goes on. What was typed stays in the terminal, so
// that what is typed after it completes the same line.
void stopUntilContinued() noexcept {
  const std::size_t i = indexOf(SIGTSTP);
  (void)tcsetattr(terminalFd, TCSANOW, &savedTerminal);
  (void)sigaction(SIGTSTP, &previousActions[i], nullptr);
  (void)raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  (void)sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here
  (void)sigaction(SIGTSTP, &handlerAction, nullptr);
  (void)tcsetattr(terminalFd, TCSANOW, &quietTerminal);
}

// An ending signal restores the terminal, puts the signal's previous action
// back and raises it again: it stays blocked until this handler returns and
// then takes that action, so the process ends by the same signal as it would
// have. Input typed and not read is discarded (see readFromTerminal).
extern "C" void onSignalWhileTyping(int signal) {
  const int savedErrno = errno;
  if (signal == SIGCONT) {
    (void)tcsetattr(terminalFd, TCSANOW, &quietTerminal);
  } else if (signal == SIGTSTP) {
    stopUntilContinued();
  } else {
    (void)tcsetattr(terminalFd, TCSAFLUSH, &savedTerminal);
    const char lineBreak = '\n';
    (void)!write(STDERR_FILENO, &lineBreak, 1);
    (void)sigaction(signal, &previousActions[indexOf(signal)], nullptr);
    (void)raise(signal);
  }
  errno = savedErrno;
}

sigset_t handledSignals() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kHandledSignals) sigaddset(&set, s);
  return set;
}

void installHandlers() noexcept {
  handlerAction.sa_handler = onSignalWhileTyping;
  handlerAction.sa_mask = handledSignals();
  handlerAction.sa_flags = 0;
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    installed[i] = false;
    if (sigaction(kHandledSignals[i], nullptr, &previousActions[i]) != 0) continue;
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    installed[i] = sigaction(kHandledSignals[i], &handlerAction, nullptr) == 0;
  }
}

void removeHandlers() noexcept {
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    if (installed[i]) (void)sigaction(kHandledSignals[i], &previousActions[i], nullptr);
    installed[i] = false;
  }
}

// Puts the terminal back and the handlers away with the handled signals held
// back, so none can come between the two (a SIGCONT after the restore would
// turn echo off for good); one that came meanwhile then takes its usual
// action.
void restoreTerminal(int fd) noexcept {
  const sigset_t handled = handledSignals();
  sigset_t previousMask;
  (void)sigprocmask(SIG_BLOCK, &handled, &previousMask);
  while (tcsetattr(fd, TCSAFLUSH, &savedTerminal) != 0 && errno == EINTR) {
  }
  removeHandlers();
  (void)sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

// Echo is turned off before the prompt is written, so nothing typed after
// the prompt appears. Input typed ahead of it was echoed already and is
// discarded. So is, when the terminal is restored, whatever was typed and
// not read (a second pasted line, half a seed before Ctrl-C): left in the
// terminal, it would go to the shell next, which shows what it reads.
Result<String> readFromTerminal(int fd, std::string_view prompt) {
  termios terminal{};
  if (tcgetattr(fd, &terminal) != 0) return Fail(cLibraryText(errno));
  terminalFd = fd;
  savedTerminal = terminal;
  quietTerminal = terminal;
  quietTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  installHandlers();
  if (tcsetattr(fd, TCSAFLUSH, &quietTerminal) != 0) {
    const int error = errno;
    restoreTerminal(fd);
    return Fail(cLibraryText(error));
  }
  writeToStandardError(prompt);
  auto text = readLine(fd);
  restoreTerminal(fd);
  writeToStandardError("\n");
  return text;
}

}  // namespace

Result<String> ReadSeedText(int fd, std::string_view prompt) {
  if (isatty(fd) == 1) return readFromTerminal(fd, prompt);
  return readLine(fd);
}

}  // namespace orsolan::cli::util::seedinput
