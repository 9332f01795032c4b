// Bytes from the operating system's secure random source (getrandom(2)), for
// seeds and any other secret that must be new. A failing source is an error,
// never a weak value.
#pragma once

#include <sys/types.h>  // ssize_t

#include <cstddef>
#include <cstdint>
#include <span>

#include "lib/error/error.hpp"

namespace orsolan::lib::random {

// Fills out from the secure random source. If the source fails, out is wiped
// and the error is "secure random source failed".
[[nodiscard]] error::Status Fill(std::span<std::uint8_t> out);

// For tests only: while set, Fill draws from `source` instead of the
// operating system (nullptr restores it). A source returns false when it
// fails. Set it only while no other thread draws random bytes.
using Source = bool (*)(std::span<std::uint8_t> out);
void SetSource(Source source) noexcept;

// For tests only: while set, the operating system's source is read with
// `read` (getrandom(2)'s contract without flags: bytes read, or -1 and errno)
// instead of getrandom, so tests can make it come back short, empty or
// interrupted. nullptr restores it. The same threading rule applies.
using KernelRead = ssize_t (*)(void* buffer, std::size_t size);
void SetKernelRead(KernelRead read) noexcept;

}  // namespace orsolan::lib::random
