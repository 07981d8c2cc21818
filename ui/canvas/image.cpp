// Images over QImage in premultiplied ARGB32 (bytes B, G, R, A on little-endian machines).
#include "ui/canvas/image.h"

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <unistd.h>

#include "ui/canvas/picture_pages.h"
#include "ui/canvas/pixel_reserve.h"
#include "ui/canvas/png_encoder.h"
#include "ui/canvas/qt_objects.h"

namespace Tavrik {

namespace {

// A new image's pixels are touched page by page by its first fill. On a virtual machine a 4 KiB
// page fault costs tens of microseconds, so each window-sized image of a new process cost about
// 50 ms before anything was drawn. Buffers of a huge page or more therefore come from the pixel
// reserve, 2 MiB-aligned and offered to the kernel's transparent huge pages, which maps them 2 MiB
// at a time: one written ahead or let go by another image is taken first, else a new one, and the
// image's buffer goes back to the reserve when the image lets it go. `zeroed` tells whether the
// pixels are all zero.
QImage NewPremultipliedImage(std::int32_t width, std::int32_t height, bool& zeroed)
{
    zeroed = false;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t rows = static_cast<std::size_t>(height);
    if (stride > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        rows > std::numeric_limits<std::size_t>::max() / stride || stride * rows < PixelReserve::kHugePageBytes) {
        return QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    }
    const PixelReserve::Buffer buffer = PixelReserve::Acquire(stride * rows);
    zeroed = buffer.zeroed;
    if (buffer.memory == nullptr) {
        return QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    }
    // QImage hands its clean-up one pointer: the buffer's record, made here and deleted there.
    auto* owned = new PixelReserve::Buffer(buffer);
    return QImage(static_cast<uchar*>(buffer.memory), width, height, static_cast<qsizetype>(stride),
                  QImage::Format_ARGB32_Premultiplied,
                  [](void* record) {
                      auto* released = static_cast<PixelReserve::Buffer*>(record);
                      PixelReserve::Release(*released);
                      delete released;
                  },
                  owned);
}

// The decoded picture's pixels copied onto pages of their own (PicturePages), which it gives back
// when it goes; the picture itself where no pages can be had.
QImage OnPicturePages(QImage decoded)
{
    const auto bytes = static_cast<std::size_t>(decoded.sizeInBytes());
    void* pages = PicturePages::Take(bytes);
    if (pages == nullptr) {
        return decoded;
    }
    std::memcpy(pages, decoded.constBits(), bytes);
    // QImage hands its clean-up one pointer: the pages' record, made here and deleted there.
    auto* owned = new std::pair<void*, std::size_t>(pages, bytes);
    return QImage(static_cast<uchar*>(pages), decoded.width(), decoded.height(), decoded.bytesPerLine(), decoded.format(),
                  [](void* record) {
                      auto* given = static_cast<std::pair<void*, std::size_t>*>(record);
                      PicturePages::Give(given->first, given->second);
                      delete given;
                  },
                  owned);
}

// Qt hands a conversion of more than 64 KiB of pixels to its own thread pool and waits for it. The
// PNG encoder already converts its strips on threads of its own, so each conversion stays below
// that: pieces of at most this many pixels (at least a row).
constexpr std::int32_t kMaxPixelsPerConversion = 16 * 1024;

// Writes the file beside its final name and renames it there, so that a failed write leaves no
// partial file under that name (and an earlier file there stays whole).
bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const std::string temporary = path + ".writing" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    std::remove(temporary.c_str());
    return false;
}

}  // namespace

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "premultiplied ARGB32 is B, G, R, A in memory only on little-endian machines");

void ImageBase::Reset()
{
    kind_ = 0;
    width_ = 0;
    height_ = 0;
}

Image::Image() = default;
Image::~Image() = default;

void Image::Reset()
{
    pixels_.reset();
    opaque_ = false;
    ImageBase::Reset();
}

bool Image::Create(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    if (HasBitmap() && width_ == width && height_ == height) {
        opaque_ = false;
        return true;
    }
    // The old pixels go first, so that their buffer may serve the new size.
    Reset();
    bool zeroed = false;
    QImage image = NewPremultipliedImage(width, height, zeroed);
    if (image.isNull()) {
        return false;
    }
    if (!zeroed) {
        image.fill(Qt::transparent);
    }
    image.setDotsPerMeterX(kDotsPerMetreAt96Dpi);
    image.setDotsPerMeterY(kDotsPerMetreAt96Dpi);
    pixels_ = std::make_unique<Pixels>(Pixels{std::move(image)});
    kind_ = 1;
    width_ = width;
    height_ = height;
    return true;
}

bool Image::LoadFromMemory(const std::uint8_t* bytes, std::size_t count)
{
    if (bytes == nullptr || count == 0 || count > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return false;
    }
    QImage decoded;
    if (!decoded.loadFromData(bytes, static_cast<int>(count))) {
        return false;
    }
    // In place where the decoder gave 32-bit pixels, as it does for most tiles.
    decoded = OnPicturePages(std::move(decoded).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    if (decoded.isNull()) {
        return false;
    }
    decoded.setDotsPerMeterX(kDotsPerMetreAt96Dpi);
    decoded.setDotsPerMeterY(kDotsPerMetreAt96Dpi);
    Reset();
    width_ = decoded.width();
    height_ = decoded.height();
    pixels_ = std::make_unique<Pixels>(Pixels{std::move(decoded)});
    kind_ = 1;
    return true;
}

bool Image::ShareRowsOf(Image& source, std::int32_t top, std::int32_t rows)
{
    Reset();
    if (!source.HasBitmap() || top < 0 || rows <= 0 || rows > source.height_ - top) {
        return false;
    }
    QImage& bitmap = source.pixels_->image;
    // constBits does not detach the source, which a canvas may be painting on right now.
    uchar* first = const_cast<uchar*>(bitmap.constBits()) + static_cast<qsizetype>(top) * bitmap.bytesPerLine();
    QImage shared(first, bitmap.width(), rows, bitmap.bytesPerLine(), bitmap.format());
    shared.setDotsPerMeterX(bitmap.dotsPerMeterX());
    shared.setDotsPerMeterY(bitmap.dotsPerMeterY());
    pixels_ = std::make_unique<Pixels>(Pixels{std::move(shared)});
    kind_ = 1;
    width_ = source.width_;
    height_ = rows;
    return true;
}

bool Image::SwapPixels(Image& other) noexcept
{
    if (!HasBitmap() || !other.HasBitmap() || other.width_ != width_ || other.height_ != height_) {
        return false;
    }
    // The images' own QImage objects stay where canvases point; only their data changes hands.
    pixels_->image.swap(other.pixels_->image);
    std::swap(opaque_, other.opaque_);
    return true;
}

bool Image::CopyPixelsFrom(const Image& source)
{
    if (!HasBitmap() || !source.HasBitmap() || source.width_ != width_ || source.height_ != height_) {
        return false;
    }
    if (&source == this) {
        return true;
    }
    opaque_ = source.IsOpaque();
    // Qt's own image drawing would spread a copy this size over its worker threads and wait for
    // the last of them; on a busy machine that wait costs more than the copy.
    const QImage& from = source.pixels_->image;
    QImage& to = pixels_->image;
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    if (from.bytesPerLine() == to.bytesPerLine()) {
        std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
        return true;
    }
    for (std::int32_t y = 0; y < height_; ++y) {
        std::memcpy(to.scanLine(y), from.constScanLine(y), rowBytes);
    }
    return true;
}

bool Image::ScanOpaque()
{
    opaque_ = false;
    if (!HasBitmap()) {
        return false;
    }
    const QImage& image = pixels_->image;
    for (std::int32_t y = 0; y < height_; ++y) {
        // Alpha is the high byte of each premultiplied ARGB32 word; AND-ing the row's words
        // leaves 0xFF there only when every pixel has it.
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint32_t all = 0xFF000000u;
        for (std::int32_t x = 0; x < width_; ++x) {
            all &= row[x];
        }
        if ((all & 0xFF000000u) != 0xFF000000u) {
            return false;
        }
    }
    opaque_ = true;
    return true;
}

bool Image::SavePng(const std::string& path) const
{
    if (!HasBitmap()) {
        return false;
    }
    const QImage& image = pixels_->image;
    // Qt's own PNG writer keeps the alpha channel of a format that has one and writes the pixels
    // un-premultiplied; Qt's conversion of each strip gives exactly its pixels.
    const bool alpha = image.hasAlphaChannel();
    PngPicture picture;
    picture.width = image.width();
    picture.height = image.height();
    picture.channels = alpha ? 4 : 3;
    picture.dotsPerMetreX = image.dotsPerMeterX();
    picture.dotsPerMetreY = image.dotsPerMeterY();
    const QImage::Format written = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
    const std::int32_t rowsPerConversion = std::max(1, kMaxPixelsPerConversion / picture.width);
    const std::vector<std::uint8_t> png =
        EncodePng(picture, [&](std::int32_t top, std::int32_t count, std::uint8_t* out, std::size_t stride) {
            for (std::int32_t first = 0; first < count; first += rowsPerConversion) {
                const std::int32_t rows = std::min(rowsPerConversion, count - first);
                // A view of the rows, not a copy: constScanLine never detaches the shared image.
                const QImage view(image.constScanLine(top + first), image.width(), rows, image.bytesPerLine(),
                                  image.format());
                const QImage converted = view.convertToFormat(written);
                if (converted.isNull()) return false;
                for (std::int32_t y = 0; y < rows; ++y) {
                    std::memcpy(out + static_cast<std::size_t>(first + y) * stride, converted.constScanLine(y), rowBytes);
                }
            }
            return true;
        });
    return !png.empty() && WriteFileReplacing(path, png);
}

bool ImageLock::Lock(Image* image)
{
    image_ = nullptr;
    stride_ = 0;
    size_ = 0;
    data_ = nullptr;
    if (image == nullptr || !image->HasBitmap()) {
        return false;
    }
    QImage& pixels = image->GetPixels()->image;
    data_ = pixels.bits();
    if (data_ == nullptr) {
        return false;
    }
    image_ = image;
    stride_ = static_cast<std::uint32_t>(pixels.bytesPerLine());
    size_ = static_cast<std::uint32_t>(pixels.sizeInBytes());
    return true;
}

bool ImageLock::UploadToDevice() const noexcept
{
    // Canvases draw straight from the image's pixels: there is no device copy to refresh.
    return data_ != nullptr && image_ != nullptr;
}

bool ImageLock::FindContentBounds(Rgba color, PixelRect& bounds) const noexcept
{
    if (data_ == nullptr || image_ == nullptr) {
        bounds = {};
        return false;
    }
    return FindContentBounds(color, image_->Width(), image_->Height(), bounds);
}

bool ImageLock::FindContentBounds(Rgba color, std::int32_t areaWidth, std::int32_t areaHeight,
                                  PixelRect& bounds) const noexcept
{
    bounds = {};
    if (data_ == nullptr || image_ == nullptr || areaWidth <= 0 || areaHeight <= 0) {
        return false;
    }
    const std::int32_t width = std::min(areaWidth, image_->Width());
    const std::int32_t height = std::min(areaHeight, image_->Height());
    // Compare whole pixels as 32-bit words in memory order B, G, R, A.
    const std::uint32_t wanted = static_cast<std::uint32_t>(color.b) | (static_cast<std::uint32_t>(color.g) << 8) |
                                 (static_cast<std::uint32_t>(color.r) << 16) |
                                 (static_cast<std::uint32_t>(color.a) << 24);
    auto pixel = [&](std::int32_t x, std::int32_t y) {
        const std::uint8_t* p = data_ + static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * 4;
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    };
    auto rowDiffers = [&](std::int32_t y) {
        for (std::int32_t x = 0; x < width; ++x) {
            if (pixel(x, y) != wanted) {
                return true;
            }
        }
        return false;
    };
    // Rows first: they run along memory, and the columns then need only the rows in between.
    std::int32_t top = 0;
    while (top < height && !rowDiffers(top)) {
        ++top;
    }
    if (top == height) {
        return false;
    }
    std::int32_t bottom = height - 1;
    while (bottom > top && !rowDiffers(bottom)) {
        --bottom;
    }
    // Then along each row in between, only as far as the columns found so far: the image is
    // read in memory order, never a column at a time across rows.
    std::int32_t left = width;
    std::int32_t right = -1;
    for (std::int32_t y = top; y <= bottom; ++y) {
        for (std::int32_t x = 0; x < left; ++x) {
            if (pixel(x, y) != wanted) {
                left = x;
                break;
            }
        }
        for (std::int32_t x = width - 1; x > right; --x) {
            if (pixel(x, y) != wanted) {
                right = x;
                break;
            }
        }
    }
    bounds = {left, top, right + 1, bottom + 1};
    return true;
}

}  // namespace Tavrik
