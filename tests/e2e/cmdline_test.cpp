// What other processes can read of a running orsolan-cli: its command line
// in /proc/PID/cmdline (what ps shows) no longer holds the seed values once
// the program has read its arguments, and its core size limit is zero. The
// program is caught while it runs without any sleep: it echoes a 128 KiB
// seed text, twice what a pipe holds, so it cannot finish writing before the
// test has read its first byte and then looked at it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e.hpp"
#include "tests/support/spawn.hpp"

namespace orsolan::tests::e2e {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out.append(w).push_back('\0');
  return out;
}

// A child with its standard output on a pipe that nobody reads yet.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    SpawnSetup setup;
    setup.fds = {
        {STDIN_FILENO, "/dev/null", O_RDONLY}, {STDOUT_FILENO, "", 0, fds[1]}, {STDERR_FILENO, "/dev/null", O_WRONLY}};
    try {
      pid_ = SpawnBuiltProgram(kProgram, args, setup);
    } catch (...) {
      close(fds[0]);
      close(fds[1]);
      throw;
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (out_ >= 0) close(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  [[nodiscard]] pid_t Pid() const { return pid_; }

  // Blocks until the child has written something.
  [[nodiscard]] std::string ReadSome(std::size_t n) {
    std::string got(n, '\0');
    const ssize_t r = read(out_, got.data(), n);
    got.resize(r > 0 ? static_cast<std::size_t>(r) : 0);
    return got;
  }

  // Reads the rest of the output and waits for the exit status.
  [[nodiscard]] std::pair<std::string, int> Finish() {
    std::string rest;
    std::array<char, 65536> buffer{};
    for (ssize_t r; (r = read(out_, buffer.data(), buffer.size())) != 0;) {
      if (r < 0) {
        if (errno == EINTR) continue;
        break;
      }
      rest.append(buffer.data(), static_cast<std::size_t>(r));
    }
    close(out_);
    out_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return {rest, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

const char* const kEmulatedCommandLine =
    "the program runs under an emulator: /proc/PID/cmdline is the emulator's own command line, which the program "
    "cannot overwrite";

// What /proc showed of one run, caught while the program wrote its output.
struct Sighting {
  std::string cmdline;
  std::string limits;
  std::string out;
  int exitStatus = -1;
};

const std::size_t kLongest = 128 * 1024 - 1;
const std::string kEchoed(kLongest, 'e');
const std::string kJoined = "00112233445566778899aabbccddeeff";

Sighting SeeRunningProgram() {
  Child child({"portfolio", "seed", "generate", "--mnemonic=false", "--seed=" + kJoined, "--seed", kEchoed, "--",
               "--seed", "kept"});
  // The first byte of the result: the program is past its arguments now, and
  // cannot finish until the pipe is drained.
  Sighting seen;
  seen.out = child.ReadSome(1);
  if (seen.out != "e") return seen;
  const std::string proc = "/proc/" + std::to_string(child.Pid());
  seen.cmdline = ReadFile(proc + "/cmdline");
  seen.limits = ReadFile(proc + "/limits");
  const auto [rest, status] = child.Finish();
  seen.out += rest;
  seen.exitStatus = status;
  return seen;
}

TEST(RunningProgram, ShowsNoSeedValue) {
  if (BuiltProgramsAreEmulated()) GTEST_SKIP() << kEmulatedCommandLine;
  const Sighting seen = SeeRunningProgram();
  ASSERT_EQ(seen.out.substr(0, 1), "e");

  const std::string scrubbed = Joined({kProgram, "portfolio", "seed", "generate", "--mnemonic=false",
                                       "--seed=" + std::string(kJoined.size(), 'x'), "--seed",
                                       std::string(kLongest, 'x'), "--", "--seed", "kept"});
  // Compared whole, but never printed whole: it is 128 KiB.
  EXPECT_TRUE(seen.cmdline == scrubbed) << "the command line differs from the scrubbed one; its first 160 bytes: "
                                        << ::testing::PrintToString(seen.cmdline.substr(0, 160));
  EXPECT_EQ(seen.cmdline.find(kJoined), std::string::npos);
  EXPECT_EQ(seen.cmdline.find(kEchoed.substr(0, 64)), std::string::npos);
  // The program still ran on the values it was given.
  EXPECT_EQ(seen.out, kEchoed + "\n");
  EXPECT_EQ(seen.exitStatus, 0);
}

TEST(RunningProgram, MayNotDumpCore) {
  const Sighting seen = SeeRunningProgram();
  ASSERT_EQ(seen.out.substr(0, 1), "e");

  std::istringstream lines(seen.limits);
  std::string core;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Max core file size")) core = line;
  }
  std::istringstream fields(core.substr(std::string("Max core file size").size()));
  std::string soft;
  std::string hard;
  fields >> soft >> hard;
  EXPECT_EQ(soft, "0") << core;
  EXPECT_EQ(hard, "0") << core;
  EXPECT_EQ(seen.out, kEchoed + "\n");
  EXPECT_EQ(seen.exitStatus, 0);
}

// A seed typed with one dash or three is scrubbed too, though the command
// line fails: the program is held here by a 128 KiB unknown command word,
// which the error repeats on standard output.
TEST(RunningProgram, ShowsNoSeedTypedWithTheWrongDashes) {
  if (BuiltProgramsAreEmulated()) GTEST_SKIP() << kEmulatedCommandLine;
  const std::string word(128 * 1024 - 1, 'w');
  const std::string seed = "00112233445566778899aabbccddeeff";
  const std::vector<std::string> args = {word,           "-seed=" + seed, "---seed=" + seed, "-seed", seed,
                                         "---seed",      seed,            "--Seed=" + seed};
  Child child(args);
  const std::string first = child.ReadSome(1);
  ASSERT_EQ(first, "u");
  const std::string cmdline = ReadFile("/proc/" + std::to_string(child.Pid()) + "/cmdline");
  const auto [rest, status] = child.Finish();

  const std::string x(seed.size(), 'x');
  const std::string scrubbed = Joined({kProgram, word, "-seed=" + x, "---seed=" + x, "-seed", x, "---seed", x,
                                       "--Seed=" + seed});
  EXPECT_TRUE(cmdline == scrubbed) << "the command line differs from the scrubbed one; its last 160 bytes: "
                                   << ::testing::PrintToString(cmdline.substr(cmdline.size() - 160));
  EXPECT_EQ(first + rest, "unknown command \"" + word + "\" for \"orsolan-cli\"\n");
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace orsolan::tests::e2e
