#include "cli/util/secretinput/secretinput.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace orsolan::cli::util::secretinput {
namespace {

using lib::error::Fail;
using lib::error::Result;
using lib::secret::Bytes;
using lib::secret::String;

std::string cLibraryText(int error) { return std::strerror(error); }

std::string tooLongText() { return "more than " + std::to_string(kMaxSecretTextBytes) + " bytes"; }

constexpr std::string_view kMoreThanOneLine = "more than one line";

// A descriptor opened here, closed when it goes out of scope.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) (void)close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

int openControllingTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

// ---------------------------------------------------------------------------
// Input that is not a terminal.

// Room for the longest text, a "\r" and the line break: a buffer that fills
// up without a line break holds a text that is too long.
constexpr std::size_t kBufferBytes = kMaxSecretTextBytes + 2;

// Whether bytes hold line breaks only; a "\r" that ends them is taken as the
// first half of a "\r\n" still to come, which pendingReturn carries over.
bool onlyLineBreaks(const std::uint8_t* bytes, std::size_t n, bool& pendingReturn) {
  for (std::size_t i = 0; i < n; ++i) {
    if (pendingReturn && bytes[i] != '\n') return false;
    pendingReturn = bytes[i] == '\r';
    if (bytes[i] != '\r' && bytes[i] != '\n') return false;
  }
  return true;
}

// Reads the rest of fd after the first line break, which must be line
// breaks alone; rest holds what the first line's read brought beyond it.
lib::error::Status checkNothingAfterTheLine(int fd, const std::uint8_t* rest, std::size_t restBytes) {
  bool pendingReturn = false;
  if (!onlyLineBreaks(rest, restBytes, pendingReturn)) return Fail(std::string(kMoreThanOneLine));
  std::size_t seen = restBytes;
  Bytes scratch(4096);
  for (;;) {
    const ssize_t n = read(fd, scratch.data(), scratch.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(cLibraryText(errno));
    }
    if (n == 0) break;
    if (!onlyLineBreaks(scratch.data(), static_cast<std::size_t>(n), pendingReturn)) {
      return Fail(std::string(kMoreThanOneLine));
    }
    // Line breaks without end are refused as any input without end is.
    seen += static_cast<std::size_t>(n);
    if (seen > kMaxSecretTextBytes) return Fail(tooLongText());
  }
  if (pendingReturn) return Fail(std::string(kMoreThanOneLine));
  return {};
}

Result<String> readStream(int fd) {
  Bytes buffer(kBufferBytes);
  std::size_t filled = 0;
  for (;;) {
    if (filled == buffer.size()) return Fail(tooLongText());
    const ssize_t n = read(fd, buffer.data() + filled, buffer.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(cLibraryText(errno));
    }
    if (n == 0) {
      if (filled == 0) return Fail("no input");
      if (filled > kMaxSecretTextBytes) return Fail(tooLongText());
      return String(std::string_view(reinterpret_cast<const char*>(buffer.data()), filled));
    }
    const void* lineBreak = std::memchr(buffer.data() + filled, '\n', static_cast<std::size_t>(n));
    filled += static_cast<std::size_t>(n);
    if (lineBreak == nullptr) continue;
    const auto at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lineBreak) - buffer.data());
    std::size_t length = at;
    if (length > 0 && buffer[length - 1] == '\r') --length;
    if (length > kMaxSecretTextBytes) return Fail(tooLongText());
    if (auto after = checkNothingAfterTheLine(fd, buffer.data() + at + 1, filled - at - 1); !after) {
      return Fail(after.error());
    }
    return String(std::string_view(reinterpret_cast<const char*>(buffer.data()), length));
  }
}

// ---------------------------------------------------------------------------
// The terminal.
//
// Two kinds of signal are handled while the terminal is set for the read.
// Those whose default action ends the process are never blocked: their
// handler puts the terminal back, with calls that are safe in a handler
// alone, and raises the signal again under its previous action, so the
// process ends as it would have. SIGTSTP and SIGCONT are blocked except
// while the read waits in ppoll; their handler only notes that they came,
// and the reading loop acts on them: it gives the terminal back and stops,
// or, continued, starts the prompt again.

constexpr std::array kEndingSignals = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                                       SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                                       SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// What the handlers use, set before they are installed. The terminal is
// restored only while terminalFd is not -1.
volatile sig_atomic_t terminalFd = -1;
termios savedTerminal{};
volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t continued = 0;
std::array<struct sigaction, NSIG> previousActions{};
std::array<bool, NSIG> installed{};

template <class F>
void forEachEndingSignal(F f) {
  for (const int s : kEndingSignals) f(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
}

// Safe in a signal handler: write, tcsetattr.
void writeAll(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Puts the saved modes back and drops what was typed and not read. SIGTTOU
// must be blocked, so that this works from the background too.
void putTerminalBack(int fd) noexcept {
  while (tcsetattr(fd, TCSAFLUSH, &savedTerminal) != 0 && errno == EINTR) {}
}

extern "C" void onEndingSignal(int signal) {
  const int fd = terminalFd;
  if (fd >= 0) {
    writeAll(fd, "\n");
    putTerminalBack(fd);
  }
  (void)sigaction(signal, &previousActions[static_cast<std::size_t>(signal)], nullptr);
  (void)raise(signal);  // blocked until this handler returns, then it takes that action
}

extern "C" void onJobControlSignal(int signal) {
  if (signal == SIGTSTP) stopRequested = 1;
  if (signal == SIGCONT) continued = 1;
}

sigset_t jobControlSignals() noexcept {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  return set;
}

// Every signal handled here, and SIGTTOU: what a handler runs with blocked.
sigset_t handlerMask() noexcept {
  sigset_t set = jobControlSignals();
  forEachEndingSignal([&](int s) { sigaddset(&set, s); });
  sigaddset(&set, SIGTTOU);
  return set;
}

void install(int signal, void (*handler)(int)) noexcept {
  const auto i = static_cast<std::size_t>(signal);
  installed[i] = false;
  if (sigaction(signal, nullptr, &previousActions[i]) != 0) return;
  // A signal the process ignores stays ignored.
  if ((previousActions[i].sa_flags & SA_SIGINFO) == 0 && previousActions[i].sa_handler == SIG_IGN) return;
  struct sigaction action{};
  action.sa_handler = handler;
  action.sa_mask = handlerMask();
  action.sa_flags = 0;
  installed[i] = sigaction(signal, &action, nullptr) == 0;
}

void installHandlers() noexcept {
  forEachEndingSignal([](int s) { install(s, onEndingSignal); });
  install(SIGTSTP, onJobControlSignal);
  install(SIGCONT, onJobControlSignal);
}

void removeHandlers() noexcept {
  for (std::size_t i = 0; i < installed.size(); ++i) {
    if (installed[i]) (void)sigaction(static_cast<int>(i), &previousActions[i], nullptr);
    installed[i] = false;
  }
}

// The modes of the read, whatever the terminal was set to: bytes as typed
// (no CR or LF mapping, no stripping, no canonical editing, no echo of any
// kind), one at a time; the signal characters on and flushing the input;
// output processed, so a line break written starts a fresh line.
termios readingMode(const termios& saved) {
  termios t = saved;
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IUCLC);
  t.c_oflag |= OPOST | ONLCR;
  t.c_oflag &= ~static_cast<tcflag_t>(OCRNL | ONOCR | ONLRET | OLCUC);
  t.c_lflag |= ISIG;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE | IEXTEN |
                                      NOFLSH | XCASE);
  t.c_cflag |= CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// Whether a stop of this process's group would take effect: the kernel
// discards a stop signal's default action in an orphaned group, one in which
// no member has a parent in another group of the same session. Looks along
// this process's ancestors, where a job's shell is.
bool groupCanBeStopped() {
  const pid_t group = getpgrp();
  const pid_t session = getsid(0);
  pid_t parent = getppid();
  for (int depth = 0; depth < 64 && parent > 1; ++depth) {
    const pid_t parentGroup = getpgid(parent);
    if (parentGroup < 0) return false;
    if (parentGroup != group) return getsid(parent) == session;
    std::ifstream stat("/proc/" + std::to_string(parent) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return false;
    // After the name: state, then the parent's id.
    char state = 0;
    long next = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &next) != 2) return false;
    parent = static_cast<pid_t>(next);
  }
  return false;
}

// One read at a terminal, from set-up to the terminal put back.
class TerminalRead {
 public:
  TerminalRead(int fd, std::string_view prompt) : fd_(fd), prompt_(prompt) { line_.reserve(kMaxSecretTextBytes); }
  TerminalRead(const TerminalRead&) = delete;
  TerminalRead& operator=(const TerminalRead&) = delete;

  Result<String> Run() {
    while (tcgetattr(fd_, &saved_) != 0) {
      if (errno != EINTR) return Fail(cLibraryText(errno));
    }
    reading_ = readingMode(saved_);
    const sigset_t jobControl = jobControlSignals();
    (void)sigprocmask(SIG_BLOCK, &jobControl, &callerMask_);
    savedTerminal = saved_;
    stopRequested = 0;
    continued = 0;
    installHandlers();
    terminalFd = fd_;
    auto text = readLine();
    finish();
    return text;
  }

 private:
  Result<String> readLine() {
    if (auto started = startPrompt(false); !started) return Fail(started.error());
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (ppoll(&p, 1, nullptr, &callerMask_) < 0) {
        if (errno != EINTR) return Fail(cLibraryText(errno));
        if (stopRequested != 0) {
          stopRequested = 0;
          stopForTheShell();
        }
        if (continued != 0) {
          continued = 0;
          if (auto started = startPrompt(true); !started) return Fail(started.error());
        }
        continue;
      }
      std::uint8_t byte = 0;
      const ssize_t n = read(fd_, &byte, 1);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return Fail(cLibraryText(errno));
      }
      // With VMIN 1, a read of nothing is a hang-up.
      if (n == 0) return Fail(line_.size() == 0 ? std::string("no input") : cLibraryText(EIO));
      if (byte == '\r' || byte == '\n') return endOfLine();
      if (is(byte, VEOF)) {
        if (line_.size() == 0) return Fail("no input");
      } else if (is(byte, VERASE)) {
        eraseCharacter();
      } else if (is(byte, VKILL)) {
        clearLine();
      } else if (is(byte, VWERASE)) {
        eraseWord();
      } else {
        if (line_.size() == kMaxSecretTextBytes) return Fail(tooLongText());
        line_.push_back(byte);
      }
    }
  }

  [[nodiscard]] bool is(std::uint8_t byte, int character) const {
    const cc_t c = saved_.c_cc[character];
    return c != _POSIX_VDISABLE && byte == c;
  }

  // A whole UTF-8 character, its continuation bytes with it.
  void eraseCharacter() {
    while (line_.size() > 0 && (line_[line_.size() - 1] & 0xC0U) == 0x80U) drop();
    if (line_.size() > 0) drop();
  }

  void eraseWord() {
    while (line_.size() > 0 && isBlank(line_[line_.size() - 1])) drop();
    while (line_.size() > 0 && !isBlank(line_[line_.size() - 1])) drop();
  }

  static bool isBlank(std::uint8_t b) { return b == ' ' || b == '\t'; }

  void drop() {
    line_[line_.size() - 1] = 0;
    line_.resize(line_.size() - 1);
  }

  void clearLine() {
    lib::secret::Wipe(line_.data(), line_.size());
    line_.resize(0);
  }

  // The line is done. Bytes already waiting after it are typed-ahead input
  // (a second pasted line): line breaks alone are let go, anything else is
  // refused. What arrives later is flushed when the terminal is put back.
  Result<String> endOfLine() {
    std::array<std::uint8_t, 256> ahead{};
    bool other = false;
    for (;;) {
      int waiting = 0;
      if (ioctl(fd_, FIONREAD, &waiting) != 0 || waiting <= 0) break;
      const ssize_t n = read(fd_, ahead.data(), std::min(ahead.size(), static_cast<std::size_t>(waiting)));
      if (n <= 0) break;
      for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        other = other || (ahead[i] != '\r' && ahead[i] != '\n');
    }
    lib::secret::Wipe(ahead.data(), ahead.size());
    if (other) return Fail(std::string(kMoreThanOneLine));
    return String(std::string_view(reinterpret_cast<const char*>(line_.data()), line_.size()));
  }

  // Sets the reading mode, dropping anything typed before it, and shows the
  // prompt, on a fresh line when one was shown before. From the background,
  // the set-up stops the process (SIGTTOU) until it is brought to the
  // foreground: the prompt then follows.
  lib::error::Status startPrompt(bool again) {
    clearLine();
    while (tcsetattr(fd_, TCSAFLUSH, &reading_) != 0) {
      if (errno != EINTR) return Fail(cLibraryText(errno));
    }
    changed_ = true;
    discardPendingContinue();
    std::string text = again ? "\n" : "";
    text.append(prompt_);
    return writeOut(text);
  }

  // A SIGCONT that came while the set-up waited in the background asks for
  // nothing more: the prompt is being shown now.
  void discardPendingContinue() {
    sigset_t cont;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    const timespec now{0, 0};
    while (sigtimedwait(&cont, nullptr, &now) == SIGCONT) {}
    continued = 0;
  }

  lib::error::Status writeOut(std::string_view text) {
    while (!text.empty()) {
      const ssize_t n = write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(cLibraryText(errno));
      if (n == 0) return Fail(cLibraryText(EIO));
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }

  // Ctrl-Z: what was typed is dropped and the process stops. When the stop
  // will take effect, the terminal is given back first, as the shell needs
  // it; when it will not (an orphaned group), echo stays off and only the
  // input is dropped. Either way the prompt starts again after.
  void stopForTheShell() {
    clearLine();
    (void)writeOut("\n");
    if (groupCanBeStopped()) {
      putBack();
    } else {
      (void)tcflush(fd_, TCIFLUSH);
    }
    struct sigaction stopAction{};
    stopAction.sa_handler = SIG_DFL;
    (void)sigaction(SIGTSTP, &stopAction, nullptr);
    (void)raise(SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    (void)sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here
    (void)sigprocmask(SIG_BLOCK, &stop, nullptr);
    install(SIGTSTP, onJobControlSignal);
    continued = 1;  // start again, whether the stop came or not
  }

  void putBack() {
    const sigset_t all = handlerMask();
    sigset_t before;
    (void)sigprocmask(SIG_BLOCK, &all, &before);
    putTerminalBack(fd_);
    (void)sigprocmask(SIG_SETMASK, &before, nullptr);
  }

  // Ends the prompt's line and puts the terminal back, with every handled
  // signal held back so that none comes between the two; one that came
  // meanwhile then takes its usual action.
  void finish() {
    clearLine();
    const sigset_t all = handlerMask();
    (void)sigprocmask(SIG_BLOCK, &all, nullptr);
    if (changed_) {
      (void)writeOut("\n");
      putTerminalBack(fd_);
    }
    terminalFd = -1;
    removeHandlers();
    (void)sigprocmask(SIG_SETMASK, &callerMask_, nullptr);
  }

  int fd_;
  std::string_view prompt_;
  termios saved_{};
  termios reading_{};
  sigset_t callerMask_{};
  bool changed_ = false;
  Bytes line_;
};

Result<String> readTerminal(int fd, std::string_view prompt) {
  TerminalRead read(fd, prompt);
  return read.Run();
}

// Standard input is a terminal: the controlling one, or when the process has
// none, standard input's own, opened again for writing the prompt.
Result<String> readStandardInputTerminal(std::string_view prompt) {
  OwnedFd tty(openControllingTerminal());
  if (tty.get() >= 0) return readTerminal(tty.get(), prompt);
  const char* name = ttyname(STDIN_FILENO);
  OwnedFd own(name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1);
  return readTerminal(own.get() >= 0 ? own.get() : STDIN_FILENO, prompt);
}

}  // namespace

Result<String> ReadLineFromStandardInput(std::string_view prompt) {
  if (isatty(STDIN_FILENO) == 1) return readStandardInputTerminal(prompt);
  return readStream(STDIN_FILENO);
}

Result<String> ReadLineFromTerminal(std::string_view prompt) {
  OwnedFd tty(openControllingTerminal());
  if (tty.get() < 0) return Fail(cLibraryText(errno));
  return readTerminal(tty.get(), prompt);
}

Result<String> ReadLineFromFile(std::string_view path) {
  if (path == "-") return ReadLineFromStandardInput("");
  const std::string name(path);
  OwnedFd file(open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return Fail(cLibraryText(errno));
  if (isatty(file.get()) == 1) {
    // Opened again to write to as well: the prompt's fresh lines.
    const OwnedFd terminal(open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    return readTerminal(terminal.get() >= 0 ? terminal.get() : file.get(), "");
  }
  return readStream(file.get());
}

bool HasControllingTerminal() {
  const OwnedFd tty(openControllingTerminal());
  return tty.get() >= 0;
}

}  // namespace orsolan::cli::util::secretinput
