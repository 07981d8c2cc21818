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

// Grows the heap by `bytes` (rounded up to whole 2 MiB pages), advises that stretch for huge
// pages and hands it back to the allocator, which keeps it as free heap: blocks under 32 MiB come
// from the heap from then on, and freed heap is returned to the system only beyond twice the
// reserve. Call once, at program start, before any thread is started. False where the system
// refuses (no transparent huge pages, or the heap cannot grow); the program works as before then.
bool ReserveLargePageHeap(std::size_t bytes) noexcept;

}  // namespace Tavrik
