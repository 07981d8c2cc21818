#include "net/tile_image_check.h"

#include <zlib.h>

#include <cstring>

#include "ui/canvas/image.h"

namespace Tavrik {

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Length, type, the 13 bytes of the header's data, CRC.
constexpr std::size_t kPngHeaderChunkBytes = 4 + 4 + 13 + 4;

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// Walks the chunks after the signature: each within the body with a matching CRC, the first the
// header, at least one data chunk, and the end chunk last with nothing after it.
bool IsWholePng(const std::uint8_t* bytes, std::size_t count) {
    std::size_t at = sizeof kPngSignature;
    if (count < at + kPngHeaderChunkBytes || std::memcmp(bytes + at + 4, "IHDR", 4) != 0) return false;
    bool sawData = false;
    while (count - at >= 12) {
        const std::uint32_t length = BigEndian32(bytes + at);
        if (length > count - at - 12) return false;
        const std::uint8_t* type = bytes + at + 4;
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(length + 4));
        if (crc != BigEndian32(type + 4 + length)) return false;
        at += 12 + std::size_t{length};
        if (std::memcmp(type, "IDAT", 4) == 0) sawData = true;
        if (std::memcmp(type, "IEND", 4) == 0) return sawData && at == count;
    }
    return false;
}

bool IsWholeJpeg(const std::uint8_t* bytes, std::size_t count) {
    return count >= 4 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[count - 2] == 0xff && bytes[count - 1] == 0xd9;
}

}  // namespace

bool IsWholeTileImage(const std::uint8_t* bytes, std::size_t count) {
    if (bytes == nullptr || count == 0) return false;
    const bool png = count >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
    if (png ? IsWholePng(bytes, count) : IsWholeJpeg(bytes, count)) return true;
    Image image;
    return image.LoadFromMemory(bytes, count);
}

}  // namespace Tavrik
