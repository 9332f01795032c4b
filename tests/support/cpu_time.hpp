// Processor time of the calling thread, for tests that bound how much work a
// huge input costs: unlike wall time, it does not grow while a busy machine
// runs other processes.
#pragma once

#include <time.h>

#include <chrono>

namespace orsolan::tests {

inline std::chrono::nanoseconds ThreadCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace orsolan::tests
