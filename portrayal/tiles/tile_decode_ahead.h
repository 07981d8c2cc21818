// Stored tiles of the rendered-tile cache decoded on a thread of their own, ahead of the frame of
// a pan that first shows them: that frame would otherwise decode each before drawing it (a
// millisecond or more for a 1024-pixel tile, two or three tiles a column).
//
// The cache hands over copies of the tiles' coded bytes and images of its own to decode them
// into; the thread touches nothing else. The cache takes the images back, decoded, once the
// thread has ended, and keeps them as decoded tiles unless the tiles changed meanwhile. One
// decoding runs at a time; the render thread starts it and takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "portrayal/tiles/tile_palette_codec.h"
#include "ui/canvas/image.h"

namespace Tavrik {

// Decodes the coded bytes of a stored tile into `pixels` (the codec's ImageBytes); `scratch` is
// room for the palette stream of LZ4-packed tiles. False when the bytes do not decode to exactly
// one tile.
bool DecodeTileBytes(const TilePaletteCodec& codec, std::uint32_t code, const std::uint8_t* bytes, std::uint32_t size,
                     std::uint8_t* scratch, std::size_t scratchSize, std::uint8_t* pixels);

class TileDecodeAhead {
public:
    // One tile to decode: its key, a copy of its coded bytes and how they are coded, and the
    // image it is decoded into.
    struct Item {
        std::uint64_t tile = 0;
        std::uint32_t code = 0;
        std::vector<std::uint8_t> bytes;
        std::unique_ptr<Image> image;
        bool decoded = false;
    };

    TileDecodeAhead() = default;
    ~TileDecodeAhead() { Wait(); }
    TileDecodeAhead(const TileDecodeAhead&) = delete;
    TileDecodeAhead& operator=(const TileDecodeAhead&) = delete;

    // Starts decoding `items`, which came from `source` when it had changed `version` times, with
    // `codec` and scratch room of `scratchSize` bytes. False, starting nothing, while a decoding
    // is under way or when no thread or scratch can be had.
    bool Start(const void* source, std::uint64_t version, std::vector<Item> items, const TilePaletteCodec& codec,
               std::size_t scratchSize);
    // Whether a decoding was started and not taken yet.
    bool Busy() const noexcept { return job_.valid(); }
    // Whether the decoding started has ended.
    bool Ready() const;
    // Whether the decoding started decodes `tile` of `source`.
    bool Decodes(const void* source, std::uint64_t tile) const noexcept;
    // The images the decoding started holds.
    std::size_t Images() const noexcept { return tiles_.size(); }
    // Waits for the decoding and hands over its items, with the source and version they came
    // from; no items when none was started.
    std::vector<Item> Take(const void*& source, std::uint64_t& version);
    // Waits for the decoding to end.
    void Wait();

private:
    std::future<void> job_;
    std::vector<Item> items_;             // the thread's while it runs
    std::vector<std::uint64_t> tiles_;    // their keys, for the render thread
    const void* source_ = nullptr;
    std::uint64_t version_ = 0;
    std::unique_ptr<std::uint8_t[]> scratch_;
    std::size_t scratchSize_ = 0;
};

}  // namespace Tavrik
