// Decoding of stored tiles, on the render thread or ahead of it on a thread of its own.
#include "portrayal/tiles/tile_decode_ahead.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "portrayal/tiles/render_tile_cache.h"

namespace Tavrik {

// Turns the coded bytes of stored tiles into pixels through one decode function, which the worker
// loop applies to a batch of items handed over by the caller. A batch passes through Start, Run
// and Take: Start moves the items in and raises pending_, Run decodes them with the mutex released
// and then lowers pending_, and Take waits for that before moving the items out. busy_ spans the
// whole trip while pending_ covers only the worker's part, so a finished batch still keeps a new
// one from starting until it is taken.
bool DecodeTileBytes(const TilePaletteCodec& codec, std::uint32_t code, const std::uint8_t* bytes, std::uint32_t size,
                     std::uint8_t* scratch, std::size_t scratchSize, std::uint8_t* pixels) {
    const auto tileBytes = static_cast<int>(codec.ImageBytes());
    const auto length = static_cast<int>(size);
    switch (code) {
    case TileBlob::kRaw:
        if (length != tileBytes) {
            return false;
        }
        std::memcpy(pixels, bytes, static_cast<std::size_t>(length));
        return true;
    case TileBlob::kPalette:
        return codec.Decode(bytes, size, pixels) > 0;
    case TileBlob::kLz4Raw:
        // Anything short of a whole tile would leave pixels of an older tile behind.
        return LZ4_decompress_safe(reinterpret_cast<const char*>(bytes), reinterpret_cast<char*>(pixels), length,
                                   tileBytes) == tileBytes;
    default: {
        const int stream = LZ4_decompress_safe(reinterpret_cast<const char*>(bytes), reinterpret_cast<char*>(scratch),
                                               length, static_cast<int>(scratchSize));
        // The codec reads its entry count from the last byte of the stream, so it must be given
        // the length LZ4 produced, not the size of the scratch room.
        return stream > 0 && codec.Decode(scratch, static_cast<std::size_t>(stream), pixels) > 0;
    }
    }
}

TileDecodeAhead::~TileDecodeAhead() {
    {
        // Raised under the mutex so that the worker cannot miss it between testing its condition
        // and going to sleep. A batch already being decoded is finished first, because Run looks
        // at stop_ only between batches.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool TileDecodeAhead::Prepare(std::size_t scratchSize) {
    if (busy_) {
        return scratch_ && thread_.joinable();
    }
    if (scratchSize_ != scratchSize) {
        scratch_.reset(new (std::nothrow) std::uint8_t[scratchSize]);
        // Recording 0 after a failed allocation makes the next call with a non-zero size try
        // again.
        scratchSize_ = scratch_ ? scratchSize : 0;
    }
    if (!scratch_) {
        return false;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    return true;
}

bool TileDecodeAhead::Start(const void* source, std::uint64_t version, std::vector<Item>& items,
                            const TilePaletteCodec& codec, std::size_t scratchSize) {
    if (busy_ || items.empty() || !Prepare(scratchSize)) {
        return false;
    }
    source_ = source;
    version_ = version;
    codec_ = codec;
    // The keys are kept apart because items_ belongs to the worker until the batch ends; Decodes
    // and Images read this list without waiting.
    tiles_.clear();
    for (const Item& item : items) {
        tiles_.push_back(item.tile);
    }
    items_ = std::move(items);
    items.clear();
    busy_ = true;
    {
        std::lock_guard lock(mutex_);
        pending_ = true;
    }
    changed_.notify_all();
    return true;
}

void TileDecodeAhead::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stop_; });
        if (stop_) {
            return;
        }
        // Decoding without the mutex lets Ready answer at once in the middle of a batch.
        lock.unlock();
        for (Item& item : items_) {
            ImageLock pixels;
            // The codec steps through rows by its own stride, so an image with another one is
            // skipped and its item keeps decoded as false.
            if (!pixels.Lock(item.image.get()) || pixels.Stride() != static_cast<std::uint32_t>(codec_.stride)) {
                continue;
            }
            item.decoded =
                DecodeTileBytes(codec_, item.code, item.bytes, item.size, scratch_.get(), scratchSize_, pixels.Data());
            if (item.decoded) {
                // Tiles inside a chart's coverage are usually opaque: drawn as copies of their rows.
                item.opacity = TileOpacity::Scan(*item.image);
            }
        }
        lock.lock();
        pending_ = false;
        changed_.notify_all();
    }
}

bool TileDecodeAhead::Ready() {
    if (!busy_) {
        return false;
    }
    std::lock_guard lock(mutex_);
    return !pending_;
}

bool TileDecodeAhead::Decodes(const void* source, std::uint64_t tile) const noexcept {
    return busy_ && source == source_ && std::find(tiles_.begin(), tiles_.end(), tile) != tiles_.end();
}

std::vector<TileDecodeAhead::Item> TileDecodeAhead::Take(const void*& source, std::uint64_t& version) {
    if (!busy_) {
        return {};
    }
    Wait();
    busy_ = false;
    source = source_;
    version = version_;
    tiles_.clear();
    std::vector<Item> taken = std::move(items_);
    items_.clear();
    return taken;
}

void TileDecodeAhead::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
}

}  // namespace Tavrik
