// Decoded pictures' pixels on pages of their own: the same pixels as Qt decodes, every tile's on
// its own pages, and what is kept of the pages let go within its bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <QBuffer>
#include <QImage>

#include "tests/support/gui_application.h"
#include "ui/canvas/image.h"
#include "ui/canvas/picture_pages.h"

namespace Tavrik {
namespace {

constexpr std::size_t kTileBytes = 256 * 256 * 4;

QByteArray PngOf(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A 256 x 256 tile of the given format with a pattern in it, as PNG.
QByteArray PatternTile(QImage::Format format, int seed)
{
    QImage argb(256, 256, QImage::Format_ARGB32);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            argb.setPixel(x, y, qRgba((x * 3 + seed) & 255, (y * 5) & 255, (x ^ y) & 255, format == QImage::Format_ARGB32 ? (x + y) & 255 : 255));
        }
    }
    return PngOf(format == QImage::Format_Indexed8 ? argb.convertToFormat(format, Qt::ThresholdDither) : argb.convertToFormat(format));
}

TEST(PicturePages, DecodedTilesShowQtsPixelsOnPagesOfTheirOwnKeptWithinTheBound)
{
    testing::EnsureGuiApplication();
    PicturePages::GiveBack();
    const std::size_t lentBefore = PicturePages::LentBytes();
    // Opaque, translucent and palette tiles: the first two convert in place, the last anew.
    std::vector<std::unique_ptr<Image>> held;
    for (int i = 0; i < 48; ++i) {
        const QImage::Format format =
            i % 3 == 0 ? QImage::Format_RGB32 : i % 3 == 1 ? QImage::Format_ARGB32 : QImage::Format_Indexed8;
        const QByteArray png = PatternTile(format, i);
        auto image = std::make_unique<Image>();
        ASSERT_TRUE(image->LoadFromMemory(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                          static_cast<std::size_t>(png.size())));
        const QImage expected = QImage::fromData(png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ImageLock lock;
        ASSERT_TRUE(lock.Lock(image.get()));
        for (int y = 0; y < 256; ++y) {
            ASSERT_EQ(std::memcmp(lock.Data() + y * lock.Stride(), expected.constScanLine(y), 256 * 4), 0)
                << "tile " << i << ", row " << y;
        }
        held.push_back(std::move(image));
    }
    EXPECT_EQ(PicturePages::LentBytes() - lentBefore, 48 * kTileBytes) << "every tile's pixels are on its own pages";

    held.clear();
    EXPECT_EQ(PicturePages::LentBytes(), lentBefore);
    // Whatever comes and goes, what is kept never passes the bound.
    const QByteArray png = PatternTile(QImage::Format_RGB32, 7);
    for (int i = 0; i < 8; ++i) {
        auto image = std::make_unique<Image>();
        ASSERT_TRUE(image->LoadFromMemory(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                          static_cast<std::size_t>(png.size())));
        held.push_back(std::move(image));
    }
    held.clear();
    const std::size_t kept = PicturePages::GiveBack();
    EXPECT_EQ(kept, PicturePages::kKeptBytes / kTileBytes * kTileBytes);
    EXPECT_EQ(PicturePages::GiveBack(), 0u) << "a view at rest keeps none";
}

}  // namespace
}  // namespace Tavrik
