#include "lib/parallel/parallel.hpp"

#include <sched.h>

#include <cerrno>
#include <cstddef>

namespace orsolan::lib::parallel {

unsigned UsableCpuCount() noexcept {
  // The fixed set covers 1024 CPUs; a machine with more needs a larger set,
  // which the kernel asks for with EINVAL.
  for (std::size_t cpus = CPU_SETSIZE; cpus <= std::size_t{1} << 20U; cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) return 1;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    const int got = sched_getaffinity(0, size, set);
    const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
    const int error = errno;
    CPU_FREE(set);
    if (got == 0) return count > 0 ? static_cast<unsigned>(count) : 1U;
    if (error != EINVAL) return 1;
  }
  return 1;
}

}  // namespace orsolan::lib::parallel
