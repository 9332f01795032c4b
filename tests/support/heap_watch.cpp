#include "tests/support/heap_watch.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace orsolan::tests {
namespace {

// Every block carries this header in front of what the program sees, so that
// delete knows the size the program asked for (not the allocator's rounding)
// and the blocks allocated while armed can be walked at disarming. 32 bytes
// keep the program's part aligned as malloc's is.
struct alignas(16) Header {
  std::size_t size;
  Header* prev;  // links of the list of blocks allocated while armed
  Header* next;
  std::uint32_t magic;
  bool tracked;
};
static_assert(sizeof(Header) == 32);

constexpr std::uint32_t kMagic = 0x6f72736cU;
constexpr unsigned char kFill = 0xA5;
constexpr std::size_t kMaxPatterns = 512;
constexpr std::size_t kMaxFindings = 256;

struct Watch {
  bool armed = false;
  std::vector<std::vector<std::uint8_t>>* patterns = nullptr;
  Header tracked{0, nullptr, nullptr, 0, false};  // sentinel of the list
  std::size_t allocations = 0;
  std::size_t frees = 0;
  std::array<HeapFinding, kMaxFindings> findings{};
  std::size_t findingCount = 0;
  std::size_t findingsLost = 0;
};

[[noreturn]] void fail(const char* why) noexcept {
  std::fputs("heap watch: ", stderr);
  std::fputs(why, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

Watch& watch() {
  static Watch w;
  return w;
}

unsigned char* bodyOf(Header* h) { return reinterpret_cast<unsigned char*>(h + 1); }

// Searches a block for each pattern by hand: no call that could allocate.
void search(const unsigned char* data, std::size_t size, bool live) {
  Watch& w = watch();
  for (std::size_t p = 0; p < w.patterns->size(); ++p) {
    const auto& pattern = (*w.patterns)[p];
    if (pattern.size() > size) continue;
    for (std::size_t at = 0; at + pattern.size() <= size; ++at) {
      if (std::memcmp(data + at, pattern.data(), pattern.size()) != 0) continue;
      if (w.findingCount < kMaxFindings) {
        w.findings[w.findingCount++] = {p, size, live};
      } else {
        ++w.findingsLost;
      }
      break;
    }
  }
}

void unlink(Header* h) {
  h->prev->next = h->next;
  h->next->prev = h->prev;
  h->prev = h->next = nullptr;
  h->tracked = false;
}

// Allocations left before operator new fails; none are counted while unset.
bool failing = false;
std::size_t allocationsLeft = 0;

void* allocate(std::size_t size) noexcept {
  if (failing) {
    if (allocationsLeft == 0) return nullptr;
    --allocationsLeft;
  }
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + (size == 0 ? 1 : size)));
  if (h == nullptr) return nullptr;
  h->size = size;
  h->magic = kMagic;
  h->tracked = false;
  h->prev = h->next = nullptr;
  Watch& w = watch();
  if (w.armed) {
    std::memset(bodyOf(h), kFill, size);
    ++w.allocations;
    h->tracked = true;
    h->next = w.tracked.next;
    h->prev = &w.tracked;
    w.tracked.next->prev = h;
    w.tracked.next = h;
  }
  return bodyOf(h);
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  Header* h = static_cast<Header*>(p) - 1;
  if (h->magic != kMagic) fail("a block not from operator new was deleted");
  Watch& w = watch();
  if (w.armed) {
    ++w.frees;
    search(bodyOf(h), h->size, false);
  }
  if (h->tracked) unlink(h);
  h->magic = 0;
  std::free(h);
}

void* allocateOrThrow(std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

std::string HeapReport::Describe() const {
  std::string out;
  for (const HeapFinding& f : findings) {
    out += "pattern " + std::to_string(f.pattern) + " in a " + (f.live ? "live" : "freed") + " block of " +
           std::to_string(f.blockSize) + " bytes\n";
  }
  return out;
}

void ArmHeapWatch(const std::vector<std::vector<std::uint8_t>>& patterns) {
  Watch& w = watch();
  if (w.armed) fail("armed twice");
  static std::vector<std::vector<std::uint8_t>> kept;
  kept = patterns;
  if (kept.size() > kMaxPatterns) fail("too many patterns");
  for (const auto& p : kept) {
    if (p.empty()) fail("an empty pattern");
  }
  w.patterns = &kept;
  w.tracked.next = w.tracked.prev = &w.tracked;
  w.allocations = w.frees = 0;
  w.findingCount = w.findingsLost = 0;
  w.armed = true;
}

HeapReport DisarmHeapWatch() {
  Watch& w = watch();
  if (!w.armed) fail("disarmed while not armed");
  for (Header* h = w.tracked.next; h != &w.tracked;) {
    Header* next = h->next;
    search(bodyOf(h), h->size, true);
    unlink(h);
    h = next;
  }
  w.armed = false;
  HeapReport report;
  report.allocations = w.allocations;
  report.frees = w.frees;
  report.findings.assign(w.findings.begin(), w.findings.begin() + static_cast<std::ptrdiff_t>(w.findingCount));
  for (std::size_t i = 0; i < w.findingsLost; ++i) report.findings.push_back({0, 0, false});
  return report;
}

void FailAllocationsAfter(std::size_t allowed) {
  allocationsLeft = allowed;
  failing = true;
}

void AllowAllAllocations() { failing = false; }

std::vector<std::uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::vector<std::uint8_t>> Halves(const std::vector<std::uint8_t>& secret) {
  if (secret.size() < 32) return {secret};
  const auto middle = secret.begin() + static_cast<std::ptrdiff_t>(secret.size() / 2);
  return {{secret.begin(), middle}, {middle, secret.end()}};
}

}  // namespace orsolan::tests

// The replacements: every form the program's code and the standard library
// use for ordinary (not over-aligned) blocks.
void* operator new(std::size_t size) { return orsolan::tests::allocateOrThrow(size); }
void* operator new[](std::size_t size) { return orsolan::tests::allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return orsolan::tests::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return orsolan::tests::allocate(size); }
void operator delete(void* p) noexcept { orsolan::tests::release(p); }
void operator delete[](void* p) noexcept { orsolan::tests::release(p); }
void operator delete(void* p, std::size_t) noexcept { orsolan::tests::release(p); }
void operator delete[](void* p, std::size_t) noexcept { orsolan::tests::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { orsolan::tests::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { orsolan::tests::release(p); }
