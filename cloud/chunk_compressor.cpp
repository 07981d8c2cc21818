// Compressing a file's chunks on worker threads ahead of the sender.
#include "cloud/chunk_compressor.h"

#include "core/byte_buffer.h"
#include "core/compression.h"

#include <algorithm>

// Spreads the gzip compression of a file's chunks over worker threads and hands the results out in
// file order. Each worker claims the next chunk number under the mutex, compresses it unlocked
// into the slot at that number modulo the window, then publishes it. The single consumer appends
// slots in sequence and frees them, which lets the workers move on. Both counters, the slots and
// the stop flag are shared under that one mutex.
ChunkCompressor::ChunkCompressor(const std::uint8_t* bytes, std::int64_t size, std::int64_t chunkBytes,
                                 std::int64_t firstChunk)
    : input_(bytes),
      size_(size),
      chunkBytes_(chunkBytes),
      chunkCount_(size / chunkBytes + (size % chunkBytes != 0 ? 1 : 0)),
      slots_(static_cast<std::size_t>(kWindowChunks)),
      nextToCompress_(firstChunk),
      nextToTake_(firstChunk)
{
    const std::int64_t chunks = std::max<std::int64_t>(chunkCount_ - firstChunk, 0);
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    // Never more threads than chunks left: 10 chunks from number 7 on 8 cores start 3. With none
    // left no thread starts, and AppendBatch returns 0 without waiting.
    const auto workers = static_cast<unsigned>(std::min<std::int64_t>(std::min(cores, kMaxWorkers), chunks));
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

ChunkCompressor::~ChunkCompressor()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so that a worker between testing its condition and going to sleep
        // cannot miss the wake-up and hang the join.
        stopping_ = true;
    }
    released_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

std::int64_t ChunkCompressor::AppendBatch(std::vector<std::uint8_t>& out, std::size_t limit)
{
    std::int64_t taken = 0;
    std::int64_t unannounced = 0;  // slots freed since the workers were last told
    std::unique_lock lock(mutex_);
    // The limit is tested before a chunk is added, so the batch may pass it by one chunk.
    while (nextToTake_ < chunkCount_ && (taken == 0 || out.size() <= limit)) {
        Slot& slot = slots_[static_cast<std::size_t>(nextToTake_ % kWindowChunks)];
        if (slot.chunk != nextToTake_) {
            // Workers may all be asleep on a full window; sleeping here without telling them of
            // the freed slots could leave both sides waiting for good.
            if (unannounced > 0) released_.notify_all();
            unannounced = 0;
            ready_.wait(lock, [&] { return slot.chunk == nextToTake_; });
        }
        if (slot.failed) {
            // The chunk is not passed over, so a later call meets the same failure; chunks
            // appended before it stay in the output.
            taken = -1;
            break;
        }
        Tavrik::AppendLE(out, slot.packed);
        out.insert(out.end(), slot.bytes.begin(), slot.bytes.begin() + slot.packed);
        slot.chunk = -1;
        ++nextToTake_;
        ++taken;
        ++unannounced;
    }
    lock.unlock();
    if (unannounced > 0) released_.notify_all();
    return taken;
}

void ChunkCompressor::Work()
{
    Tavrik::GzipDeflater deflater;
    std::unique_lock lock(mutex_);
    for (;;) {
        released_.wait(lock, [this] {
            // With chunk 5 next to be taken, chunks up to 52 may start; 53 shares slot 5 and must
            // wait.
            return stopping_ || nextToCompress_ >= chunkCount_ || nextToCompress_ < nextToTake_ + kWindowChunks;
        });
        if (stopping_ || nextToCompress_ >= chunkCount_) return;
        const std::int64_t chunk = nextToCompress_++;
        Slot& slot = slots_[static_cast<std::size_t>(chunk % kWindowChunks)];
        // The slot is this worker's until it is marked filled: the chunk that used it last was
        // taken, and no other chunk maps to it inside the window.
        lock.unlock();
        const bool compressed = Compress(chunk, slot, deflater);
        lock.lock();
        slot.failed = !compressed;
        slot.chunk = chunk;
        ready_.notify_all();
    }
}

bool ChunkCompressor::Compress(std::int64_t chunk, Slot& slot, Tavrik::GzipDeflater& deflater) const
{
    const std::int64_t offset = chunk * chunkBytes_;
    // The last chunk may be short: 250000 bytes in chunks of 102400 leave 45200 for chunk 2.
    const auto length = static_cast<std::int32_t>(std::min(chunkBytes_, size_ - offset));
    slot.packed = deflater.Compress(input_ + offset, length, slot.bytes);
    return slot.packed != 0;
}
