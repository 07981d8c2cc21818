// Feeds arbitrary streams to the tile palette decoder, which reads the rendered-tile cache's
// stored bytes, under an image format taken from the first bytes. A stream it accepts must
// describe the image exactly: encoding the decoded pixels and decoding again gives them back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "portrayal/tiles/tile_palette_codec.h"

namespace {

// Small images keep each run fast while still crossing row ends and every count form.
constexpr int kMaxEdge = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const int bytesPerPixel = (data[0] & 1) != 0 ? 4 : 2;
    const int width = 1 + data[1] % kMaxEdge;
    const int height = 1 + data[2] % kMaxEdge;
    const int padding = (data[0] >> 1) & 7;
    const Tavrik::TilePaletteCodec codec(width, height, bytesPerPixel, width * bytesPerPixel + padding);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(codec.ImageBytes()));
    if (codec.Decode(data + 3, size - 3, pixels.data()) == 0) {
        return 0;
    }
    std::vector<std::uint8_t> stream(codec.MaxStreamBytes());
    const std::int32_t length = codec.Encode(pixels.data(), stream.data(), stream.size());
    if (length <= 0) {
        std::abort();  // an image that decoded from a stream has at most 64 colours
    }
    std::vector<std::uint8_t> again(pixels.size());
    if (codec.Decode(stream.data(), static_cast<std::size_t>(length), again.data()) != codec.ImageBytes() ||
        again != pixels) {
        std::abort();
    }
    return 0;
}
