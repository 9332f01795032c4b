// Records every wipe lib/secret makes while a WipeLog is alive, with the bytes
// each region held just before, so that a test can ask whether a given secret
// value was wiped rather than left behind. Its storage is reserved up front:
// recording allocates nothing, so it does not disturb a HeapWatch running at
// the same time (see heap_watch.hpp). One WipeLog at a time; single-threaded.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "lib/secret/secret.hpp"

namespace orsolan::tests {

class WipeLog {
 public:
  struct Event {
    const std::uint8_t* at = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;  // of the bytes held before, in the arena
    bool zeroAfter = false;  // the region read all zeros once wiped
  };

  explicit WipeLog(std::size_t arenaBytes = std::size_t{8} << 20U, std::size_t maxEvents = 1U << 16U) {
    arena_.reserve(arenaBytes);
    events_.reserve(maxEvents);
    current() = this;
    lib::secret::SetWipeObserver(&observe);
  }
  ~WipeLog() {
    lib::secret::SetWipeObserver(nullptr);
    current() = nullptr;
  }
  WipeLog(const WipeLog&) = delete;
  WipeLog& operator=(const WipeLog&) = delete;

  [[nodiscard]] const std::vector<Event>& Events() const { return events_; }

  // The reserved storage ran out and some wipes were not recorded.
  [[nodiscard]] bool Overflowed() const { return overflowed_; }

  // Whether a wiped region held value (anywhere in it) just before the wipe
  // and read all zeros just after.
  [[nodiscard]] bool Wiped(std::span<const std::uint8_t> value) const {
    return std::any_of(events_.begin(), events_.end(), [&](const Event& e) { return e.zeroAfter && holds(e, value); });
  }
  [[nodiscard]] bool Wiped(std::string_view text) const {
    return Wiped(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  // How many wiped regions held value.
  [[nodiscard]] std::size_t TimesWiped(std::span<const std::uint8_t> value) const {
    return static_cast<std::size_t>(
        std::count_if(events_.begin(), events_.end(), [&](const Event& e) { return e.zeroAfter && holds(e, value); }));
  }
  [[nodiscard]] std::size_t TimesWiped(std::string_view text) const {
    return TimesWiped(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  // Every recorded region read all zeros once wiped.
  [[nodiscard]] bool AllZeroAfter() const {
    return std::all_of(events_.begin(), events_.end(), [](const Event& e) { return e.zeroAfter; });
  }

  [[nodiscard]] std::span<const std::uint8_t> Before(const Event& e) const {
    return std::span(arena_.data() + e.offset, e.size);
  }

 private:
  static WipeLog*& current() {
    static WipeLog* log = nullptr;
    return log;
  }

  bool holds(const Event& e, std::span<const std::uint8_t> value) const {
    if (value.empty() || value.size() > e.size) return false;
    const auto before = Before(e);
    return std::search(before.begin(), before.end(), std::boyer_moore_horspool_searcher(value.begin(), value.end())) !=
           before.end();
  }

  static void observe(const std::uint8_t* p, std::size_t n, lib::secret::WipeStage stage) {
    WipeLog* log = current();
    if (log == nullptr) return;
    if (stage == lib::secret::WipeStage::Before) {
      if (log->events_.size() == log->events_.capacity() || log->arena_.capacity() - log->arena_.size() < n) {
        log->overflowed_ = true;
        return;
      }
      log->events_.push_back({p, n, log->arena_.size(), false});
      log->arena_.insert(log->arena_.end(), p, p + n);
      return;
    }
    for (auto it = log->events_.rbegin(); it != log->events_.rend(); ++it) {
      if (it->at == p && it->size == n) {
        it->zeroAfter = std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
        return;
      }
    }
  }

  std::vector<std::uint8_t> arena_;
  std::vector<Event> events_;
  bool overflowed_ = false;
};

}  // namespace orsolan::tests
