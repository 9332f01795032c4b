// Public keys and ranges of accounts leave no secret behind: not the account
// keys, not the shared parent key, not the scalar OpenSSL multiplied by,
// neither on the calling thread nor on the worker threads of a range.
//
// Besides the three views of the other hygiene tests (wipe log, heap watch,
// dead stack), this binary watches OpenSSL's own heap (its allocation
// functions replaced before OpenSSL allocates anything), where the scalar's
// BIGNUM lives as little-endian words, and, for the workers, a thread-safe
// wipe record and the stacks the workers leave behind: glibc hands a later
// thread a cached stack without clearing the part of it (16 KiB below where
// the thread ended, and above) that it keeps, so threads started afterwards
// can read what the workers' frames left there.
#include <gtest/gtest.h>
#include <malloc.h>
#include <openssl/crypto.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "lib/eip2333/eip2333.hpp"
#include "lib/parallel/parallel.hpp"
#include "orsolan.hpp"
#include "tests/support/dead_stack.hpp"
#include "tests/support/heap_watch.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/wipe_log.hpp"

namespace orsolan {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- OpenSSL's heap ------------------------------------------------------------
// Every block OpenSSL frees, or moves away from in a realloc, is searched for
// the patterns while armed. Patterns are set before arming; nothing here
// allocates through OpenSSL.

struct SslWatch {
  std::mutex mutex;
  std::atomic<bool> armed{false};
  const std::vector<Bytes>* patterns = nullptr;
  std::vector<std::size_t> found;  // reserved before arming
  bool installed = false;
};

SslWatch& sslWatch() {
  static SslWatch w;
  return w;
}

void searchFreed(void* p) {
  SslWatch& w = sslWatch();
  if (p == nullptr || !w.armed.load()) return;
  const std::size_t size = malloc_usable_size(p);
  const auto* bytes = static_cast<const std::uint8_t*>(p);
  const std::scoped_lock lock(w.mutex);
  for (std::size_t i = 0; i < w.patterns->size(); ++i) {
    const Bytes& pattern = (*w.patterns)[i];
    if (pattern.size() > size) continue;
    for (std::size_t at = 0; at + pattern.size() <= size; ++at) {
      if (std::memcmp(bytes + at, pattern.data(), pattern.size()) == 0) {
        if (w.found.size() < w.found.capacity()) w.found.push_back(i);
        break;
      }
    }
  }
}

// Every new block is filled first, so stale contents of reused memory (a
// test's own copy of a secret, say) cannot be taken for OpenSSL's.
void* sslMalloc(std::size_t n, const char*, int) {
  void* p = std::malloc(n);
  if (p != nullptr) std::memset(p, 0xA5, malloc_usable_size(p));
  return p;
}
void sslFree(void* p, const char*, int) {
  searchFreed(p);
  std::free(p);
}
void* sslRealloc(void* p, std::size_t n, const char*, int) {
  if (p == nullptr) return sslMalloc(n, nullptr, 0);
  if (n == 0) {
    sslFree(p, nullptr, 0);
    return nullptr;
  }
  void* moved = sslMalloc(n, nullptr, 0);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, p, std::min(n, malloc_usable_size(p)));
  sslFree(p, nullptr, 0);
  return moved;
}

// Before main, so before OpenSSL's first allocation.
[[gnu::constructor(101)]] void installSslWatch() {
  sslWatch().installed = CRYPTO_set_mem_functions(&sslMalloc, &sslRealloc, &sslFree) == 1;
}

// ---- Patterns --------------------------------------------------------------------

struct Secret {
  std::string name;
  Bytes bytes;
};

Bytes ToBytes(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

// The key as it is, and as a BIGNUM holds it (little-endian words, so the
// whole byte string reversed on a little-endian machine).
void AddKey(std::vector<Secret>& secrets, const std::string& name, std::span<const std::uint8_t> key) {
  secrets.push_back({name, ToBytes(key)});
  Bytes reversed = ToBytes(key);
  std::reverse(reversed.begin(), reversed.end());
  secrets.push_back({name + " as a BIGNUM", reversed});
}

struct Patterns {
  explicit Patterns(const std::vector<Secret>& secrets) {
    for (std::size_t i = 0; i < secrets.size(); ++i) {
      for (auto& half : tests::Halves(secrets[i].bytes)) {
        bytes.push_back(std::move(half));
        owner.push_back(i);
      }
    }
  }
  std::vector<Bytes> bytes;
  std::vector<std::size_t> owner;
};

const Bytes kSeed = [] {
  Bytes seed(32);
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(0x91 ^ (i * 37));
  return seed;
}();

SecretKey SharedKey() {
  auto shared = lib::eip2333::DeriveSkAlongPath(kSeed, "m/12381/3600/0/0");
  EXPECT_TRUE(shared.has_value());
  return shared ? std::move(*shared) : SecretKey();
}

// What one child step of index `index` derives from the shared key: the
// account key, the first and last lamport chunks of both lamport keys and
// the compressed lamport key.
void AddChildStep(std::vector<Secret>& secrets, const SecretKey& shared, std::uint32_t index) {
  const std::string at = " of index " + std::to_string(index);
  const std::array<std::uint8_t, 4> salt = {static_cast<std::uint8_t>(index >> 24U),
                                            static_cast<std::uint8_t>(index >> 16U),
                                            static_cast<std::uint8_t>(index >> 8U), static_cast<std::uint8_t>(index)};
  SecretKey flipped;
  for (std::size_t i = 0; i < flipped.size(); ++i) flipped[i] = static_cast<std::uint8_t>(~shared[i]);
  for (const SecretKey* ikm : std::array<const SecretKey*, 2>{&shared, &flipped}) {
    const std::string which = ikm == &shared ? "lamport_0" : "lamport_1";
    const std::vector<Bytes> lamport = tests::reference::IkmToLamportSk(ikm->span(), salt);
    secrets.push_back({which + " chunk 0" + at, lamport.front()});
    secrets.push_back({which + " chunk 254" + at, lamport.back()});
  }
  secrets.push_back({"compressed lamport key" + at, ToBytes(lib::eip2333::ParentSkToLamportPk(shared, index).span())});
  AddKey(secrets, "account key" + at, lib::eip2333::DeriveChildSk(shared, index).span());
}

class RangeHygiene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(sslWatch().installed) << "OpenSSL allocated before its functions could be replaced";
    ASSERT_TRUE(initBLS());
  }
};

// Runs the operation on the calling thread with every view on.
void ExpectNothingLeftBehind(const std::vector<Secret>& secrets, const std::vector<std::string>& mustBeWiped,
                             auto operation) {
  const Patterns patterns(secrets);
  SslWatch& ssl = sslWatch();
  ssl.patterns = &patterns.bytes;
  ssl.found.clear();
  ssl.found.reserve(1024);
  tests::DeadStack stack;
  const tests::WipeLog log;
  tests::ArmHeapWatch(patterns.bytes);
  ssl.armed = true;
  stack.Run(operation);
  ssl.armed = false;
  const tests::HeapReport heap = tests::DisarmHeapWatch();

  ASSERT_FALSE(log.Overflowed());
  EXPECT_TRUE(log.AllZeroAfter());
  EXPECT_TRUE(stack.Touched());
  for (const auto& f : heap.findings) ADD_FAILURE() << "on the heap: " << secrets[patterns.owner[f.pattern]].name;
  for (const std::size_t p : ssl.found) ADD_FAILURE() << "freed by OpenSSL: " << secrets[patterns.owner[p]].name;
  for (std::size_t i = 0; i < patterns.bytes.size(); ++i) {
    EXPECT_FALSE(stack.Holds(patterns.bytes[i])) << "left on the stack: " << secrets[patterns.owner[i]].name;
  }
  for (const std::string& name : mustBeWiped) {
    const auto it = std::find_if(secrets.begin(), secrets.end(), [&](const Secret& s) { return s.name == name; });
    ASSERT_NE(it, secrets.end()) << name;
    EXPECT_TRUE(log.Wiped(it->bytes)) << "never wiped: " << name;
  }
}

TEST_F(RangeHygiene, APublicKeyLeavesNoKeyOrScalarBehind) {
  const SecretKey shared = SharedKey();
  std::vector<Secret> secrets = {{"seed", kSeed}};
  AddKey(secrets, "shared key", shared.span());
  AddChildStep(secrets, shared, 7);
  const auto key = CreateAccount(std::span<const std::uint8_t>(kSeed), 7);
  ASSERT_TRUE(key.has_value());
  const auto expected = PublicKeyOf(*key);
  ASSERT_TRUE(expected.has_value());

  // From the key alone.
  bool same = false;
  auto ofKey = [&] {
    const auto pk = PublicKeyOf(*key);
    same = pk.has_value() && *pk == *expected;
  };
  ExpectNothingLeftBehind(secrets, {}, ofKey);
  EXPECT_TRUE(same);

  // From the seed, as one account and as a range of one index (no thread).
  same = false;
  auto ofAccount = [&] {
    const auto pk = AccountPublicKey(std::span<const std::uint8_t>(kSeed), 7);
    same = pk.has_value() && *pk == *expected;
  };
  ExpectNothingLeftBehind(secrets, {"account key of index 7", "shared key"}, ofAccount);
  EXPECT_TRUE(same);

  same = false;
  auto ofRange = [&] {
    const Status done =
        ForEachAccountPublicKey(std::span<const std::uint8_t>(kSeed), 7, 1, [&](std::int64_t, const PublicKey& pk) {
          same = pk == *expected;
          return Status{};
        });
    same = same && done.has_value();
  };
  ExpectNothingLeftBehind(secrets, {"account key of index 7", "shared key"}, ofRange);
  EXPECT_TRUE(same);
}

TEST_F(RangeHygiene, ARangeInTurnLeavesNoKeyBehind) {
  // One worker: the whole range on this thread, where every view reaches.
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::size_t first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  ASSERT_EQ(lib::parallel::UsableCpuCount(), 1U);

  const SecretKey shared = SharedKey();
  std::vector<Secret> secrets = {{"seed", kSeed}};
  AddKey(secrets, "shared key", shared.span());
  std::vector<std::string> wiped = {"shared key"};
  for (std::uint32_t index = 20; index < 24; ++index) {
    AddChildStep(secrets, shared, index);
    wiped.push_back("account key of index " + std::to_string(index));
  }
  int seen = 0;
  auto keys = [&] {
    const Status done = ForEachAccount(std::span<const std::uint8_t>(kSeed), 20, 4,
                                       [&](std::int64_t, const SecretKey&) { return ++seen, Status{}; });
    EXPECT_TRUE(done.has_value());
  };
  ExpectNothingLeftBehind(secrets, wiped, keys);
  auto publicKeys = [&] {
    const Status done = ForEachAccountPublicKey(std::span<const std::uint8_t>(kSeed), 20, 4,
                                                [&](std::int64_t, const PublicKey&) { return ++seen, Status{}; });
    EXPECT_TRUE(done.has_value());
  };
  ExpectNothingLeftBehind(secrets, wiped, publicKeys);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(seen, 8);
}

// ---- The workers -----------------------------------------------------------------

// Records, from any thread, which patterns each wipe held and on which thread.
struct ThreadWipes {
  static inline std::mutex mutex;
  static inline const std::vector<Bytes>* patterns = nullptr;
  static inline std::vector<std::uint8_t> onWorker;  // per pattern: wiped on another thread
  static inline std::vector<std::uint8_t> anywhere;  // per pattern: wiped at all
  static inline std::atomic<bool> nonZero{false};    // a wipe that did not leave zeros
  static inline std::thread::id caller;

  static void Observe(const std::uint8_t* p, std::size_t n, lib::secret::WipeStage stage) {
    if (stage == lib::secret::WipeStage::After) {
      if (std::any_of(p, p + n, [](std::uint8_t b) { return b != 0; })) nonZero = true;
      return;
    }
    const std::scoped_lock lock(mutex);
    for (std::size_t i = 0; i < patterns->size(); ++i) {
      const Bytes& pattern = (*patterns)[i];
      if (pattern.size() > n) continue;
      if (std::search(p, p + n, pattern.begin(), pattern.end()) == p + n) continue;
      anywhere[i] = 1;
      if (std::this_thread::get_id() != caller) onWorker[i] = 1;
    }
  }
};

// Copies the n bytes of the calling thread's stack just below its own frame
// into out. A leaf, byte by byte and unchecked by the address sanitizer: it
// must not itself overwrite what it reads, and the frames there have
// returned. Threads get stacks of several MiB (RLIMIT_STACK), so n = 1 MiB
// stays inside the mapping.
[[gnu::noinline, gnu::no_sanitize_address]] void CopyStackBelow(std::uint8_t* out, std::size_t n) {
  const auto* end = static_cast<const volatile std::uint8_t*>(__builtin_frame_address(0)) - 256;
  const volatile std::uint8_t* begin = end - n;
  for (std::size_t i = 0; i < n; ++i) out[i] = begin[i];
}

constexpr std::size_t kStackCopy = std::size_t{1} << 20U;

// Starts `threads` threads at once, each copying the stack it was given
// before it calls anything, and says which patterns any copy holds.
std::vector<std::uint8_t> SearchCachedStacks(const std::vector<Bytes>& patterns, unsigned threads) {
  std::vector<std::vector<std::uint8_t>> copies(threads, std::vector<std::uint8_t>(kStackCopy));
  std::atomic<unsigned> arrived{0};
  std::vector<std::thread> scanners;
  for (unsigned t = 0; t < threads; ++t) {
    std::uint8_t* out = copies[t].data();
    scanners.emplace_back([&arrived, threads, out] {
      // All alive at once, so each runs on a stack of its own; a spin, as a
      // call would write over the stack about to be read.
      arrived.fetch_add(1);
      while (arrived.load() < threads) {}
      CopyStackBelow(out, kStackCopy);
    });
  }
  for (std::thread& s : scanners) s.join();
  std::vector<std::uint8_t> found(patterns.size(), 0);
  for (const auto& copy : copies) {
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      const Bytes& pattern = patterns[i];
      if (std::search(copy.begin(), copy.end(), std::boyer_moore_horspool_searcher(pattern.begin(), pattern.end())) !=
          copy.end()) {
        found[i] = 1;
      }
    }
  }
  return found;
}

// A marker left in a thread's stack, to show that a later thread does see the
// stack of one that has ended. glibc discards (MADV_DONTNEED) what lies more
// than 16 KiB below where a thread ends, so the marker is well within that.
[[gnu::noinline]] void LeaveMarker(const Bytes& marker) {
  std::array<std::uint8_t, 16384> deep{};
  std::copy(marker.begin(), marker.end(), deep.begin() + 8192);
  asm volatile("" : : "r"(deep.data()) : "memory");
}

TEST_F(RangeHygiene, TheWorkersWipeTheirSecretsAndLeaveNoneOnTheirStacks) {
  const unsigned workers = lib::parallel::UsableCpuCount();
  if (workers < 2) GTEST_SKIP() << "one usable CPU: a range starts no worker";

  const SecretKey shared = SharedKey();
  std::vector<Secret> secrets;
  AddKey(secrets, "shared key", shared.span());
  constexpr std::uint32_t kFirst = 100;
  const std::uint32_t count = 2 * workers;
  for (std::uint32_t index = kFirst; index < kFirst + count; ++index) AddChildStep(secrets, shared, index);
  const Patterns patterns(secrets);

  // The control: a stack that ends is seen by a thread started after it.
  const Bytes marker = {0x6d, 0x61, 0x72, 0x6b, 0x65, 0x72, 0x21, 0x3f, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  std::thread([&] { LeaveMarker(marker); }).join();
  const bool stacksAreSeen = SearchCachedStacks({marker}, 1)[0] != 0;

  ThreadWipes::patterns = &patterns.bytes;
  ThreadWipes::onWorker.assign(patterns.bytes.size(), 0);
  ThreadWipes::anywhere.assign(patterns.bytes.size(), 0);
  ThreadWipes::nonZero = false;
  ThreadWipes::caller = std::this_thread::get_id();
  lib::secret::SetWipeObserver(&ThreadWipes::Observe);
  std::size_t seen = 0;
  const Status done = ForEachAccountPublicKey(std::span<const std::uint8_t>(kSeed), kFirst, count,
                                              [&](std::int64_t, const PublicKey&) { return ++seen, Status{}; });
  lib::secret::SetWipeObserver(nullptr);
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(seen, count);
  EXPECT_FALSE(ThreadWipes::nonZero.load());

  // Each account key is derived on a worker, which wipes its copy there.
  std::size_t onWorkers = 0;
  for (std::size_t i = 0; i < patterns.bytes.size(); ++i) {
    const std::string& name = secrets[patterns.owner[i]].name;
    if (!name.starts_with("account key") || name.ends_with("as a BIGNUM")) continue;
    EXPECT_TRUE(ThreadWipes::anywhere[i]) << "never wiped: " << name;
    onWorkers += ThreadWipes::onWorker[i];
  }
  EXPECT_GT(onWorkers, 0U) << "no account key was wiped on a worker thread";

  if (!stacksAreSeen) GTEST_SKIP() << "threads here get fresh stacks: the workers' stacks cannot be searched";
  const std::vector<std::uint8_t> left = SearchCachedStacks(patterns.bytes, workers);
  for (std::size_t i = 0; i < left.size(); ++i) {
    EXPECT_FALSE(left[i]) << "left on a worker's stack: " << secrets[patterns.owner[i]].name;
  }
}

}  // namespace
}  // namespace orsolan
