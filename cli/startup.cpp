#include "cli/startup.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <new>

#include <openssl/crypto.h>

#include "cli/cmd/portfolio/cmd/account/root.hpp"
#include "cli/cmd/portfolio/cmd/keystore/root.hpp"
#include "cli/cmd/portfolio/cmd/seed/root.hpp"
#include "cli/cmd/portfolio/root.hpp"
#include "cli/cmd/root.hpp"
#include "orsolan.hpp"

namespace orsolan::cli {
namespace {

// A core file would hold whatever secrets the process had in memory when it
// died; a process that is not dumpable also keeps other users' debuggers and
// /proc readers out of its memory. Both calls only lower limits, which cannot
// be refused, so their results are not checked.
void disableCoreDumps() noexcept {
  const rlimit none{.rlim_cur = 0, .rlim_max = 0};
  (void)setrlimit(RLIMIT_CORE, &none);
  (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

// A standard descriptor the process was started without would be taken by
// the first file the process or a library opens, and a seed meant for
// standard output would be written into that file. Each missing one is held
// by /dev/null opened the wrong way round (standard input for writing, the
// output streams for reading): a read or write on it still fails with EBADF,
// exactly as on a closed descriptor, so every message stays as it was.
void holdStandardDescriptors() noexcept {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open by now, so open() returns fd itself.
    const int held = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (held >= 0 && held != fd) (void)close(held);
  }
}

// Memory kept back for the report of running out of it. Throwing
// std::bad_alloc needs memory of its own for the exception; the C++ library
// keeps an emergency pool for that, but allocates the pool itself at load
// time, and a process started near its address-space limit can be left
// without one: its first bad_alloc would end it in std::terminate (status
// 134) instead of the out-of-memory error. So the first allocation that
// fails gives this memory back and throws, and the exception, the unwinding
// and the report find room (Execute catches it and wipes what it held). A
// failure with no reserve left, or none to be had at all, could not throw:
// it reports as an invocation that ran out of memory does and ends the
// process there.
void* outOfMemoryReserve = nullptr;

void onAllocationFailure() {
  if (outOfMemoryReserve == nullptr) cmd::ExitOutOfMemory();
  std::free(outOfMemoryReserve);
  outOfMemoryReserve = nullptr;
  throw std::bad_alloc();
}

void keepMemoryForOutOfMemory() noexcept {
  for (const std::size_t size : {std::size_t{64} * 1024, std::size_t{4} * 1024}) {
    outOfMemoryReserve = std::malloc(size);
    if (outOfMemoryReserve != nullptr) break;
  }
  (void)std::set_new_handler(onAllocationFailure);
}

// Registration can only fail on a programming error (a flag name used
// twice); it is reported like any other fatal start-up failure.
// OpenSSL would otherwise read its configuration file, or the one
// OPENSSL_CONF names, the first time a digest, MAC or KDF looks for an
// engine: a file from the environment would then decide which code computes
// the keys, or make every keystore fail. The tool takes no configuration.
lib::error::Status keepOpenSslConfigurationUnread() noexcept {
  if (OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1) return {};
  return lib::error::Fail("failed to initialise OpenSSL");
}

void exitOnFailure(const lib::error::Status& status) {
  if (status) return;
  std::fprintf(stderr, "%s\n", status.error().Text().c_str());
  std::exit(EXIT_FAILURE);
}

}  // namespace

void startUp() {
  static bool done = false;
  if (done) return;
  done = true;

  disableCoreDumps();
  holdStandardDescriptors();
  keepMemoryForOutOfMemory();
  try {
    exitOnFailure(keepOpenSslConfigurationUnread());
    cmd::initResultPrinter();
    cmd::buildRootCommand();
    cmd::RootCmd.SetVersion(ORSOLAN_VERSION);
    cmd::portfolio::Register();
    initBLSOrExit();
    exitOnFailure(cmd::portfolio::cmd::account::Register());
    exitOnFailure(cmd::portfolio::cmd::seed::Register());
    exitOnFailure(cmd::portfolio::cmd::keystore::Register());
  } catch (const std::bad_alloc&) {
    cmd::ExitOutOfMemory();
  }
}

}  // namespace orsolan::cli
