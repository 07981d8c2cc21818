// Stored tiles of the rendered-tile cache decoded on a thread of their own, ahead of the frame of
// a pan that first shows them: that frame would otherwise decode each before drawing it (a
// millisecond or more for a 1024-pixel tile, two or three tiles a column).
//
// The cache hands over where the tiles' coded bytes are and images of its own to decode them
// into; it frees none of those bytes before the decoding has ended (Wait), and takes the images
// back, decoded, once it has. The thread is made with the first decoding and kept for the next
// ones: making one for each would cost a pan's frame more than the decoding it spares. One
// decoding runs at a time; the render thread starts and takes it, and any thread may wait for it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "portrayal/tiles/tile_opacity.h"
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
    // One tile to decode: its key, its coded bytes and how they are coded, and the image it is
    // decoded into.
    struct Item {
        std::uint64_t tile = 0;
        std::uint32_t code = 0;
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        std::unique_ptr<Image> image;
        bool decoded = false;
        TileOpacity opacity;
    };

    TileDecodeAhead() = default;
    ~TileDecodeAhead();
    TileDecodeAhead(const TileDecodeAhead&) = delete;
    TileDecodeAhead& operator=(const TileDecodeAhead&) = delete;

    // Makes the thread and scratch room of `scratchSize` bytes ahead of the first decoding, whose
    // frame would otherwise wait for them; false when they cannot be had.
    bool Prepare(std::size_t scratchSize);
    // Starts decoding `items`, which came from `source` when it had changed `version` times, with
    // `codec` and scratch room of `scratchSize` bytes. False, starting nothing and handing the
    // items back, while a decoding is under way or when no thread or scratch can be had.
    bool Start(const void* source, std::uint64_t version, std::vector<Item>& items, const TilePaletteCodec& codec,
               std::size_t scratchSize);
    // Whether a decoding was started and not taken yet.
    bool Busy() const noexcept { return busy_; }
    // Whether the decoding started has ended.
    bool Ready();
    // Whether the decoding started decodes `tile` of `source`.
    bool Decodes(const void* source, std::uint64_t tile) const noexcept;
    // The images the decoding started holds.
    std::size_t Images() const noexcept { return busy_ ? tiles_.size() : 0; }
    // Waits for the decoding and hands over its items, with the source and version they came
    // from; no items when none was started.
    std::vector<Item> Take(const void*& source, std::uint64_t& version);
    // Waits for the decoding started, if any, to end.
    void Wait();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;  // under mutex_: items_ wait for the thread
    bool stop_ = false;     // under mutex_
    std::thread thread_;
    // The render thread's, except items_, scratch_ and codec_, which are the decoding thread's
    // while one is pending.
    bool busy_ = false;
    std::vector<Item> items_;
    std::vector<std::uint64_t> tiles_;
    const void* source_ = nullptr;
    std::uint64_t version_ = 0;
    TilePaletteCodec codec_;
    std::unique_ptr<std::uint8_t[]> scratch_;
    std::size_t scratchSize_ = 0;
};

}  // namespace Tavrik
