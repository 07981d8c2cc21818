/*
 * Lends out private anonymous mappings in whole pages and keeps returned ones for reuse. Take
 * looks for a kept mapping of exactly the rounded size before asking the system for a new one;
 * Give keeps or unmaps it, and GiveBack empties the store. The kept list and its byte total change
 * together under one mutex, while mmap and munmap run outside it.
 */
#include "ui/canvas/picture_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace Tavrik {
namespace {

// With 4096-byte pages, 5000 becomes 8192. Near the top of size_t the sum wraps to a smaller
// result, which Take checks for.
std::size_t PageRounded(std::size_t bytes) noexcept {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

struct PagesState {
    // Room for every entry the bound allows, so that keeping pages never allocates.
    PagesState() { kept.reserve(PicturePages::kKeptBytes / static_cast<std::size_t>(sysconf(_SC_PAGESIZE))); }

    std::mutex mutex;
    std::vector<std::pair<void*, std::size_t>> kept;  // under mutex: pages and their rounded size
    std::size_t keptBytes = 0;                         // under mutex
    // Counts rounded sizes, not the bytes asked for.
    std::atomic<std::size_t> lentBytes{0};
};

PagesState& State() {
    static PagesState state;
    return state;
}

}  // namespace

void* PicturePages::Take(std::size_t bytes) noexcept {
    const std::size_t rounded = PageRounded(bytes);
    if (bytes == 0 || rounded < bytes) {
        return nullptr;
    }
    PagesState& state = State();
    void* pages = nullptr;
    {
        std::lock_guard lock(state.mutex);
        for (auto entry = state.kept.rbegin(); entry != state.kept.rend(); ++entry) {
            if (entry->second == rounded) {
                pages = entry->first;
                state.keptBytes -= rounded;
                // A reverse iterator's base() is one element further on, hence the step before
                // converting.
                state.kept.erase(std::next(entry).base());
                break;
            }
        }
    }
    // New mappings read as zero, but reused ones still hold the previous picture's bytes.
    if (pages == nullptr) {
        pages = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) {
            return nullptr;
        }
    }
    state.lentBytes += rounded;
    return pages;
}

void PicturePages::Give(void* pages, std::size_t bytes) noexcept {
    if (pages == nullptr) {
        return;
    }
    // Must round to the size Take used, since it drives both the counts and munmap.
    const std::size_t rounded = PageRounded(bytes);
    PagesState& state = State();
    state.lentBytes -= rounded;
    {
        std::lock_guard lock(state.mutex);
        // A mapping larger than kKeptBytes is never kept.
        if (state.keptBytes + rounded <= kKeptBytes) {
            state.kept.emplace_back(pages, rounded);
            state.keptBytes += rounded;
            return;
        }
    }
    munmap(pages, rounded);
}

std::size_t PicturePages::GiveBack() noexcept {
    PagesState& state = State();
    std::vector<std::pair<void*, std::size_t>> freed;
    std::size_t bytes = 0;
    {
        std::lock_guard lock(state.mutex);
        // Swapping the list out lets other threads proceed during the unmapping.
        freed.swap(state.kept);
        bytes = state.keptBytes;
        state.keptBytes = 0;
    }
    for (const auto& [pages, size] : freed) {
        munmap(pages, size);
    }
    return bytes;
}

std::size_t PicturePages::LentBytes() noexcept { return State().lentBytes; }

}  // namespace Tavrik
