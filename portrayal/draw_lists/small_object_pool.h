// SmallObjectPool: the allocator of the draw lists' small records (draw items, edge records,
// the symbol items' index arrays). A cell's portrayal records thousands of them and frees them
// all when the cell is done; taking them from free lists of fixed-size blocks costs no heap call
// per record and keeps them packed in a few chunks.
//
// Blocks are 8 to 128 bytes in steps of 8; a free block's first 8 bytes link it to the next of
// its size. Larger requests go to the heap. Chunks are taken from the heap as the lists run dry
// and are given back only by Reset (or the pool's end), so a pool's size is the peak need of the
// busiest cell it served.
//
// Each thread that draws has its own pool (ThreadSmallObjectPool): the tile passes draw on
// several threads at once and the pool takes no lock. A block goes back to the pool of the
// thread that took it: every record of a cell is taken while the cell is collected and freed by
// the draw list's Reset, both on the thread that portrays the cell. The pool of a thread lives
// until the thread ends.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace Tavrik {

class SmallObjectPool {
public:
    // Blocks grow in steps of the largest alignment the records need.
    static constexpr std::size_t kGrain = 8;
    // Records and arrays above this size are few and go to the heap.
    static constexpr std::size_t kMaxBlock = 128;
    static constexpr std::size_t kSizeClasses = kMaxBlock / kGrain;
    // Blocks taken from the chunk at a time when a free list runs dry.
    static constexpr std::size_t kRefillBlocks = 20;

    SmallObjectPool() = default;
    ~SmallObjectPool() { Reset(); }
    SmallObjectPool(const SmallObjectPool&) = delete;
    SmallObjectPool& operator=(const SmallObjectPool&) = delete;

    // A block of at least `size` bytes, aligned to 8; null for size 0 or when no memory is left.
    void* Allocate(std::size_t size) noexcept;
    // Gives back a block of Allocate; `size` is the size it was asked for.
    void Free(void* block, std::size_t size) noexcept;
    // Gives every chunk back to the heap; every block taken before is invalid afterwards.
    void Reset() noexcept;

    // Heap bytes taken for chunks so far.
    std::size_t ChunkBytes() const noexcept { return total_; }
    // The same over the pools of all threads, for measurements of the memory they keep.
    static std::size_t AllChunkBytes() noexcept;
    // Blocks waiting on the free list of blocks of `size` (rounded up to the grain).
    std::size_t FreeBlocks(std::size_t size) const noexcept;

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    static std::size_t ClassOf(std::size_t rounded) noexcept { return rounded / kGrain - 1; }
    void Push(void* block, std::size_t rounded) noexcept;
    // Blocks of `rounded` bytes from the chunk: the first is returned, the others linked.
    void* Refill(std::size_t rounded) noexcept;
    // A new chunk for `count` blocks of `rounded` bytes; false when none can be had.
    bool NewChunk(std::size_t count, std::size_t rounded) noexcept;

    FreeBlock* free_[kSizeClasses] = {};
    char* chunkStart_ = nullptr;
    char* chunkEnd_ = nullptr;
    std::size_t total_ = 0;
    std::vector<void*> chunks_;
};

// The pool of the calling thread, made on first use.
SmallObjectPool& ThreadSmallObjectPool() noexcept;

// A standard allocator over the calling thread's pool, for the containers of the draw lists.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        void* block = ThreadSmallObjectPool().Allocate(count * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t count) noexcept { ThreadSmallObjectPool().Free(block, count * sizeof(T)); }

    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
};

template <class T>
using PoolVector = std::vector<T, PoolAllocator<T>>;

// A base whose objects are blocks of the calling thread's pool (the sized delete returns each
// with the size of its own class, which a virtual destructor makes the most derived one).
struct PoolObject {
    static void* operator new(std::size_t size)
    {
        void* block = ThreadSmallObjectPool().Allocate(size);
        if (block == nullptr) throw std::bad_alloc();
        return block;
    }
    static void operator delete(void* block, std::size_t size) noexcept { ThreadSmallObjectPool().Free(block, size); }
};

}  // namespace Tavrik
