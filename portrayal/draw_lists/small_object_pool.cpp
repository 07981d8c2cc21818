// The free lists and chunks of the small-object pool; see small_object_pool.h.
#include "portrayal/draw_lists/small_object_pool.h"

#include <atomic>
#include <cstdlib>

namespace Tavrik {
namespace {

constexpr std::size_t RoundUp(std::size_t size, std::size_t grain) noexcept { return (size + grain - 1) / grain * grain; }

// A new chunk adds this fraction of everything taken so far, so that chunks grow with the need
// and a busy cell takes few of them.
constexpr std::size_t kGrowthDivisor = 16;

std::atomic<std::size_t> g_allChunkBytes{0};

}  // namespace

std::size_t SmallObjectPool::AllChunkBytes() noexcept { return g_allChunkBytes.load(std::memory_order_relaxed); }

void SmallObjectPool::Push(void* block, std::size_t rounded) noexcept
{
    auto* link = static_cast<FreeBlock*>(block);
    link->next = free_[ClassOf(rounded)];
    free_[ClassOf(rounded)] = link;
}

void* SmallObjectPool::Allocate(std::size_t size) noexcept
{
    if (size == 0) return nullptr;
    if (size > kMaxBlock) return std::malloc(size);
    const std::size_t rounded = RoundUp(size, kGrain);
    FreeBlock*& head = free_[ClassOf(rounded)];
    if (head != nullptr) {
        FreeBlock* block = head;
        head = block->next;
        return block;
    }
    return Refill(rounded);
}

void SmallObjectPool::Free(void* block, std::size_t size) noexcept
{
    if (block == nullptr || size == 0) return;
    if (size > kMaxBlock) {
        std::free(block);
        return;
    }
    Push(block, RoundUp(size, kGrain));
}

void* SmallObjectPool::Refill(std::size_t rounded) noexcept
{
    for (;;) {
        const auto left = static_cast<std::size_t>(chunkEnd_ - chunkStart_);
        std::size_t count = kRefillBlocks;
        if (left < count * rounded) count = left / rounded;
        if (count > 0) {
            char* first = chunkStart_;
            chunkStart_ += count * rounded;
            // Linked from the last so that the list hands them out in address order.
            for (std::size_t i = count; i-- > 1;) Push(first + i * rounded, rounded);
            return first;
        }
        if (!NewChunk(kRefillBlocks, rounded)) return nullptr;
    }
}

bool SmallObjectPool::NewChunk(std::size_t count, std::size_t rounded) noexcept
{
    // The rest of the old chunk, always a whole number of grains, becomes one block of its size.
    const auto left = static_cast<std::size_t>(chunkEnd_ - chunkStart_);
    if (left >= kGrain) Push(chunkStart_, left);
    chunkStart_ = chunkEnd_ = nullptr;

    const std::size_t bytes = 2 * count * rounded + RoundUp(total_ / kGrowthDivisor, kGrain);
    void* chunk = std::malloc(bytes);
    if (chunk != nullptr) {
        try {
            chunks_.push_back(chunk);
        } catch (const std::bad_alloc&) {
            std::free(chunk);
            chunk = nullptr;
        }
    }
    if (chunk != nullptr) {
        chunkStart_ = static_cast<char*>(chunk);
        chunkEnd_ = chunkStart_ + bytes;
        total_ += bytes;
        g_allChunkBytes.fetch_add(bytes, std::memory_order_relaxed);
        return true;
    }
    // No heap left: a free block of this size or larger serves as the chunk.
    for (std::size_t size = rounded; size <= kMaxBlock; size += kGrain) {
        FreeBlock*& head = free_[ClassOf(size)];
        if (head == nullptr) continue;
        chunkStart_ = reinterpret_cast<char*>(head);
        chunkEnd_ = chunkStart_ + size;
        head = head->next;
        return true;
    }
    return false;
}

void SmallObjectPool::Reset() noexcept
{
    for (void* chunk : chunks_) std::free(chunk);
    chunks_.clear();
    chunkStart_ = chunkEnd_ = nullptr;
    g_allChunkBytes.fetch_sub(total_, std::memory_order_relaxed);
    total_ = 0;
    for (FreeBlock*& head : free_) head = nullptr;
}

std::size_t SmallObjectPool::FreeBlocks(std::size_t size) const noexcept
{
    if (size == 0 || size > kMaxBlock) return 0;
    std::size_t count = 0;
    for (const FreeBlock* block = free_[ClassOf(RoundUp(size, kGrain))]; block != nullptr; block = block->next) ++count;
    return count;
}

SmallObjectPool& ThreadSmallObjectPool() noexcept
{
    thread_local SmallObjectPool pool;
    return pool;
}

}  // namespace Tavrik
