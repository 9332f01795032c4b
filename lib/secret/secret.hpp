// Buffers for secrets (seeds, keys, IKM, lamport chunks, mnemonics). Each one
// wipes its memory when released, with a wipe the compiler cannot remove.
// They are move-only: a copy must be asked for with Clone(), and a moved-from
// buffer holds nothing. Secrets that must pass through a std::string (a flag
// value, a command-line word) are wiped with WipeString when released.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orsolan::lib::secret {

// Overwrites n bytes at p with zeros; never optimised away.
void Wipe(void* p, std::size_t n) noexcept;

// Wipes the whole buffer of s, its spare capacity included (a shorter value
// assigned earlier leaves the longer one's tail there), then empties it.
void WipeString(std::string& s) noexcept;

// Wipes a std::string holding a secret when the scope that owns it ends,
// however it ends.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& s) noexcept : s_(s) {}
  ~WipeOnExit() { WipeString(s_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& s_;
};

// Whether two buffers of n bytes are equal, in a time that depends on n only
// (CRYPTO_memcmp): a comparison of secrets must not tell how many of their
// first bytes agree.
[[nodiscard]] bool Equal(const void* a, const void* b, std::size_t n) noexcept;

// Lets a test see every wipe: with an observer set, Wipe calls it with the
// region just before overwriting it (stage Before) and just after (After).
// Unset (the default), a wipe costs one extra load. Not for production use;
// set it only while no other thread wipes.
enum class WipeStage { Before, After };
using WipeObserver = void (*)(const std::uint8_t* p, std::size_t n, WipeStage stage);
void SetWipeObserver(WipeObserver watch) noexcept;

// Allocator that wipes every block before giving it back, so a container that
// grows or is destroyed leaves no copy of its contents behind in freed memory.
template <class T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    Wipe(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }

  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

// A secret of fixed size N, held inline.
template <std::size_t N>
class Array {
 public:
  Array() noexcept = default;
  explicit Array(std::span<const std::uint8_t, N> bytes) noexcept {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
  }
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  Array(Array&& other) noexcept : bytes_(other.bytes_) { other.Clear(); }
  Array& operator=(Array&& other) noexcept {
    if (this != &other) {
      bytes_ = other.bytes_;
      other.Clear();
    }
    return *this;
  }
  ~Array() { Clear(); }

  [[nodiscard]] Array Clone() const noexcept { return Array(std::span<const std::uint8_t, N>(bytes_)); }

  [[nodiscard]] std::uint8_t* data() noexcept { return bytes_.data(); }
  [[nodiscard]] const std::uint8_t* data() const noexcept { return bytes_.data(); }
  [[nodiscard]] static constexpr std::size_t size() noexcept { return N; }
  [[nodiscard]] std::span<std::uint8_t, N> span() noexcept { return bytes_; }
  [[nodiscard]] std::span<const std::uint8_t, N> span() const noexcept { return bytes_; }
  std::uint8_t& operator[](std::size_t i) noexcept { return bytes_[i]; }
  const std::uint8_t& operator[](std::size_t i) const noexcept { return bytes_[i]; }

  friend bool operator==(const Array& a, const Array& b) noexcept { return Equal(a.data(), b.data(), N); }

 private:
  void Clear() noexcept { Wipe(bytes_.data(), N); }

  std::array<std::uint8_t, N> bytes_{};
};

// A secret byte string of any length, on the heap.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::size_t size) : bytes_(size) {}
  explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  Bytes(Bytes&&) noexcept = default;
  Bytes& operator=(Bytes&&) noexcept = default;
  ~Bytes() = default;  // the allocator wipes

  [[nodiscard]] Bytes Clone() const { return Bytes(span()); }

  [[nodiscard]] std::uint8_t* data() noexcept { return bytes_.data(); }
  [[nodiscard]] const std::uint8_t* data() const noexcept { return bytes_.data(); }
  [[nodiscard]] std::size_t size() const noexcept { return bytes_.size(); }
  [[nodiscard]] bool empty() const noexcept { return bytes_.empty(); }
  [[nodiscard]] std::span<std::uint8_t> span() noexcept { return bytes_; }
  [[nodiscard]] std::span<const std::uint8_t> span() const noexcept { return bytes_; }
  void resize(std::size_t size) { bytes_.resize(size); }
  void reserve(std::size_t size) { bytes_.reserve(size); }
  void push_back(std::uint8_t b) { bytes_.push_back(b); }
  std::uint8_t& operator[](std::size_t i) noexcept { return bytes_[i]; }
  const std::uint8_t& operator[](std::size_t i) const noexcept { return bytes_[i]; }

  // Sizes are not secret; the contents are compared in constant time.
  friend bool operator==(const Bytes& a, const Bytes& b) noexcept {
    return a.size() == b.size() && Equal(a.data(), b.data(), a.size());
  }

 private:
  std::vector<std::uint8_t, WipingAllocator<std::uint8_t>> bytes_;
};

// Secret text (a mnemonic). Held in a vector rather than a std::string so no
// copy can sit in a small-string buffer that the allocator never sees.
class String {
 public:
  String() = default;
  explicit String(std::string_view text) : chars_(text.begin(), text.end()) {}
  String(const String&) = delete;
  String& operator=(const String&) = delete;
  String(String&&) noexcept = default;
  String& operator=(String&&) noexcept = default;
  ~String() = default;  // the allocator wipes

  [[nodiscard]] String Clone() const { return String(view()); }

  void reserve(std::size_t size) { chars_.reserve(size); }
  void append(std::string_view text) { chars_.insert(chars_.end(), text.begin(), text.end()); }
  void push_back(char c) { chars_.push_back(c); }
  [[nodiscard]] std::string_view view() const noexcept { return {chars_.data(), chars_.size()}; }
  [[nodiscard]] std::size_t size() const noexcept { return chars_.size(); }
  [[nodiscard]] bool empty() const noexcept { return chars_.empty(); }

  friend bool operator==(const String& a, const String& b) noexcept {
    return a.size() == b.size() && Equal(a.chars_.data(), b.chars_.data(), a.size());
  }

 private:
  std::vector<char, WipingAllocator<char>> chars_;
};

}  // namespace orsolan::lib::secret
