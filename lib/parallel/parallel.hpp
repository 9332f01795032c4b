// Ordered parallel work: results made on several threads and used on the
// calling thread in the order of their indexes, with a bounded number of
// them waiting at once, so that memory stays flat for any count. Each result
// is destroyed on the calling thread right after it is used; a T that holds
// a secret wipes it there (lib/secret), and a producer wipes its own
// intermediate secrets before it returns, on the thread that made them; each
// worker wipes the stack it used and its registers as it ends.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "lib/error/error.hpp"
#include "lib/secret/traces.hpp"

namespace orsolan::lib::parallel {

// The number of CPUs this process may run on (sched_getaffinity), at least 1.
[[nodiscard]] unsigned UsableCpuCount() noexcept;

// How many results RunInOrder makes at most ahead of the one consume waits
// for: 2 * workers, and never fewer than 256. A worker that the scheduler
// takes off its CPU while it holds the next index stalls every other one
// once the window is full; with results that take tens of microseconds,
// 2 * workers of them are gone long before a time slice ends. 256 small
// results keep memory flat all the same.
inline constexpr std::size_t kMinResultWindow = 256;
[[nodiscard]] constexpr std::size_t ResultWindow(unsigned workers) noexcept {
  return std::max(2 * std::size_t{workers}, kMinResultWindow);
}

// Calls produce(i) for every i in [0, count) on up to `workers` threads, and
// consume(i, value) on the calling thread for each i in increasing order, as
// soon as the next one is ready. With workers <= 1 or count <= 1 no thread
// is started: produce and consume alternate on the calling thread.
//
// At most ResultWindow(workers) results are made ahead of the one consume
// waits for.
// Indexes are handed out in increasing order, so when produce(e) fails every
// i < e has been handed out already: those are still consumed in order, and
// then the error of e is returned, as a loop over the indexes would do. The
// first error of either function stops the work: no produce starts after it,
// the ones under way finish, their results are destroyed unused, and the
// error is returned. An exception thrown by produce on a worker (out of
// memory) stops the work the same way and is rethrown on the calling thread
// once every worker has finished, as if produce had run there. A thread that
// cannot be started is an error ("failed to start a worker thread: ...").
template <class T>
[[nodiscard]] error::Status RunInOrder(std::uint64_t count, unsigned workers,
                                       const std::function<error::Result<T>(std::uint64_t i)>& produce,
                                       const std::function<error::Status(std::uint64_t i, T& value)>& consume);

// ---- Implementation ---------------------------------------------------------

namespace detail {

template <class T>
error::Status RunInTurn(std::uint64_t count, const std::function<error::Result<T>(std::uint64_t)>& produce,
                        const std::function<error::Status(std::uint64_t, T&)>& consume) {
  for (std::uint64_t i = 0; i < count; ++i) {
    error::Result<T> value = produce(i);
    if (!value) return error::Fail(std::move(value.error()));
    if (auto used = consume(i, *value); !used) return used;
  }
  return {};
}

// The state the workers and the calling thread share, under one mutex.
template <class T>
class OrderedWork {
 public:
  OrderedWork(std::uint64_t count, std::size_t window, const std::function<error::Result<T>(std::uint64_t)>& produce)
      : count_(count), produce_(produce), slots_(window) {}

  // A worker's loop: takes the next index while there is room for its
  // result, makes it, and stores it in its slot.
  void Work() noexcept {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!(stopped_ || next_ >= count_ || next_ < consumed_ + slots_.size())) {
        ++waitingForRoom_;
        room_.wait(lock, [this] { return stopped_ || next_ >= count_ || next_ < consumed_ + slots_.size(); });
        --waitingForRoom_;
      }
      if (stopped_ || next_ >= count_) return;
      const std::uint64_t i = next_++;
      lock.unlock();
      std::optional<error::Result<T>> made;
      std::exception_ptr thrown;
      try {
        made.emplace(produce_(i));
      } catch (...) {
        thrown = std::current_exception();
      }
      lock.lock();
      if (thrown) {
        if (!thrown_) thrown_ = thrown;
        stopped_ = true;
        room_.notify_all();
      } else {
        // A failed index stops the handing out; the indexes before it are
        // all handed out already and still arrive.
        if (!made->has_value()) {
          stopped_ = true;
          room_.notify_all();
        }
        slots_[i % slots_.size()] = std::move(made);
      }
      // The consumer waits for one index only: wake it for that one, or to
      // see the work stopped; after unlocking, so that it does not wake only
      // to wait for the lock.
      if (i == consumed_ || stopped_) {
        lock.unlock();
        ready_.notify_one();
        lock.lock();
      }
    }
  }

  // The calling thread's loop. Returns the first error in index order, or
  // the consumer's own.
  error::Status Consume(const std::function<error::Status(std::uint64_t, T&)>& consume) {
    for (std::uint64_t i = 0; i < count_; ++i) {
      std::optional<error::Result<T>> value;
      bool wakeWorker = false;
      {
        std::unique_lock lock(mutex_);
        auto& slot = slots_[i % slots_.size()];
        // Once stopped, an index not yet handed out never arrives; one under
        // way still does.
        ready_.wait(lock, [&] { return slot.has_value() || thrown_ || (stopped_ && i >= next_); });
        if (thrown_ || !slot.has_value()) return Stop(lock);
        value = std::move(slot);
        slot.reset();
        ++consumed_;
        // One slot freed: room for one more index (woken once unlocked).
        wakeWorker = waitingForRoom_ > 0;
      }
      if (wakeWorker) room_.notify_one();
      if (!value->has_value()) return Stop(error::Fail(std::move(value->error())));
      if (auto used = consume(i, **value); !used) return Stop(std::move(used));
    }
    return {};
  }

  void Stop() noexcept {
    const std::scoped_lock lock(mutex_);
    stopped_ = true;
    room_.notify_all();
  }

  // Once every worker has finished: rethrows what a worker threw, and drops
  // the results made but never used.
  void Finish() {
    for (auto& slot : slots_) slot.reset();
    if (thrown_) std::rethrow_exception(thrown_);
  }

 private:
  error::Status Stop(std::unique_lock<std::mutex>& lock) {
    stopped_ = true;
    room_.notify_all();
    lock.unlock();
    return error::Fail("work stopped");  // replaced by the thrown exception in Finish
  }
  error::Status Stop(error::Status status) {
    Stop();
    return status;
  }

  const std::uint64_t count_;
  const std::function<error::Result<T>(std::uint64_t)>& produce_;
  std::mutex mutex_;
  std::condition_variable room_;   // a slot was freed, or the work stopped
  std::condition_variable ready_;  // a result arrived, or the work stopped
  std::vector<std::optional<error::Result<T>>> slots_;
  std::uint64_t next_ = 0;       // the next index to hand out
  std::uint64_t consumed_ = 0;   // indexes consumed so far
  unsigned waitingForRoom_ = 0;  // workers waiting for a free slot
  bool stopped_ = false;
  std::exception_ptr thrown_;
};

}  // namespace detail

template <class T>
error::Status RunInOrder(std::uint64_t count, unsigned workers,
                         const std::function<error::Result<T>(std::uint64_t i)>& produce,
                         const std::function<error::Status(std::uint64_t i, T& value)>& consume) {
  if (workers <= 1 || count <= 1) return detail::RunInTurn<T>(count, produce, consume);
  const std::uint64_t threads = std::min<std::uint64_t>(workers, count);
  detail::OrderedWork<T> work(count, ResultWindow(workers), produce);

  // Every thread started is joined before this returns or throws.
  std::vector<std::thread> started;
  error::Status outcome;
  std::exception_ptr thrown;
  try {
    started.reserve(threads);
    // A worker's stack outlives it (the thread library keeps it for the next
    // thread), and its exit runs code that saves registers: what produce
    // left in either is wiped as the worker ends.
    for (std::uint64_t t = 0; t < threads; ++t) {
      started.emplace_back([&work] {
        work.Work();
        secret::WipeUsedStack();
        secret::ClearScratchRegisters();
      });
    }
    outcome = work.Consume(consume);
  } catch (const std::system_error& e) {
    outcome = error::Fail(error::Wrap("failed to start a worker thread", error::Error(e.what())));
  } catch (...) {
    thrown = std::current_exception();
  }
  work.Stop();
  for (std::thread& thread : started) thread.join();
  work.Finish();
  if (thrown) std::rethrow_exception(thrown);
  return outcome;
}

}  // namespace orsolan::lib::parallel
