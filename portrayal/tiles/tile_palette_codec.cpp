// Run-and-palette coding of tile pixels.
//
// Pixels are moved as raw bytes: a pixel read as a little-endian value and written back as one is
// the same bytes, so palette entries and one-colour streams are copies of pixel memory and the
// code is the same on any byte order.
#include "portrayal/tiles/tile_palette_codec.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Tavrik {
namespace {

// Byte forms of run codes.
constexpr std::uint8_t kCount1Byte = 0x40;
constexpr std::uint8_t kCount2Bytes = 0x80;
constexpr std::uint8_t kCount3Bytes = 0xC0;
constexpr std::uint8_t kIndexMask = 0x3F;

// Copying through memcpy keeps the read valid at an address that is not aligned for Pixel.
template <typename Pixel>
Pixel Load(const std::uint8_t* bytes) noexcept {
    Pixel value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

template <typename Pixel>
void Store(std::uint8_t* bytes, Pixel value) noexcept {
    std::memcpy(bytes, &value, sizeof value);
}

// Colour to palette index while encoding: open addressing over twice the palette size, so a
// lookup at a colour change costs a multiply and a probe or two.
template <typename Pixel>
class PaletteIndex {
public:
    // Filling with bytes of 0xFF makes each int8 entry −1, so the whole table starts free.
    PaletteIndex() noexcept { std::memset(index_, -1, sizeof index_); }

    // -1 when absent.
    int Find(Pixel colour) const noexcept {
        // The probe ends because at most 64 of the 128 slots are ever taken, so a free one is
        // always met. Nothing is removed from the table, so a free slot proves the colour absent.
        for (unsigned slot = Hash(colour);; slot = (slot + 1) & kMask) {
            if (index_[slot] < 0) {
                return -1;
            }
            if (colour_[slot] == colour) {
                return index_[slot];
            }
        }
    }
    // Does not look for the colour first: the caller adds only what Find has just reported absent,
    // with an index below 64, which fits the int8.
    void Add(Pixel colour, int index) noexcept {
        unsigned slot = Hash(colour);
        while (index_[slot] >= 0) {
            slot = (slot + 1) & kMask;
        }
        colour_[slot] = colour;
        index_[slot] = static_cast<std::int8_t>(index);
    }

private:
    static constexpr unsigned kSlots = 2 * TilePaletteCodec::kMaxColours;
    static constexpr unsigned kMask = kSlots - 1;
    static unsigned Hash(Pixel colour) noexcept {
        // The product wraps at 32 bits and its top seven bits are kept, giving a slot from 0 to
        // 127. Changing the number of slots means changing this shift too.
        return (static_cast<std::uint32_t>(colour) * 2654435761u) >> 25;
    }

    Pixel colour_[kSlots] = {};
    std::int8_t index_[kSlots];  // -1 marks a free slot
};

// Appends the code of a run; false for a run too long to count.
bool EmitRun(std::uint8_t* out, std::size_t& pos, std::uint8_t index, std::int64_t length) noexcept {
    if (length > TilePaletteCodec::kMaxRun) {
        return false;
    }
    // Two single-pixel codes take no more room than a code with a count byte. From three pixels
    // on, the counted form is the shorter one.
    if (length <= 2) {
        for (std::int64_t i = 0; i < length; ++i) {
            out[pos++] = index;
        }
        return true;
    }
    int countBytes = length <= 0xFF ? 1 : length <= 0xFFFF ? 2 : 3;
    out[pos++] = static_cast<std::uint8_t>((countBytes == 1 ? kCount1Byte : countBytes == 2 ? kCount2Bytes : kCount3Bytes) |
                                           index);
    for (int i = 0; i < countBytes; ++i) {
        // Low byte first. A run of 300 pixels of colour 5 needs two count bytes and becomes 0x85,
        // 0x2C, 0x01.
        out[pos++] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    return true;
}

// Codes the image in one pass, writing a run when the colour changes and giving each new colour
// the next palette index. The palette is gathered on the side and appended last, since its size is
// known only then. Row padding is not read, so it has no effect on the stream. The output is
// written without bounds checks, relying on the capacity test in Encode.
template <typename Pixel>
std::int32_t EncodeAs(const TilePaletteCodec& format, const std::uint8_t* pixels, std::uint8_t* out) {
    constexpr std::size_t kBytes = sizeof(Pixel);
    PaletteIndex<Pixel> lookup;
    Pixel palette[TilePaletteCodec::kMaxColours];
    int colours = 0;
    std::size_t pos = 0;
    bool anyRunEnded = false;
    Pixel runColour = Load<Pixel>(pixels);
    std::uint8_t runIndex = 0;
    std::int64_t runLength = 0;
    // Seeding the palette with the first pixel means that pixel continues a run of length 0, so no
    // empty run is emitted.
    palette[colours++] = runColour;
    lookup.Add(runColour, 0);

    for (std::int32_t y = 0; y < format.height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * format.stride;
        for (std::int32_t x = 0; x < format.width; ++x) {
            const Pixel colour = Load<Pixel>(row + x * kBytes);
            if (colour == runColour) {
                ++runLength;
                continue;
            }
            if (!EmitRun(out, pos, runIndex, runLength)) {
                return 0;
            }
            anyRunEnded = true;
            int index = lookup.Find(colour);
            if (index < 0) {
                if (colours == TilePaletteCodec::kMaxColours) {
                    return 0;
                }
                index = colours;
                palette[colours++] = colour;
                lookup.Add(colour, index);
            }
            runColour = colour;
            runIndex = static_cast<std::uint8_t>(index);
            runLength = 1;
        }
    }
    // No colour change was met, so the single run was never passed to EmitRun and its length is
    // not held to kMaxRun.
    if (!anyRunEnded) {
        Store(out, runColour);
        return static_cast<std::int32_t>(kBytes);
    }
    if (!EmitRun(out, pos, runIndex, runLength)) {
        return 0;
    }
    // Decode accepts a palette only at a multiple of the pixel size. With 4-byte pixels, five
    // bytes of run codes get three zeros and the palette starts at offset 8.
    while (pos % kBytes != 0) {
        out[pos++] = 0;
    }
    std::memcpy(out + pos, palette, colours * kBytes);
    pos += colours * kBytes;
    out[pos++] = static_cast<std::uint8_t>(colours);
    return static_cast<std::int32_t>(pos);
}

// Writes pixels row by row, zeroing each row's padding as the row is completed.
class PixelWriter {
public:
    PixelWriter(const TilePaletteCodec& format, std::uint8_t* pixels) noexcept : format_(format), row_(pixels) {}

    // Splits a run at row ends, since runs carry on across them. With a width of 10 and x_ at 8, a
    // run of 15 is written as pieces of 2, 10 and 3. The position is kept between calls, and the
    // caller must see that the counts never add up to more than the image.
    void Put(const std::uint8_t* colour, std::int64_t count) noexcept {
        const std::size_t bytes = static_cast<std::size_t>(format_.bytesPerPixel);
        while (count > 0) {
            const std::int64_t piece = std::min<std::int64_t>(count, format_.width - x_);
            std::uint8_t* at = row_ + static_cast<std::size_t>(x_) * bytes;
            if (bytes == 4) {
                Fill<std::uint32_t>(at, colour, piece);
            } else {
                Fill<std::uint16_t>(at, colour, piece);
            }
            x_ += static_cast<std::int32_t>(piece);
            count -= piece;
            if (x_ == format_.width) {
                const std::size_t used = static_cast<std::size_t>(format_.width) * bytes;
                std::memset(row_ + used, 0, static_cast<std::size_t>(format_.stride) - used);
                row_ += format_.stride;
                x_ = 0;
            }
        }
    }

private:
    template <typename Pixel>
    static void Fill(std::uint8_t* at, const std::uint8_t* colour, std::int64_t count) noexcept {
        const Pixel value = Load<Pixel>(colour);
        for (std::int64_t i = 0; i < count; ++i) {
            Store(at + i * sizeof(Pixel), value);
        }
    }

    const TilePaletteCodec& format_;
    std::uint8_t* row_;
    std::int32_t x_ = 0;
};

}  // namespace

bool TilePaletteCodec::IsValid() const noexcept {
    if (width < 1 || height < 1 || (bytesPerPixel != 2 && bytesPerPixel != 4)) {
        return false;
    }
    // Worked out in 64 bits so that large dimensions cannot overflow before they are compared.
    const std::int64_t rowBytes = static_cast<std::int64_t>(width) * bytesPerPixel;
    return stride >= rowBytes &&
           static_cast<std::int64_t>(stride) * height <= std::numeric_limits<std::int32_t>::max();
}

std::size_t TilePaletteCodec::MaxStreamBytes() const noexcept {
    if (!IsValid()) {
        return 0;
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // One byte per pixel is enough for the run codes because no run takes more bytes than it has
    // pixels: 3 pixels take 2 bytes, 256 take 3 and 65536 take 4. A 1024 x 1024 tile of 4-byte
    // pixels gives 1048576 + 3 + 256 + 1 = 1048836.
    return pixels + static_cast<std::size_t>(bytesPerPixel - 1) +
           static_cast<std::size_t>(kMaxColours * bytesPerPixel) + 1;
}

std::int32_t TilePaletteCodec::Encode(const std::uint8_t* pixels, std::uint8_t* out, std::size_t capacity) const {
    if (!IsValid() || pixels == nullptr || out == nullptr || capacity < MaxStreamBytes()) {
        return 0;
    }
    return bytesPerPixel == 4 ? EncodeAs<std::uint32_t>(*this, pixels, out)
                              : EncodeAs<std::uint16_t>(*this, pixels, out);
}

std::int32_t TilePaletteCodec::Decode(const std::uint8_t* stream, std::size_t length, std::uint8_t* pixels) const {
    if (!IsValid() || stream == nullptr || pixels == nullptr) {
        return 0;
    }
    const std::int64_t total = static_cast<std::int64_t>(width) * height;
    PixelWriter writer(*this, pixels);
    // The length alone tells the two forms apart: a general stream from Encode has at least two
    // runs and two colours, so it is always longer than one pixel.
    if (length == static_cast<std::size_t>(bytesPerPixel)) {
        writer.Put(stream, total);
        return ImageBytes();
    }
    if (length < 2) {
        return 0;
    }
    const std::int32_t colours = stream[length - 1];
    if (colours == 0 || colours > kMaxColours) {
        return 0;
    }
    // The palette is found from the end of the stream. A length of 17 with two 4-byte colours puts
    // it at 17 − 8 − 1 = 8, and at least one byte of run codes must come before it.
    const std::int64_t paletteAt = static_cast<std::int64_t>(length) - colours * bytesPerPixel - 1;
    if (paletteAt <= 0 || paletteAt % bytesPerPixel != 0) {
        return 0;
    }
    const std::uint8_t* palette = stream + paletteAt;
    std::int64_t pos = 0;
    std::int64_t written = 0;
    while (written < total && pos < paletteAt) {
        const std::uint8_t code = stream[pos];
        const int countBytes = code >> 6;
        // The count bytes must lie before the palette, or colour bytes would be read as a count.
        if (pos + 1 + countBytes > paletteAt) {
            return 0;
        }
        std::int64_t count = countBytes == 0 ? 1 : 0;
        for (int i = 0; i < countBytes; ++i) {
            count |= static_cast<std::int64_t>(stream[pos + 1 + i]) << (8 * i);
        }
        const int index = code & kIndexMask;
        // Checked before anything is written, so the writer never goes past the image. Refusing a
        // zero count also keeps every accepted code adding pixels. Pixels of earlier runs are
        // already in the image when a later code fails, so after a 0 its content is not usable.
        if (index >= colours || count == 0 || written + count > total) {
            return 0;
        }
        writer.Put(palette + index * bytesPerPixel, count);
        written += count;
        pos += 1 + countBytes;
    }
    // A stream that ends before the image is full would leave pixels of an older tile behind.
    if (written != total || paletteAt - pos >= bytesPerPixel) {
        // Fewer leftover bytes than one pixel are accepted as padding, whatever their values.
        return 0;
    }
    return ImageBytes();
}

}  // namespace Tavrik
