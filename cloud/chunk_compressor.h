// The compressed chunks of a file being uploaded: each 102400-byte chunk is one gzip stream of
// its own, so a few worker threads compress chunks ahead of the sender while it waits for the
// service's answers. The bytes are exactly those of compressing the chunks one after the other;
// only the time they take is spread over the threads.
#pragma once

#include "core/compression.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class ChunkCompressor {
public:
    // Chunks compressed ahead of the one the sender takes next: enough to fill the next two or
    // three requests of about a megabyte, so that memory stays a few megabytes for any file.
    static constexpr std::int64_t kWindowChunks = 48;
    // Most worker threads; fewer for a file of fewer chunks or a machine of fewer cores. The
    // synchronisation keeps the user waiting, and level 9 costs about as much as the transfer.
    static constexpr unsigned kMaxWorkers = 8;

    // Starts compressing the chunks of `bytes` (which must outlive the compressor) from
    // `firstChunk` on; `chunkBytes` is the size of every chunk but the last.
    ChunkCompressor(const std::uint8_t* bytes, std::int64_t size, std::int64_t chunkBytes, std::int64_t firstChunk);
    // Stops the workers, whether or not every chunk was taken.
    ~ChunkCompressor();
    ChunkCompressor(const ChunkCompressor&) = delete;
    ChunkCompressor& operator=(const ChunkCompressor&) = delete;

    // Appends the next chunks to `out`, each as its compressed length (uint32, little-endian) and
    // its compressed bytes, until `out` holds more than `limit` bytes or every chunk was taken,
    // waiting for those not compressed yet; at least one chunk when any is left. The number of
    // chunks appended: 0 when every chunk was taken already, -1 when zlib failed on one (nothing
    // of that chunk is appended). Taking a whole request's chunks under one lock keeps the sender
    // from trading the lock with the workers once per chunk, which on a busy machine cost it
    // milliseconds each.
    std::int64_t AppendBatch(std::vector<std::uint8_t>& out, std::size_t limit);

private:
    struct Slot {
        std::int64_t chunk = -1;  // the chunk whose bytes the slot holds; -1 while none
        bool failed = false;
        std::uint32_t packed = 0;
        std::vector<std::uint8_t> bytes;
    };

    void Work();
    // Compresses the chunk into the slot with the calling worker's own deflater.
    bool Compress(std::int64_t chunk, Slot& slot, Tavrik::GzipDeflater& deflater) const;

    const std::uint8_t* input_;
    std::int64_t size_;
    std::int64_t chunkBytes_;
    std::int64_t chunkCount_;

    std::mutex mutex_;
    std::condition_variable ready_;     // a slot was filled
    std::condition_variable released_;  // a slot was taken, or the compressor is stopping
    std::vector<Slot> slots_;
    std::int64_t nextToCompress_;
    std::int64_t nextToTake_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
