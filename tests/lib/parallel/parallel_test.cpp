#include "lib/parallel/parallel.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orsolan::lib::parallel {
namespace {

using error::Fail;
using error::Result;
using error::Status;

// Sleeps a pseudo-random time below 300 microseconds, different per index, so
// that results arrive out of order.
void Jitter(std::uint64_t i) {
  std::minstd_rand random(static_cast<std::uint32_t>(i * 7919U + 1U));
  std::this_thread::sleep_for(std::chrono::microseconds(random() % 300U));
}

TEST(RunInOrder, ConsumesEveryIndexInOrderWhateverTheTimings) {
  struct Case {
    std::uint64_t count;
    unsigned workers;
  };
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{2, 4}, Case{3, 2}, Case{150, 4}, Case{150, 16}, Case{40, 1},
                       Case{40, 0}, Case{150, 3}}) {
    SCOPED_TRACE(std::to_string(c.count) + " on " + std::to_string(c.workers));
    std::vector<std::uint64_t> seen;
    const Status done = RunInOrder<std::uint64_t>(
        c.count, c.workers,
        [](std::uint64_t i) -> Result<std::uint64_t> {
          Jitter(i);
          return i * i + 1;
        },
        [&](std::uint64_t i, std::uint64_t& value) -> Status {
          EXPECT_EQ(value, i * i + 1) << "index " << i << " got another index's result";
          seen.push_back(i);
          return {};
        });
    ASSERT_TRUE(done.has_value()) << done.error().Text();
    std::vector<std::uint64_t> expected(c.count);
    for (std::uint64_t i = 0; i < c.count; ++i) expected[i] = i;
    EXPECT_EQ(seen, expected);
  }
}

TEST(RunInOrder, ThreadsOnlyForMoreThanOneIndexAndWorker) {
  struct Case {
    std::uint64_t count;
    unsigned workers;
    bool threads;
  };
  for (const Case c :
       {Case{1, 8, false}, Case{50, 1, false}, Case{50, 0, false}, Case{50, 4, true}, Case{2, 2, true}}) {
    SCOPED_TRACE(std::to_string(c.count) + " on " + std::to_string(c.workers));
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::set<std::thread::id> producers;
    bool consumedElsewhere = false;
    const Status done = RunInOrder<int>(
        c.count, c.workers,
        [&](std::uint64_t i) -> Result<int> {
          Jitter(i);
          const std::scoped_lock lock(mutex);
          producers.insert(std::this_thread::get_id());
          return 0;
        },
        [&](std::uint64_t, int&) -> Status {
          consumedElsewhere = consumedElsewhere || std::this_thread::get_id() != caller;
          return {};
        });
    ASSERT_TRUE(done.has_value());
    EXPECT_FALSE(consumedElsewhere) << "consume runs on the calling thread";
    EXPECT_EQ(producers.count(caller) == 0, c.threads);
    if (!c.threads) {
      EXPECT_EQ(producers.size(), 1U);
    }
  }
}

// The highest index produced, and how many were, with the error at `failAt`.
struct Stopped {
  Status outcome;
  std::vector<std::uint64_t> consumed;
  std::uint64_t produced = 0;
  std::uint64_t highest = 0;
};

Stopped RunFailing(std::uint64_t count, unsigned workers, std::uint64_t produceFailsAt, std::uint64_t consumeFailsAt) {
  Stopped s;
  std::atomic<std::uint64_t> produced{0};
  std::atomic<std::uint64_t> highest{0};
  s.outcome = RunInOrder<std::uint64_t>(
      count, workers,
      [&](std::uint64_t i) -> Result<std::uint64_t> {
        produced.fetch_add(1);
        std::uint64_t seen = highest.load();
        while (seen < i && !highest.compare_exchange_weak(seen, i)) {}
        Jitter(i);
        if (i == produceFailsAt) return Fail("cannot make " + std::to_string(i));
        return i;
      },
      [&](std::uint64_t i, std::uint64_t&) -> Status {
        if (i == consumeFailsAt) return Fail("cannot use " + std::to_string(i));
        s.consumed.push_back(i);
        return {};
      });
  s.produced = produced.load();
  s.highest = highest.load();
  return s;
}

TEST(RunInOrder, TheFirstErrorStopsTheWork) {
  constexpr std::uint64_t kNone = UINT64_MAX;
  struct Case {
    const char* name;
    unsigned workers;
    std::uint64_t produceFailsAt;
    std::uint64_t consumeFailsAt;
    std::uint64_t consumedBefore;  // indexes 0..consumedBefore-1 are consumed
    const char* error;
  };
  for (const Case c : {
           Case{"produce fails, on threads", 4, 60, kNone, 60, "cannot make 60"},
           Case{"produce fails first of all, on threads", 4, 0, kNone, 0, "cannot make 0"},
           Case{"consume fails, on threads", 4, kNone, 45, 45, "cannot use 45"},
           Case{"consume fails before a later produce error", 4, 50, 20, 20, "cannot use 20"},
           Case{"produce fails, in turn", 1, 60, kNone, 60, "cannot make 60"},
           Case{"consume fails, in turn", 1, kNone, 45, 45, "cannot use 45"},
       }) {
    SCOPED_TRACE(c.name);
    const Stopped s = RunFailing(100000, c.workers, c.produceFailsAt, c.consumeFailsAt);
    ASSERT_FALSE(s.outcome.has_value());
    EXPECT_EQ(s.outcome.error().Text(), c.error);
    std::vector<std::uint64_t> expected(c.consumedBefore);
    for (std::uint64_t i = 0; i < c.consumedBefore; ++i) expected[i] = i;
    EXPECT_EQ(s.consumed, expected) << "everything before the error, in order, and nothing after";
    // An index is handed out only while its result has room ahead of the
    // consumer, which never passes the failing index.
    const std::uint64_t failsAt = std::min(c.produceFailsAt, c.consumeFailsAt);
    EXPECT_LT(s.highest, failsAt + ResultWindow(c.workers) + 1);
    EXPECT_LE(s.produced, failsAt + ResultWindow(c.workers) + 1);
  }
}

TEST(RunInOrder, AnExceptionOnAWorkerReachesTheCaller) {
  std::atomic<std::uint64_t> produced{0};
  std::vector<std::uint64_t> consumed;
  bool returned = false;
  const auto run = [&] {
    returned = RunInOrder<std::uint64_t>(
                   10000, 4,
                   [&](std::uint64_t i) -> Result<std::uint64_t> {
                     produced.fetch_add(1);
                     Jitter(i);
                     if (i == 30) throw std::bad_alloc();
                     return i;
                   },
                   [&](std::uint64_t i, std::uint64_t&) -> Status {
                     consumed.push_back(i);
                     return {};
                   })
                   .has_value();
  };
  EXPECT_THROW(run(), std::bad_alloc);
  EXPECT_FALSE(returned);
  EXPECT_LE(produced.load(), 30U + ResultWindow(4) + 1);
  EXPECT_LE(consumed.size(), 30U);
}

// Counts the live values that own something (moved-from ones do not).
class Counted {
 public:
  explicit Counted(std::atomic<int>& live) : live_(&live) { Note(1); }
  Counted(Counted&& other) noexcept : live_(std::exchange(other.live_, nullptr)) {}
  Counted& operator=(Counted&& other) noexcept {
    if (this != &other) {
      Note(-1);
      live_ = std::exchange(other.live_, nullptr);
    }
    return *this;
  }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  ~Counted() { Note(-1); }

 private:
  void Note(int delta) {
    if (live_ == nullptr) return;
    const int now = live_->fetch_add(delta) + delta;
    if (delta > 0) peak = std::max(peak.load(), now);
  }

  std::atomic<int>* live_;

 public:
  static inline std::atomic<int> peak{0};
};

TEST(RunInOrder, MemoryStaysFlatWhileTheConsumerIsSlow) {
  // Ten windows' worth of results, the consumer pausing now and then.
  for (const unsigned workers : {2U, 4U}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const std::uint64_t count = 10 * ResultWindow(workers);
    std::atomic<int> live{0};
    Counted::peak = 0;
    std::uint64_t consumed = 0;
    const Status done = RunInOrder<Counted>(
        count, workers, [&](std::uint64_t) -> Result<Counted> { return Counted(live); },
        [&](std::uint64_t i, Counted&) -> Status {
          if (i % (count / 10) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          ++consumed;
          return {};
        });
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(consumed, count);
    EXPECT_EQ(live.load(), 0) << "every result is destroyed";
    // The window waiting, one being consumed, one just made per worker.
    EXPECT_LE(Counted::peak.load(), static_cast<int>(ResultWindow(workers) + workers + 1));
    EXPECT_GE(Counted::peak.load(), static_cast<int>(workers)) << "the producers did run ahead";
  }
}

TEST(UsableCpuCount, FollowsTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(UsableCpuCount(), static_cast<unsigned>(CPU_COUNT(&all)));

  std::size_t first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableCpuCount(), 1U);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

// What a producer leaves in its worker's stack is gone once the work is
// over: the stack stays in the process after the worker ends (the thread
// library keeps it for the next thread). Read through /proc/self/mem, which
// answers for memory no longer mapped with an error instead of a fault.
[[gnu::noinline]] std::uintptr_t PlantOnTheStack() {
  std::array<unsigned char, 16384> frame;
  std::memset(frame.data(), 0x5a, frame.size());
  // The address, not the memory, goes back: the caller reads the dead frame
  // as raw stack. Passing it through the asm keeps the pattern written and
  // the address opaque.
  unsigned char* where = frame.data();
  asm volatile("" : "+r"(where) : : "memory");
  return reinterpret_cast<std::uintptr_t>(where);
}

TEST(RunInOrder, WorkersLeaveNothingOnTheirStacks) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the stack wipe is off under AddressSanitizer";
#endif
  std::mutex guard;
  std::vector<std::uintptr_t> planted;
  const Status done = RunInOrder<int>(
      8, 4,
      [&](std::uint64_t) -> Result<int> {
        const std::uintptr_t at = PlantOnTheStack();
        const std::scoped_lock lock(guard);
        planted.push_back(at);
        return 0;
      },
      [](std::uint64_t, int&) -> Status { return {}; });
  ASSERT_TRUE(done);
  const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(mem, 0);
  for (const std::uintptr_t at : planted) {
    std::array<unsigned char, 16384> seen{};
    if (pread(mem, seen.data(), seen.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(seen.size())) continue;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0x5a), 0) << "at 0x" << std::hex << at;
  }
  close(mem);
}

}  // namespace
}  // namespace orsolan::lib::parallel
