// The heap's reserve on huge pages; see large_page_heap.h.
#include "core/large_page_heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace Tavrik {
namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// glibc's largest threshold for serving a block from its own mapping on 64-bit systems; below it
// blocks come from the heap, so the conversion's growing vectors land on the reserve too.
constexpr int kLargestHeapBlock = 32 << 20;
// The reserve is taken in pieces below that threshold, so each comes from the heap.
constexpr std::size_t kPieceBytes = std::size_t{16} << 20;
constexpr std::size_t kMaxPieces = 16;
// The heap's arenas. The allocator gives each new thread an arena of its own, up to eight per
// processor, and a block freed goes back to the arena it came from: the render thread, its tile
// workers and the short-lived threads that decode and compose web-map tiles then leave freed heap
// scattered over dozens of arenas, each kept apart (the 50-cell tour of peak_memory_bench ended
// with 130 MB of free heap). Four arenas keep the drawing threads from queueing for one lock
// (small blocks come from each thread's own cache anyway) and halved that.
constexpr int kArenas = 4;

std::uintptr_t RoundUp(std::uintptr_t value) noexcept { return (value + kHugePageBytes - 1) & ~(kHugePageBytes - 1); }
std::uintptr_t RoundDown(std::uintptr_t value) noexcept { return value & ~(kHugePageBytes - 1); }

}  // namespace

bool ReserveLargePageHeap(std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE) && defined(M_MMAP_THRESHOLD)
  const std::size_t pieces = (bytes + kPieceBytes - 1) / kPieceBytes;
  if (pieces == 0 || pieces > kMaxPieces) return false;
  // Freed heap stays with the process up to twice the reserve, so the advised stretch is not
  // handed back and grown again page by page.
  if (mallopt(M_ARENA_MAX, kArenas) == 0 || mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) == 0 ||
      mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * pieces * kPieceBytes)) == 0)
    return false;
  std::array<void*, kMaxPieces> held{};
  std::uintptr_t low = UINTPTR_MAX;
  std::uintptr_t high = 0;
  bool grown = true;
  for (std::size_t i = 0; i < pieces; ++i) {
    held[i] = std::malloc(kPieceBytes);
    if (held[i] == nullptr) {
      grown = false;
      break;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(held[i]);
    low = std::min(low, start);
    high = std::max(high, start + kPieceBytes);
  }
  // The pieces lie end to end at the top of the heap, and the allocator carves later blocks from
  // their start first: the huge page they begin in is advised too, already used heap below
  // included, unless it reaches below the heap's start.
  const std::uintptr_t last = RoundDown(high);
  bool advised = false;
  for (const std::uintptr_t first : {RoundDown(low), RoundUp(low)}) {
    if (!grown || first >= last) break;
    if (madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0) {
      advised = true;
      break;
    }
  }
  for (void* piece : held) std::free(piece);
  return advised;
#else
  (void)bytes;
  return false;
#endif
}

void GiveBackFreeHeap() noexcept {
  malloc_trim(0);
}

}  // namespace Tavrik
