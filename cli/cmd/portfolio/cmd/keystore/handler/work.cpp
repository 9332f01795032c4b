#include "cli/cmd/portfolio/cmd/keystore/handler/work.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>

#include "lib/parallel/parallel.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler {
namespace {

// The number after `key` on its line of /proc/meminfo, in kB.
std::uint64_t meminfoField(const std::string& key) {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(key)) continue;
    const auto begin = line.find_first_of("0123456789");
    std::uint64_t kb = 0;
    if (begin == std::string::npos) return 0;
    std::from_chars(line.data() + begin, line.data() + line.size(), kb);
    return kb * 1024;
  }
  return 0;
}

std::uint64_t readNumber(const char* path) {
  std::ifstream in(path);
  std::string text;
  if (!(in >> text)) return 0;
  std::uint64_t value = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  return err == std::errc() && end == text.data() + text.size() ? value : 0;  // "max" reads as 0
}

}  // namespace

std::uint64_t AvailableMemory() {
  std::uint64_t available = meminfoField("MemAvailable:");
  if (available == 0) {
    available =
        static_cast<std::uint64_t>(sysconf(_SC_AVPHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  }
  const std::uint64_t limit = readNumber("/sys/fs/cgroup/memory.max");
  if (limit != 0) {
    const std::uint64_t used = readNumber("/sys/fs/cgroup/memory.current");
    available = std::min(available, limit > used ? limit - used : 0);
  }
  return available;
}

unsigned WorkerCount(std::uint64_t memoryPerJob, std::uint64_t jobs) {
  std::uint64_t workers = lib::parallel::UsableCpuCount();
  if (memoryPerJob > 0) workers = std::min(workers, AvailableMemory() / 2 / memoryPerJob);
  workers = std::min(workers, jobs);
  return static_cast<unsigned>(std::max<std::uint64_t>(workers, 1));
}

Progress::Progress(std::uint64_t total)
    : total_(total), shown_(total > 1 && isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {
  Done(0);
}

Progress::~Progress() { Clear(); }

void Progress::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

void Progress::Done(std::uint64_t done) {
  if (!shown_) return;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (done == 0 || seconds <= 0) {
    std::fprintf(stderr, "\r%llu/%llu keystores\033[K", 0ULL, static_cast<unsigned long long>(total_));
  } else {
    const double rate = static_cast<double>(done) / seconds;
    const double left = static_cast<double>(total_ - done) / rate;
    std::fprintf(stderr, "\r%llu/%llu keystores, %.1f/s, %.0f s left\033[K", static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total_), rate, left);
  }
  std::fflush(stderr);
}

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler
