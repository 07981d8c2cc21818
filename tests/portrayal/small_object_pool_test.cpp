// The small-object pool: block sizes, the growth of its chunks, the reuse of freed blocks, and
// the draw lists' records taken from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>

#include "portrayal/draw_lists/s57_draw.h"
#include "portrayal/draw_lists/small_object_pool.h"

namespace Tavrik {
namespace {

TEST(SmallObjectPool, BlockSizesAndChunkGrowth)
{
    SmallObjectPool pool;
    EXPECT_EQ(pool.Allocate(0), nullptr);
    // Above 128 bytes the heap serves: no chunk is taken.
    void* large = pool.Allocate(129);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(pool.ChunkBytes(), 0u);
    pool.Free(large, 129);

    // The first 32-byte block takes a chunk for twice 20 blocks and leaves 19 on the list.
    void* first = pool.Allocate(32);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 8, 0u);
    EXPECT_EQ(pool.ChunkBytes(), 1280u);
    EXPECT_EQ(pool.FreeBlocks(32), 19u);
    // 20 bytes are a 24-byte block, from the rest of the same chunk.
    void* twenty = pool.Allocate(20);
    EXPECT_EQ(pool.FreeBlocks(24), 19u);
    EXPECT_EQ(pool.ChunkBytes(), 1280u);
    EXPECT_EQ(static_cast<char*>(twenty) - static_cast<char*>(first), 640);

    // 1280 - 640 - 480 = 160 bytes remain: one more refill of 128-byte blocks takes one block, the
    // next gets a new chunk of 2 x 20 x 128 plus a sixteenth of the 1280 taken so far.
    void* a = pool.Allocate(128);
    EXPECT_EQ(pool.FreeBlocks(128), 0u);
    EXPECT_EQ(pool.ChunkBytes(), 1280u);
    void* b = pool.Allocate(128);
    EXPECT_EQ(pool.ChunkBytes(), 1280u + 5120u + 80u);
    // The 32 bytes left of the old chunk became one 32-byte block.
    EXPECT_EQ(pool.FreeBlocks(32), 20u);
    EXPECT_EQ(pool.FreeBlocks(128), 19u);

    // A freed block is the next one handed out of its size.
    pool.Free(a, 128);
    EXPECT_EQ(pool.Allocate(121), a);
    pool.Free(b, 128);
    pool.Free(twenty, 20);
    pool.Free(first, 32);

    pool.Reset();
    EXPECT_EQ(pool.ChunkBytes(), 0u);
    EXPECT_EQ(pool.FreeBlocks(32), 0u);
}

TEST(SmallObjectPool, BlocksOfOneSizeAreDistinctAndReused)
{
    SmallObjectPool pool;
    std::set<void*> blocks;
    for (int i = 0; i < 1000; ++i) {
        void* block = pool.Allocate(48);
        ASSERT_NE(block, nullptr);
        // Each block is writable over its whole size without touching another.
        std::memset(block, i & 0xFF, 48);
        EXPECT_TRUE(blocks.insert(block).second);
    }
    const std::size_t taken = pool.ChunkBytes();
    for (void* block : blocks) pool.Free(block, 48);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(blocks.count(pool.Allocate(48)), 1u);
    EXPECT_EQ(pool.ChunkBytes(), taken) << "a second cell of the same need takes no new chunk";
}

TEST(SmallObjectPool, DrawRecordsComeFromThePoolOfTheirThread)
{
    // On a thread of its own, so that its pool starts empty.
    std::thread([] {
        SmallObjectPool& pool = ThreadSmallObjectPool();
        EXPECT_EQ(pool.ChunkBytes(), 0u);
        S57Draw draw;
        for (std::int32_t offset = 0; offset < 100; ++offset) draw.AddItem(offset * 16, 16, 0, 0, 1, nullptr, 1);
        auto item = std::make_unique<S57Draw::DrawItemSYS>();
        item->symbols.assign(40, 7);
        draw.pointItems.push_back(std::move(item));
        const std::size_t taken = pool.ChunkBytes();
        EXPECT_GT(taken, 0u);
        draw.Reset();
        // The next cell of the same size is served by the blocks the last one gave back.
        for (std::int32_t offset = 0; offset < 100; ++offset) draw.AddItem(offset * 16, 16, 0, 0, 1, nullptr, 1);
        draw.pointItems.push_back(std::make_unique<S57Draw::DrawItemSYS>());
        EXPECT_EQ(pool.ChunkBytes(), taken);
        draw.Reset();
    }).join();
}

}  // namespace
}  // namespace Tavrik
