// What secret work leaves outside the buffers that hold its secrets: the
// stack that its calls used, and the registers its last instructions wrote.
// Both are still there when the process exits, and code that runs then can
// copy them on: in a dynamically linked program the exit handlers call into
// the shared libraries, whose own calls are still bound lazily, and the
// dynamic linker's lookup saves every vector register on the stack. A
// program calls these once its secret work is over (both), and may call them
// at any point where no secret is live in its own frames, on any thread: a
// worker thread that did secret work calls them as it ends, as its stack
// stays in the process (the thread library keeps it for the next thread).
#pragma once

#include <cstdint>

namespace orsolan::lib::secret {

namespace detail {

// The lowest address of the lowest page in memory of the stack below the
// caller (2 MiB at most): as deep as any call went. 0 when there is nothing
// to wipe.
[[nodiscard]] std::uintptr_t UsedStackBottom() noexcept;

// Zeroes the stack from `bottom` up to its own frame, which holds only its
// return address. The stack pointer is moved down to `bottom` meanwhile, so
// the area is allocated stack while it is written (never free stack below
// the stack pointer, which a signal handler may use and a memory checker
// refuses), and no call is made, whose frame would lie in it.
void ZeroStackDownTo(std::uintptr_t bottom) noexcept;

}  // namespace detail

// Overwrites with zeros the stack below the caller's frame, as far down as
// its pages have been used (are in memory), up to 2 MiB: the frames of every
// call that has returned. Touches no page that was not in use. Does nothing
// in a build under AddressSanitizer, which keeps its own books on the stack,
// or on a processor it does not know. Inline, so that no frame of its own is
// left above the area it clears.
[[gnu::always_inline]] inline void WipeUsedStack() noexcept { detail::ZeroStackDownTo(detail::UsedStackBottom()); }

// Sets to zero every vector register, whatever its width (SSE, AVX and
// AVX-512 on x86-64, as the processor has them; NEON on Arm), and the
// general registers that a call may leave changed. On other processors it
// does nothing.
void ClearScratchRegisters() noexcept;

}  // namespace orsolan::lib::secret
