// The reduction of a 48-byte big-endian integer modulo the group order,
// against BIGNUM's BN_mod through the test reference. Each input is read
// three ways: as the 48-byte value itself (zero-padded on the left when
// shorter), and as k * r + small and k * r - small, with k from its first
// eight bytes and small from its last four: a reduction that is off by one r
// shows only next to the multiples of r, which arbitrary bytes rarely hit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "lib/eip2333/mod_r.hpp"
#include "tests/support/reference.hpp"

namespace {

namespace reference = orsolan::tests::reference;
using Value = std::array<std::uint8_t, 48>;

// The code under test.
reference::Bytes ReduceUnderTest(const Value& value) {
  const auto key = orsolan::lib::eip2333::ReduceModR(std::span<const std::uint8_t, 48>(value));
  return {key.span().begin(), key.span().end()};
}

constexpr std::array<std::uint8_t, 32> kR = {0x73, 0xed, 0xa7, 0x53, 0x29, 0x9d, 0x7d, 0x48, 0x33, 0x39, 0xd8,
                                             0x08, 0x09, 0xa1, 0xd8, 0x05, 0x53, 0xbd, 0xa4, 0x02, 0xff, 0xfe,
                                             0x5b, 0xfe, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01};

// k * r + small; k < 2^64 keeps it below 2^320.
Value NearMultipleOfR(std::uint64_t k, std::uint32_t small) {
  Value out{};
  unsigned __int128 carry = small;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned __int128 p = static_cast<unsigned __int128>(kR[31 - i]) * k + carry;
    out[47 - i] = static_cast<std::uint8_t>(p);
    carry = p >> 8U;
  }
  for (std::size_t i = 32; i < 48; ++i) {
    out[47 - i] = static_cast<std::uint8_t>(carry);
    carry >>= 8U;
  }
  return out;
}

// value - small, for a value of at least small.
Value Minus(Value value, std::uint32_t small) {
  std::uint64_t borrow = small;
  for (std::size_t i = 48; i-- > 0 && borrow != 0;) {
    const std::uint64_t low = borrow & 0xFFU;
    borrow >>= 8U;
    if (value[i] < low) {
      value[i] = static_cast<std::uint8_t>(value[i] + 256 - low);
      ++borrow;
    } else {
      value[i] = static_cast<std::uint8_t>(value[i] - low);
    }
  }
  return value;
}

void Check(const Value& value) {
  const reference::Bytes want = reference::ModR(value);
  const reference::Bytes got = ReduceUnderTest(value);
  if (got != want) {
    std::fprintf(stderr, "wrong reduction mod r\nvalue %s\nwant  %s\ngot   %s\n", reference::Hex(value).c_str(),
                 reference::Hex(want).c_str(), reference::Hex(got).c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 48) return -1;
  Value value{};
  std::copy(data, data + size, value.end() - static_cast<std::ptrdiff_t>(size));
  Check(value);

  std::uint64_t k = 0;
  for (std::size_t i = 0; i < 8; ++i) k = k << 8U | value[i];
  std::uint32_t small = 0;
  for (std::size_t i = 44; i < 48; ++i) small = small << 8U | value[i];
  Check(NearMultipleOfR(k, small));
  if (k != 0) Check(Minus(NearMultipleOfR(k, 0), small));
  return 0;
}
