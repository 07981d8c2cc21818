// Decoding of stored tiles, on the render thread or ahead of it on a thread of its own.
#include "portrayal/tiles/tile_decode_ahead.h"

#include <lz4.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

#include "portrayal/tiles/render_tile_cache.h"

namespace Tavrik {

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
        return stream > 0 && codec.Decode(scratch, static_cast<std::size_t>(stream), pixels) > 0;
    }
    }
}

bool TileDecodeAhead::Start(const void* source, std::uint64_t version, std::vector<Item> items,
                            const TilePaletteCodec& codec, std::size_t scratchSize) {
    if (Busy() || items.empty()) {
        return false;
    }
    if (scratchSize_ != scratchSize) {
        scratch_.reset(new (std::nothrow) std::uint8_t[scratchSize]);
        scratchSize_ = scratch_ ? scratchSize : 0;
    }
    if (!scratch_) {
        return false;
    }
    source_ = source;
    version_ = version;
    items_ = std::move(items);
    tiles_.clear();
    for (const Item& item : items_) {
        tiles_.push_back(item.tile);
    }
    try {
        job_ = std::async(std::launch::async, [this, codec] {
            for (Item& item : items_) {
                ImageLock pixels;
                if (!pixels.Lock(item.image.get()) || pixels.Stride() != static_cast<std::uint32_t>(codec.stride)) {
                    continue;
                }
                item.decoded = DecodeTileBytes(codec, item.code, item.bytes.data(),
                                               static_cast<std::uint32_t>(item.bytes.size()), scratch_.get(),
                                               scratchSize_, pixels.Data());
                if (item.decoded) {
                    // Tiles inside a chart's coverage are usually opaque: drawn as copies of their rows.
                    item.image->ScanOpaque();
                }
            }
        });
    } catch (const std::system_error&) {
        // No thread: the items go back undecoded at the next Take.
        job_ = std::async(std::launch::deferred, [] {});
    }
    return true;
}

bool TileDecodeAhead::Ready() const {
    return Busy() && job_.wait_for(std::chrono::seconds(0)) != std::future_status::timeout;
}

bool TileDecodeAhead::Decodes(const void* source, std::uint64_t tile) const noexcept {
    return Busy() && source == source_ && std::find(tiles_.begin(), tiles_.end(), tile) != tiles_.end();
}

std::vector<TileDecodeAhead::Item> TileDecodeAhead::Take(const void*& source, std::uint64_t& version) {
    if (!Busy()) {
        return {};
    }
    job_.get();
    source = source_;
    version = version_;
    tiles_.clear();
    std::vector<Item> taken = std::move(items_);
    items_.clear();
    return taken;
}

void TileDecodeAhead::Wait() {
    if (Busy()) {
        job_.wait();
    }
}

}  // namespace Tavrik
