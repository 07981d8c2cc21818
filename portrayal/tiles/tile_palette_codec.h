// A lossless coding of rendered tiles that have few colours: runs of equal pixels by palette
// index, then a palette of at most 64 colours. Chart tiles are mostly large areas of a handful of
// colours, so a 4 MiB tile usually shrinks to a few kilobytes before any general compressor runs.
//
// Stream, little-endian. One-colour form: exactly bytes-per-pixel bytes, the pixel that fills the
// image. General form: run codes (top two bits of the first byte: 00 one pixel, 01 a 1-byte
// count, 10 a 2-byte count, 11 a 3-byte count follows; low six bits the palette index), zero
// bytes padding them to a multiple of the bytes per pixel, the palette entries, then one byte
// with the number of entries (1 to 64). Runs continue across row ends.
//
// The codec is a plain value holding the image format; it owns no memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tavrik {

class TilePaletteCodec {
public:
    // Colours a palette can hold: six bits of index in every run code.
    static constexpr std::int32_t kMaxColours = 64;
    // A run is counted in at most three bytes.
    static constexpr std::int32_t kMaxRun = 16777215;

    TilePaletteCodec() noexcept = default;
    TilePaletteCodec(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel, std::int32_t stride) noexcept
        : width(width), height(height), bytesPerPixel(bytesPerPixel), stride(stride) {}

    // A format the codec can work with: a non-empty image of 2- or 4-byte pixels whose rows fit
    // the stride and whose bytes fit an int32.
    bool IsValid() const noexcept;
    // Bytes of one image: height × stride.
    std::int32_t ImageBytes() const noexcept { return height * stride; }
    // The longest stream Encode can write: one byte per pixel, padding, a full palette, the
    // count byte.
    std::size_t MaxStreamBytes() const noexcept;

    // Codes `pixels` (ImageBytes bytes) into `out`. Returns the stream length; bytes per pixel
    // for a one-colour image (the stream is then that pixel); 0 when the image cannot be coded
    // (a 65th colour or a run longer than kMaxRun), when the format is not valid, or when
    // `capacity` is below MaxStreamBytes.
    std::int32_t Encode(const std::uint8_t* pixels, std::uint8_t* out, std::size_t capacity) const;
    // Fills `pixels` (ImageBytes bytes) from a stream of `length` bytes, writing row padding as
    // zeros. Returns ImageBytes, or 0 for a stream that does not describe exactly this image.
    std::int32_t Decode(const std::uint8_t* stream, std::size_t length, std::uint8_t* pixels) const;

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerPixel = 4;
    std::int32_t stride = 0;
};

}  // namespace Tavrik
