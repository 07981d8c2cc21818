// Each strip becomes one IDAT chunk: its rows filtered, then deflated as a raw stream of its own
// that ends in a sync flush (the last strip's in the final block), so that the strips laid end to
// end behind one zlib header are one valid stream; their Adler-32 sums are joined with
// adler32_combine. A strip's deflate starts without the previous strip's window, which costs a
// little size and nothing else: a reader sees one ordinary stream.
#include "ui/canvas/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <thread>

#include "core/parallel_runs.h"

namespace Tavrik {

namespace {

// About this many bytes of pixels make one strip. Deflate's window is 32 KiB, so restarting it
// every 256 KiB costs under 1 % of the size, and a 1920 × 1080 picture still gives 32 strips to
// share among the threads.
constexpr std::size_t kStripBytes = 256 * 1024;

// At most this many threads encode one picture: beyond 8 the strips of a window-sized picture no
// longer keep every thread busy, and the machine has other work (the render thread goes on while
// render_view writes its picture).
constexpr unsigned kMaxEncoderThreads = 8;

// Run-length deflate (matches only at distance 1) at level 1. On a 1920 × 1080 chart frame, whose
// filtered rows are mostly runs of zeros, it was the fastest setting measured (29 ms of processor
// time in all, against 33 ms for level 1, 46 for level 4 and 52 for level 6 of the default
// strategy) and wrote a smaller file than level 1 or 3 of the default strategy (344 KB against
// 392 and 385 KB, and 339 KB at level 6).
constexpr int kDeflateLevel = 1;
constexpr int kDeflateStrategy = Z_RLE;
constexpr int kDeflateMemoryLevel = 8;
constexpr int kRawDeflateWindowBits = -15;

// A chunk's length is a 31-bit number, and zlib takes its input in 32-bit counts; a row longer
// than this is refused rather than cut.
constexpr std::size_t kMaxRowBytes = std::size_t{1} << 30;

// The bytes a sync flush may add after what deflateBound allows for one stream.
constexpr std::size_t kSyncFlushBytes = 16;

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kFilterSub = 1;
constexpr std::uint8_t kFilterUp = 2;
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColourRgb = 2;
constexpr std::uint8_t kColourRgba = 6;
constexpr std::uint8_t kUnitMetre = 1;

void PutBigEndian(std::uint32_t value, std::uint8_t* out)
{
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

void AppendBigEndian(std::uint32_t value, std::vector<std::uint8_t>& out)
{
    std::uint8_t bytes[4];
    PutBigEndian(value, bytes);
    out.insert(out.end(), bytes, bytes + 4);
}

// Appends a chunk whose type and data are `typeAndData` (the 4 type bytes first) and whose CRC
// over them is `crc`.
void AppendChunk(const std::uint8_t* typeAndData, std::size_t size, std::uint32_t crc, std::vector<std::uint8_t>& out)
{
    AppendBigEndian(static_cast<std::uint32_t>(size - 4), out);
    out.insert(out.end(), typeAndData, typeAndData + size);
    AppendBigEndian(crc, out);
}

std::uint32_t Crc(const std::uint8_t* bytes, std::size_t size)
{
    return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), bytes, static_cast<uInt>(size)));
}

void AppendSmallChunk(const char* type, const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& out)
{
    std::vector<std::uint8_t> chunk(type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    AppendChunk(chunk.data(), chunk.size(), Crc(chunk.data(), chunk.size()), out);
}

// The two bytes in front of the deflate data: method 8 with a 32 KiB window, the level named in
// the flags (only a hint to readers) and the check bits that make the pair a multiple of 31.
std::array<std::uint8_t, 2> ZlibHeader()
{
    constexpr unsigned kMethodAndWindow = 0x78;
    constexpr unsigned kFastestLevelHint = 0;
    const unsigned flags = kFastestLevelHint << 6;
    const unsigned check = 31 - (kMethodAndWindow * 256 + flags) % 31;
    return {static_cast<std::uint8_t>(kMethodAndWindow), static_cast<std::uint8_t>(flags + check)};
}

// Filters one row of `bytes` bytes into `out` (its filter byte first), choosing between Sub and
// Up the one whose bytes, read as signed numbers, add up to less in magnitude: the usual choice
// (libpng's), which brings flat colour and smooth shading near zero for deflate.
void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::size_t pixelBytes,
               std::uint8_t* out)
{
    std::uint32_t upCost = 0;
    std::uint32_t subCost = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        upCost += static_cast<std::uint32_t>(std::abs(static_cast<std::int8_t>(row[i] - above[i])));
    }
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint8_t left = i >= pixelBytes ? row[i - pixelBytes] : 0;
        subCost += static_cast<std::uint32_t>(std::abs(static_cast<std::int8_t>(row[i] - left)));
    }
    std::uint8_t* filtered = out + 1;
    if (upCost <= subCost) {
        out[0] = kFilterUp;
        for (std::size_t i = 0; i < bytes; ++i) {
            filtered[i] = static_cast<std::uint8_t>(row[i] - above[i]);
        }
        return;
    }
    out[0] = kFilterSub;
    std::memcpy(filtered, row, std::min(bytes, pixelBytes));
    for (std::size_t i = pixelBytes; i < bytes; ++i) {
        filtered[i] = static_cast<std::uint8_t>(row[i] - row[i - pixelBytes]);
    }
}

// One strip's rows and what became of them: its chunk's type and data, the CRC over them, and the
// Adler-32 and length of its filtered bytes.
struct Strip {
    std::int32_t top = 0;
    std::int32_t rows = 0;
    std::vector<std::uint8_t> chunk;
    std::uint32_t crc = 0;
    std::uint32_t adler = 0;
    std::size_t filteredBytes = 0;
    bool encoded = false;
};

// The memory one thread reuses from strip to strip: its deflate state, the strip's rows (with the
// row above them first) and their filtered bytes. Owns the deflate state and ends it.
class StripEncoder {
public:
    StripEncoder() noexcept
    {
        valid_ = deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, kRawDeflateWindowBits, kDeflateMemoryLevel,
                              kDeflateStrategy) == Z_OK;
    }
    ~StripEncoder()
    {
        if (valid_) deflateEnd(&stream_);
    }
    StripEncoder(const StripEncoder&) = delete;
    StripEncoder& operator=(const StripEncoder&) = delete;

    bool Encode(const PngPicture& picture, const PngRowSource& source, bool last, Strip& strip)
    {
        if (!valid_ || deflateReset(&stream_) != Z_OK) return false;
        const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
        const std::size_t rows = static_cast<std::size_t>(strip.rows);
        pixels_.resize((rows + 1) * rowBytes);
        if (strip.top == 0) {
            std::fill_n(pixels_.begin(), rowBytes, std::uint8_t{0});
            if (!source(0, strip.rows, pixels_.data() + rowBytes, rowBytes)) return false;
        } else if (!source(strip.top - 1, strip.rows + 1, pixels_.data(), rowBytes)) {
            return false;
        }
        strip.filteredBytes = rows * (rowBytes + 1);
        filtered_.resize(strip.filteredBytes);
        const auto pixelBytes = static_cast<std::size_t>(picture.channels);
        for (std::size_t y = 0; y < rows; ++y) {
            FilterRow(pixels_.data() + (y + 1) * rowBytes, pixels_.data() + y * rowBytes, rowBytes, pixelBytes,
                      filtered_.data() + y * (rowBytes + 1));
        }
        strip.adler = static_cast<std::uint32_t>(
            adler32(adler32(0, nullptr, 0), filtered_.data(), static_cast<uInt>(strip.filteredBytes)));
        return Deflate(strip.top == 0, last, strip);
    }

private:
    bool Deflate(bool first, bool last, Strip& strip)
    {
        static constexpr char kType[] = "IDAT";
        const std::array<std::uint8_t, 2> header = ZlibHeader();
        const std::size_t lead = 4 + (first ? header.size() : 0);
        const std::size_t bound = deflateBound(&stream_, static_cast<uLong>(strip.filteredBytes)) + kSyncFlushBytes;
        strip.chunk.resize(lead + bound);
        std::memcpy(strip.chunk.data(), kType, 4);
        if (first) std::memcpy(strip.chunk.data() + 4, header.data(), header.size());
        stream_.next_in = filtered_.data();
        stream_.avail_in = static_cast<uInt>(strip.filteredBytes);
        stream_.next_out = strip.chunk.data() + lead;
        stream_.avail_out = static_cast<uInt>(bound);
        const int result = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
        // The output had room for the whole bound: anything short of all input taken is a failure.
        if (stream_.avail_in != 0 || (last ? result != Z_STREAM_END : result != Z_OK)) return false;
        strip.chunk.resize(lead + bound - stream_.avail_out);
        strip.crc = Crc(strip.chunk.data(), strip.chunk.size());
        return true;
    }

    z_stream stream_{};
    bool valid_ = false;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> filtered_;
};

// Encodes the strips, taking them in turn from a shared counter, until none are left.
void EncodeStrips(const PngPicture& picture, const PngRowSource& source, std::vector<Strip>& strips,
                  std::atomic<std::size_t>& next)
{
    try {
        StripEncoder encoder;
        for (std::size_t i = next++; i < strips.size(); i = next++) {
            strips[i].encoded = encoder.Encode(picture, source, i + 1 == strips.size(), strips[i]);
        }
    } catch (const std::bad_alloc&) {
        // The strips this thread did not finish stay unencoded, and the picture fails.
    }
}

std::vector<std::uint8_t> Header(const PngPicture& picture)
{
    std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
    std::vector<std::uint8_t> header;
    AppendBigEndian(static_cast<std::uint32_t>(picture.width), header);
    AppendBigEndian(static_cast<std::uint32_t>(picture.height), header);
    const std::uint8_t colour = picture.channels == 4 ? kColourRgba : kColourRgb;
    // Deflate compression, adaptive filtering, no interlace.
    header.insert(header.end(), {kBitDepth, colour, 0, 0, 0});
    AppendSmallChunk("IHDR", header, out);
    if (picture.dotsPerMetreX > 0 || picture.dotsPerMetreY > 0) {
        std::vector<std::uint8_t> resolution;
        AppendBigEndian(static_cast<std::uint32_t>(std::max(0, picture.dotsPerMetreX)), resolution);
        AppendBigEndian(static_cast<std::uint32_t>(std::max(0, picture.dotsPerMetreY)), resolution);
        resolution.push_back(kUnitMetre);
        AppendSmallChunk("pHYs", resolution, out);
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const PngPicture& picture, const PngRowSource& rows)
{
    if (picture.width <= 0 || picture.height <= 0 || (picture.channels != 3 && picture.channels != 4) || !rows) {
        return {};
    }
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
    if (rowBytes >= kMaxRowBytes) return {};
    const std::size_t rowsPerStrip = std::max<std::size_t>(1, kStripBytes / rowBytes);
    std::vector<Strip> strips((static_cast<std::size_t>(picture.height) + rowsPerStrip - 1) / rowsPerStrip);
    for (std::size_t i = 0; i < strips.size(); ++i) {
        strips[i].top = static_cast<std::int32_t>(i * rowsPerStrip);
        strips[i].rows = static_cast<std::int32_t>(std::min(rowsPerStrip, static_cast<std::size_t>(picture.height) - i * rowsPerStrip));
    }

    // Each thread takes the next strip nobody has taken, so one run per thread.
    std::atomic<std::size_t> next{0};
    const std::size_t threads =
        std::min<std::size_t>({strips.size(), std::max(1U, std::thread::hardware_concurrency()), kMaxEncoderThreads});
    std::vector<std::size_t> runStarts(threads + 1);
    std::iota(runStarts.begin(), runStarts.end(), std::size_t{0});
    RunInParallel(runStarts, [&](std::size_t, std::size_t, std::size_t) { EncodeStrips(picture, rows, strips, next); });

    std::size_t size = 0;
    std::uint32_t adler = static_cast<std::uint32_t>(adler32(0, nullptr, 0));
    for (const Strip& strip : strips) {
        if (!strip.encoded) return {};
        adler = static_cast<std::uint32_t>(adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filteredBytes)));
        size += strip.chunk.size() + 8;
    }
    // The stream's Adler-32 closes the last strip's chunk, whose CRC goes on over it.
    Strip& last = strips.back();
    AppendBigEndian(adler, last.chunk);
    last.crc = static_cast<std::uint32_t>(crc32(last.crc, last.chunk.data() + last.chunk.size() - 4, 4));

    std::vector<std::uint8_t> out = Header(picture);
    out.reserve(out.size() + size + 4 + 12);
    for (const Strip& strip : strips) {
        AppendChunk(strip.chunk.data(), strip.chunk.size(), strip.crc, out);
    }
    AppendSmallChunk("IEND", {}, out);
    return out;
}

}  // namespace Tavrik
