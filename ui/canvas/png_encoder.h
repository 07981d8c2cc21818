// PNG encoding of 8-bit RGB and RGBA pictures, fast enough for a window-sized picture to be
// written in a few milliseconds: the rows are cut into strips, and each strip is filtered and
// deflated on its own thread into a piece of one zlib stream (RFC 1950/1951, ISO 15948).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Tavrik {

// What the encoder writes: the picture's size, 3 (R, G, B) or 4 (R, G, B, A) bytes a pixel, and
// its resolution for the pHYs chunk (none when both are 0).
struct PngPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t channels = 4;
    std::int32_t dotsPerMetreX = 0;
    std::int32_t dotsPerMetreY = 0;
};

// Writes `count` rows of the picture from row `top` on, each width × channels bytes, `stride`
// bytes apart from `out` on; false when it cannot (the encoding then fails). Called from several
// threads at once, for different rows.
using PngRowSource =
    std::function<bool(std::int32_t top, std::int32_t count, std::uint8_t* out, std::size_t stride)>;

// The whole PNG file of the picture: signature, IHDR, pHYs, IDAT and IEND. Empty when the picture
// has no pixels, another number of channels, or is too large for a PNG chunk's length.
std::vector<std::uint8_t> EncodePng(const PngPicture& picture, const PngRowSource& rows);

}  // namespace Tavrik
