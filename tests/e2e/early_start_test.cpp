// The program's first code of its own, the function in its .preinit_array:
// stopped at that function's entry, the process still shows the seed in
// /proc/PID/cmdline and is dumpable (so the test stops early enough to see a
// leak); stopped where the function returns, it shows no seed and is not
// dumpable (that the program then reads the seed intact, every end-to-end
// test of a seed on the command line shows). The test traces the program itself (ptrace, a breakpoint at the
// function's entry, then one at the return address it finds on the stack),
// so it holds for the static and the dynamic build alike.
//
// Whether a process is dumpable shows in who owns its /proc/PID files: the
// kernel gives them to root when it is not. So the program runs as another
// user than root: as nobody when the test runs as root, else as the test's
// own user.
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e.hpp"

namespace orsolan::tests::e2e {
namespace {

constexpr const char* kEarlyStart = "orsolan_cli_early_start";
const std::string kSeed = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";
constexpr uid_t kNobody = 65534;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The early-start function's address in the file (its symbol's value), and
// whether the file is position-independent (ELF type ET_DYN), so that the
// address in the process is that plus where the file is mapped.
struct Symbol {
  std::uintptr_t value = 0;
  bool positionIndependent = false;
};

Symbol FindEarlyStart(const std::string& program) {
  Symbol s;
  const ProcessResult nm = RunHostProcess("/usr/bin/env", {"PATH=/usr/bin:/bin", "nm", "--defined-only", program});
  EXPECT_EQ(nm.exitStatus, 0) << nm.err;
  std::istringstream lines(nm.out);
  for (std::string address, type, name; lines >> address >> type >> name;) {
    if (name == kEarlyStart) s.value = std::stoull(address, nullptr, 16);
  }
  const std::string header = ReadFile(program);
  if (header.size() >= sizeof(Elf64_Ehdr)) {
    s.positionIndependent = reinterpret_cast<const Elf64_Ehdr*>(header.data())->e_type == ET_DYN;
  }
  return s;
}

// Where the program's file starts in the process: its mapping at offset 0.
std::uintptr_t LoadBase(pid_t pid, const std::string& program) {
  const std::string real = std::filesystem::canonical(program).string();
  std::istringstream maps(ReadFile("/proc/" + std::to_string(pid) + "/maps"));
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, path;
    fields >> range >> perms >> offset >> device >> inode >> path;
    if (path == real && std::stoull(offset, nullptr, 16) == 0) return std::stoull(range, nullptr, 16);
  }
  return 0;
}

// The state of the traced process that the test looks at.
struct Seen {
  std::string cmdline;
  bool dumpable = false;
};

Seen Look(pid_t pid) {
  Seen seen;
  const std::string proc = "/proc/" + std::to_string(pid);
  seen.cmdline = ReadFile(proc + "/cmdline");
  struct stat st{};
  EXPECT_EQ(stat((proc + "/status").c_str(), &st), 0);
  seen.dumpable = st.st_uid != 0;
  return seen;
}

class Tracee {
 public:
  explicit Tracee(const std::vector<std::string>& args) {
    std::vector<std::string> words = {kProgram};
    words.insert(words.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (auto& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      char* envp[] = {nullptr};
      if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(120);
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(121);
      execve(argv[0], argv.data(), envp);
      _exit(122);
    }
  }
  ~Tracee() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Tracee(const Tracee&) = delete;
  Tracee& operator=(const Tracee&) = delete;

  [[nodiscard]] pid_t Pid() const { return pid_; }

  // Waits for the next stop; true when it is a SIGTRAP.
  bool StoppedByTrap() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return false;
    if (!WIFSTOPPED(status)) {
      ended_ = true;
      return false;
    }
    return WSTOPSIG(status) == SIGTRAP;
  }

  // Runs until the instruction at `address` is about to execute; true when
  // it got there. With `resume`, the instruction is put back so the process
  // can go on; without, the process is only fit to be looked at and killed
  // (once it is not dumpable, the tracer, which it chose itself, may no
  // longer write its memory).
  bool RunTo(std::uintptr_t address, bool resume) {
#if defined(__x86_64__)
    errno = 0;
    const long word = ptrace(PTRACE_PEEKTEXT, pid_, address, nullptr);
    if (errno != 0) return false;
    const long trap = (word & ~0xFFL) | 0xCC;
    if (ptrace(PTRACE_POKETEXT, pid_, address, trap) != 0) return false;
    if (ptrace(PTRACE_CONT, pid_, nullptr, nullptr) != 0 || !StoppedByTrap()) return false;
    user_regs_struct regs{};
    if (ptrace(PTRACE_GETREGS, pid_, nullptr, &regs) != 0 || regs.rip != address + 1) return false;
    if (!resume) return true;
    regs.rip = address;
    return ptrace(PTRACE_POKETEXT, pid_, address, word) == 0 && ptrace(PTRACE_SETREGS, pid_, nullptr, &regs) == 0;
#else
    // The breakpoint and the registers are x86-64's; the test skips elsewhere.
    (void)address;
    (void)resume;
    return false;
#endif
  }

  // The return address of the function just entered.
  std::uintptr_t ReturnAddress() {
#if defined(__x86_64__)
    user_regs_struct regs{};
    if (ptrace(PTRACE_GETREGS, pid_, nullptr, &regs) != 0) return 0;
    errno = 0;
    const long at = ptrace(PTRACE_PEEKDATA, pid_, regs.rsp, nullptr);
    return errno == 0 ? static_cast<std::uintptr_t>(at) : 0;
#else
    return 0;
#endif
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

TEST(EarlyStart, NoSeedAndNoDumpOnceTheFirstFunctionReturns) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the breakpoints are written for x86-64";
#endif
  if (BuiltProgramsAreEmulated()) GTEST_SKIP() << "the emulator, not the program, is the traced process";
  if (RunsUnderWrapper()) GTEST_SKIP() << "a memory checker starts the program its own way";
  const Symbol early = FindEarlyStart(kProgram);
  ASSERT_NE(early.value, 0U) << kEarlyStart << " is not in the program's symbols";

  const std::vector<std::string> args = {"portfolio", "account", "create", "--seed", kSeed, "--index", "3"};
  Tracee tracee(args);
  ASSERT_TRUE(tracee.StoppedByTrap()) << "the program did not stop at its exec";
  const std::uintptr_t base = early.positionIndependent ? LoadBase(tracee.Pid(), kProgram) : 0;
  ASSERT_TRUE(!early.positionIndependent || base != 0);

  ASSERT_TRUE(tracee.RunTo(base + early.value, true)) << "never reached " << kEarlyStart;
  const Seen before = Look(tracee.Pid());
  EXPECT_NE(before.cmdline.find(kSeed), std::string::npos) << "the seed should still show at the entry";
  EXPECT_TRUE(before.dumpable);

  const std::uintptr_t back = tracee.ReturnAddress();
  ASSERT_NE(back, 0U);
  ASSERT_TRUE(tracee.RunTo(back, false)) << "never returned from " << kEarlyStart;
  const Seen after = Look(tracee.Pid());
  EXPECT_EQ(after.cmdline.find(kSeed.substr(0, 8)), std::string::npos) << after.cmdline;
  EXPECT_NE(after.cmdline.find(std::string("--seed") + '\0' + std::string(kSeed.size(), 'x')), std::string::npos)
      << after.cmdline;
  EXPECT_FALSE(after.dumpable);
}

}  // namespace
}  // namespace orsolan::tests::e2e
