// A watch on the C++ heap of a test program, for proving that no copy of a
// secret is left behind in memory handed back to the allocator or still held
// once an operation is over. Linking heap_watch.cpp replaces the program's
// global operator new and delete (the plain, array and nothrow forms). While
// the watch is armed:
//   - every block allocated is filled with a fixed byte first, so stale
//     contents of reused memory cannot be taken for a copy;
//   - every block freed is searched for the patterns;
//   - at disarming, every block allocated while armed and still live is
//     searched too.
// Blocks are counted, not kept: nothing is allocated by the watch itself while
// armed. Memory from malloc that bypasses operator new (C libraries) is not
// seen. Single-threaded use only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orsolan::tests {

struct HeapFinding {
  std::size_t pattern = 0;  // index into the patterns given
  std::size_t blockSize = 0;
  bool live = false;  // still allocated at disarming, rather than freed
};

struct HeapReport {
  std::size_t allocations = 0;  // blocks allocated while armed
  std::size_t frees = 0;        // blocks freed while armed
  std::vector<HeapFinding> findings;

  // One line per finding, for a failure message.
  [[nodiscard]] std::string Describe() const;
};

// Starts watching for these byte patterns (each must be non-empty). The
// patterns are copied before the watch starts; build them before arming and
// keep them until disarming, as a copy freed while armed would be found.
void ArmHeapWatch(const std::vector<std::vector<std::uint8_t>>& patterns);

// Stops watching and reports what was seen.
[[nodiscard]] HeapReport DisarmHeapWatch();

// Makes operator new run out of memory: after `allowed` more allocations
// succeed, every later one fails (the throwing forms throw std::bad_alloc,
// the nothrow forms return null) until AllowAllAllocations. Independent of
// the watch.
void FailAllocationsAfter(std::size_t allowed);
void AllowAllAllocations();

[[nodiscard]] std::vector<std::uint8_t> BytesOf(const std::string& text);

// The two halves of a secret of 32 bytes or more (the secret itself when
// shorter): a copy that was partly overwritten, as by a terminating NUL over
// its first byte, still holds one of them whole.
[[nodiscard]] std::vector<std::vector<std::uint8_t>> Halves(const std::vector<std::uint8_t>& secret);

}  // namespace orsolan::tests
