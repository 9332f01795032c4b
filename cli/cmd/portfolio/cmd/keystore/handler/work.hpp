// How many key derivations run at once, and the progress line of a long run.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler {

// The memory this process may still take, in bytes: the kernel's
// MemAvailable, lowered to what the cgroup's memory.max leaves, if set.
[[nodiscard]] std::uint64_t AvailableMemory();

// Workers for `jobs` derivations of memoryPerJob bytes each: one per usable
// CPU, as many as fit in half of the available memory, at least 1 and at
// most `jobs`.
[[nodiscard]] unsigned WorkerCount(std::uint64_t memoryPerJob, std::uint64_t jobs);

// "<done>/<total> keystores, <rate>/s, <seconds> s left", redrawn in place on
// standard error, only when standard error is a terminal and there is more
// than one keystore. Cleared when the run ends, whatever its outcome.
class Progress {
 public:
  explicit Progress(std::uint64_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Done(std::uint64_t done);
  // Takes the line away, so that a result line may be written to the same
  // terminal; the next Done draws it again.
  void Clear();

 private:
  std::uint64_t total_;
  bool shown_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore::handler
