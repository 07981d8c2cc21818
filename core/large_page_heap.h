// Tavrik::ReserveLargePageHeap: the process heap's first stretch backed by 2 MiB pages.
//
// Building a chart cell makes hundreds of thousands of small objects; on 4 KiB pages every
// fresh page costs a fault when first written, and in a virtual machine a fault costs several
// microseconds. Converting US4MD81M spent about a sixth of its processor time in those faults
// and in the allocator growing the heap page by page. Reserving one stretch of heap at start,
// advised for transparent huge pages, lets the kernel back it 2 MiB at a time.
#pragma once

#include <cstddef>

namespace Tavrik {

// The reserve the programs start on: converting US4MD81M with its updates peaks at about 28 MB of
// heap, and the reserve covers that twice over, in address space only until pages are touched.
inline constexpr std::size_t kProgramHeapReserveBytes = std::size_t{64} << 20;

// Grows the heap by `bytes` (rounded up to 16 MiB pieces, at most 256 MiB), advises that stretch
// for huge pages and hands it back to the allocator, which keeps it as free heap: blocks under
// 32 MiB come from the heap from then on, and freed heap is returned to the system only beyond
// twice the reserve; the threads share a few arenas. Call once, at program start, before any
// thread is started. False for an empty or larger reserve and where the allocator or the system
// refuses (a sanitizer's allocator, a heap that cannot grow, a kernel without huge-page advice);
// the heap stays on 4 KiB pages then.
bool ReserveLargePageHeap(std::size_t bytes) noexcept;

// Gives the free pages of every arena of the heap back to the system. The allocator keeps what
// is freed (up to its trim threshold at the top of each arena, and without bound between blocks
// in use), so a program that drew a busy view keeps that view's heap resident after it; a program
// at rest calls this. Costs a walk over the free blocks: a few milliseconds, not for every frame.
void GiveBackFreeHeap() noexcept;

}  // namespace Tavrik
