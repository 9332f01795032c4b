// What other processes can read of a running orsolan-cli: its command line
// in /proc/PID/cmdline (what ps shows) no longer holds the seed values once
// the program has read its arguments, and its core size limit is zero. The
// program is caught while it runs without any sleep: it echoes a 128 KiB
// seed text, twice what a pipe holds, so it cannot finish writing before the
// test has read its first byte and then looked at it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e.hpp"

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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kProgram.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char* envp[] = {nullptr};
    const int spawned = posix_spawn(&pid_, kProgram.c_str(), &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
    if (spawned != 0) throw std::runtime_error("cannot start " + kProgram);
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

TEST(RunningProgram, ShowsNoSeedValueAndMayNotDumpCore) {
  const std::size_t longest = 128 * 1024 - 1;
  const std::string echoed(longest, 'e');
  const std::string joined = "00112233445566778899aabbccddeeff";
  const std::vector<std::string> args = {"portfolio", "seed", "generate", "--mnemonic=false", "--seed=" + joined,
                                         "--seed", echoed, "--", "--seed", "kept"};
  Child child(args);
  // The first byte of the result: the program is past its arguments now, and
  // cannot finish until the pipe is drained.
  const std::string first = child.ReadSome(1);
  ASSERT_EQ(first, "e");

  const std::string proc = "/proc/" + std::to_string(child.Pid());
  const std::string cmdline = ReadFile(proc + "/cmdline");
  const std::string limits = ReadFile(proc + "/limits");
  const auto [rest, status] = child.Finish();

  const std::string scrubbed = Joined({kProgram, "portfolio", "seed", "generate", "--mnemonic=false",
                                       "--seed=" + std::string(joined.size(), 'x'), "--seed", std::string(longest, 'x'),
                                       "--", "--seed", "kept"});
  // Compared whole, but never printed whole: it is 128 KiB.
  EXPECT_TRUE(cmdline == scrubbed) << "the command line differs from the scrubbed one; its first 160 bytes: "
                                   << ::testing::PrintToString(cmdline.substr(0, 160));
  EXPECT_EQ(cmdline.find(joined), std::string::npos);
  EXPECT_EQ(cmdline.find(echoed.substr(0, 64)), std::string::npos);

  std::istringstream lines(limits);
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

  // The program still ran on the values it was given.
  EXPECT_EQ(first + rest, echoed + "\n");
  EXPECT_EQ(status, 0);
}

// A seed typed with one dash or three is scrubbed too, though the command
// line fails: the program is held here by a 128 KiB unknown command word,
// which the error repeats on standard output.
TEST(RunningProgram, ShowsNoSeedTypedWithTheWrongDashes) {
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
