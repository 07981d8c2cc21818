// Images: sizes, decoding, pixel access and the content bounds that trim symbol images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include <QBuffer>
#include <QImage>

#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

// Checks the bitmap that an Image holds by writing and reading its pixels. Each test creates
// images, changes pixels through an ImageLock's raw bytes or a Canvas bound to the image, then
// reads the result back through a lock. The pixel at x, y starts at y * Stride() + x * 4 and holds
// B, G, R, A, so a little-endian 32-bit read shows 0xAARRGGBB. Tests that draw with a canvas or
// decode a PNG call EnsureGuiApplication first.
TEST(Image, CreateRejectsEmptySizesAndKeepsAnEqualBitmap)
{
    Image image;
    EXPECT_FALSE(image.Create(0, 10));
    EXPECT_FALSE(image.Create(10, -1));
    EXPECT_EQ(image.Kind(), 0);

    ASSERT_TRUE(image.Create(64, 64));
    // The address tells reuse from reallocation: after a refused size and a repeated 64 x 64, the
    // image must still hold this same object.
    const Image::Pixels* first = image.GetPixels();
    EXPECT_FALSE(image.Create(0, 10));
    EXPECT_EQ(image.Width(), 64);
    EXPECT_TRUE(image.Create(64, 64));
    EXPECT_EQ(image.GetPixels(), first);
    ASSERT_TRUE(image.Create(64, 32));
    EXPECT_EQ(image.Height(), 32);
    EXPECT_EQ(image.Kind(), 1);

    image.Reset();
    EXPECT_EQ(image.Kind(), 0);
    EXPECT_EQ(image.Width(), 0);
    EXPECT_FALSE(image.HasBitmap());
}

TEST(Image, NewBitmapIsTransparent)
{
    // Small images and window-sized ones, whose pixels are allocated apart for huge pages.
    for (const auto& [width, height] : {std::pair{5, 3}, std::pair{1920, 1080}, std::pair{1023, 513}}) {
        Image image;
        ASSERT_TRUE(image.Create(width, height));
        ImageLock lock;
        ASSERT_TRUE(lock.Lock(&image));
        // Rows carry no padding, so a width of 5 gives a stride of 20 bytes.
        EXPECT_EQ(lock.Stride(), static_cast<std::uint32_t>(width) * 4);
        // Starts as a non-zero box so that the check below proves a search without a find
        // overwrites it with zeros.
        PixelRect bounds{1, 1, 1, 1};
        EXPECT_FALSE(lock.FindContentBounds(Rgba{0, 0, 0, 0}, bounds)) << width << " x " << height;
        EXPECT_EQ(bounds, (PixelRect{0, 0, 0, 0}));
        // Every pixel can be written, up to the last byte of the last row.
        lock.Data()[lock.Stride() * static_cast<std::uint32_t>(height - 1) + static_cast<std::uint32_t>(width) * 4 - 1] = 255;
        EXPECT_TRUE(lock.FindContentBounds(Rgba{0, 0, 0, 0}, bounds));
        // Right and bottom are exclusive. In the 5 x 3 image the byte written is 20 * 2 + 20 - 1 =
        // 59, the alpha of pixel (4, 2), which gives {4, 2, 5, 3}.
        EXPECT_EQ(bounds, (PixelRect{width - 1, height - 1, width, height}));
    }
}

// A canvas bound to an image draws into whatever pixels the image holds after an exchange.
TEST(Image, SwapPixelsExchangesTheBitmapsUnderBoundCanvases)
{
    testing::EnsureGuiApplication();
    Image red;
    Image blue;
    ASSERT_TRUE(red.Create(8, 8));
    ASSERT_TRUE(blue.Create(8, 8));
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginImage(red));
    canvas.BeginDraw();
    canvas.Clear(255, 0, 0, 255);
    canvas.EndDraw();
    // Set on one image only, so that the checks after the swap can show the flag travelling with
    // the pixels.
    red.SetOpaque(true);
    ImageLock lock;
    ASSERT_TRUE(lock.Lock(&blue));
    // One run of 64 values fills all 8 x 8 pixels because the rows lie back to back; the value is
    // opaque blue.
    std::fill_n(reinterpret_cast<std::uint32_t*>(lock.Data()), 64, 0xFF0000FFu);
    // Reads the top-left pixel. A failed lock gives 0, which differs from every colour expected
    // below.
    const auto pixel = [](Image& image) {
        ImageLock at;
        return at.Lock(&image) ? *reinterpret_cast<const std::uint32_t*>(at.Data()) : 0u;
    };

    ASSERT_TRUE(red.SwapPixels(blue));
    EXPECT_EQ(pixel(red), 0xFF0000FFu);
    EXPECT_EQ(pixel(blue), 0xFFFF0000u);
    EXPECT_FALSE(red.IsOpaque());
    EXPECT_TRUE(blue.IsOpaque());
    // Draws again without another BeginImage: green must land in the pixels red now holds, not in
    // those the first pass cleared, which blue owns after the swap.
    canvas.BeginDraw();
    canvas.Clear(0, 255, 0, 255);
    canvas.EndDraw();
    EXPECT_EQ(pixel(red), 0xFF00FF00u) << "the canvas stays bound to the image it was given";
    EXPECT_EQ(pixel(blue), 0xFFFF0000u);

    Image other;
    // Same width but half the height: a swap needs equal sizes, and a refused one leaves red's
    // pixels as they were.
    ASSERT_TRUE(other.Create(8, 4));
    Image empty;
    EXPECT_FALSE(red.SwapPixels(other));
    EXPECT_FALSE(red.SwapPixels(empty));
    EXPECT_EQ(pixel(red), 0xFF00FF00u);
}

TEST(Image, SharedRowsAreTheSourcesOwnPixels)
{
    testing::EnsureGuiApplication();
    Image frame;
    ASSERT_TRUE(frame.Create(6, 10));
    Image rows;
    EXPECT_FALSE(rows.ShareRowsOf(frame, -1, 2));
    // Rows 8 to 10 would be needed, but the last row of the frame is 9.
    EXPECT_FALSE(rows.ShareRowsOf(frame, 8, 3));
    EXPECT_FALSE(rows.ShareRowsOf(frame, 2, 0));
    Image empty;
    EXPECT_FALSE(rows.ShareRowsOf(empty, 0, 1));
    EXPECT_FALSE(rows.HasBitmap());

    ASSERT_TRUE(rows.ShareRowsOf(frame, 3, 4));
    EXPECT_EQ(rows.Width(), 6);
    EXPECT_EQ(rows.Height(), 4);
    {
        // A canvas drawing on the shared rows draws into the frame.
        Canvas canvas;
        ASSERT_TRUE(canvas.BeginImage(rows));
        canvas.SetFillColor(0, 0, 255, 255);
        // Covers the whole 6 x 4 image and starts outside it. Without clipping to the shared rows,
        // y = -1 would colour row 2 of the frame, which the loop below expects untouched.
        canvas.DrawRect(-1, -1, 7, 5, Canvas::kFill);
    }
    ImageLock lock;
    ASSERT_TRUE(lock.Lock(&frame));
    for (std::uint32_t y = 0; y < 10; ++y) {
        const auto pixel = *reinterpret_cast<const std::uint32_t*>(lock.Data() + y * lock.Stride());
        // Shared row 0 is frame row 3, so the four blue rows are 3 to 6.
        EXPECT_EQ(pixel, y >= 3 && y < 7 ? 0xFF0000FFu : 0u) << "row " << y;
    }
}

TEST(ImageLock, FindContentBounds)
{
    struct Case {
        std::vector<std::pair<int, int>> opaque;
        PixelRect expected;
        PixelRect inTopLeft6x6;  // (0, 0, 0, 0): nothing there
    };
    // In the fourth case, (2, 8) and (7, 1) span x 2 to 7 and y 1 to 8, hence {2, 1, 8, 9}; each
    // lies outside the 6 x 6 corner on one axis. In the fifth, only (0, 5) is inside it.
    const Case cases[] = {
        {{{3, 7}}, {3, 7, 4, 8}, {}},
        {{{0, 0}}, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {{{9, 9}}, {9, 9, 10, 10}, {}},
        {{{2, 8}, {7, 1}}, {2, 1, 8, 9}, {}},
        {{{0, 5}, {9, 5}}, {0, 5, 10, 6}, {0, 5, 1, 6}},
    };
    for (const Case& c : cases) {
        Image image;
        ASSERT_TRUE(image.Create(10, 10));
        ImageLock lock;
        ASSERT_TRUE(lock.Lock(&image));
        for (auto [x, y] : c.opaque) {
            std::uint8_t* pixel = lock.Data() + y * lock.Stride() + x * 4;
            pixel[0] = 10;
            pixel[1] = 20;
            pixel[2] = 30;
            pixel[3] = 255;
        }
        PixelRect bounds;
        EXPECT_TRUE(lock.FindContentBounds(Rgba{0, 0, 0, 0}, bounds));
        EXPECT_EQ(bounds, c.expected);
        // Within the top-left corner only; an area past the image is the whole image.
        EXPECT_EQ(lock.FindContentBounds(Rgba{0, 0, 0, 0}, 6, 6, bounds), c.inTopLeft6x6 != PixelRect{});
        // A corner without content must reset the box, which still holds the result of the full
        // search.
        EXPECT_EQ(bounds, c.inTopLeft6x6);
        EXPECT_TRUE(lock.FindContentBounds(Rgba{0, 0, 0, 0}, 20, 20, bounds));
        EXPECT_EQ(bounds, c.expected);
        // The colour is compared as R, G, B, A of the pixel bytes B, G, R, A.
        if (c.opaque.size() == 1) {
            Image single;
            ASSERT_TRUE(single.Create(1, 1));
            ImageLock singleLock;
            ASSERT_TRUE(singleLock.Lock(&single));
            std::uint8_t* pixel = singleLock.Data();
            pixel[0] = 10;
            pixel[1] = 20;
            pixel[2] = 30;
            pixel[3] = 255;
            // The colour passed in is the background: the image's only pixel equals it here, so no
            // content is left. With red and blue exchanged the same pixel counts as content.
            EXPECT_FALSE(singleLock.FindContentBounds(Rgba{30, 20, 10, 255}, bounds));
            EXPECT_TRUE(singleLock.FindContentBounds(Rgba{10, 20, 30, 255}, bounds));
        }
    }
}

TEST(ImageLock, WithoutAnImageNothingIsLocked)
{
    ImageLock lock;
    Image empty;
    EXPECT_FALSE(lock.Lock(nullptr));
    EXPECT_FALSE(lock.Lock(&empty));
    // After failed locks the data pointer is null, and the calls below must report failure instead
    // of reaching for pixels.
    EXPECT_EQ(lock.Data(), nullptr);
    EXPECT_FALSE(lock.UploadToDevice());
    PixelRect bounds;
    EXPECT_FALSE(lock.FindContentBounds(Rgba{}, bounds));
}

TEST(Image, LoadFromMemoryDecodesPngToPremultipliedPixels)
{
    testing::EnsureGuiApplication();
    QImage source(4, 2, QImage::Format_ARGB32);
    // Straight colour with alpha 128: 200 * 128 / 255 is about 100, 100 gives about 50 and 50
    // about 25. The checks below allow 1 for rounding, but alpha itself must be exact.
    source.fill(QColor(200, 100, 50, 128));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "PNG"));

    Image image;
    ASSERT_TRUE(image.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                     static_cast<std::size_t>(png.size())));
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Height(), 2);
    ImageLock lock;
    ASSERT_TRUE(lock.Lock(&image));
    const std::uint8_t* pixel = lock.Data();
    // B, G, R, A, each colour byte premultiplied by alpha 128/255.
    EXPECT_NEAR(pixel[0], 25, 1);
    EXPECT_NEAR(pixel[1], 50, 1);
    EXPECT_NEAR(pixel[2], 100, 1);
    EXPECT_EQ(pixel[3], 128);

    // Bytes that are no picture: the failed load must leave the 4 x 2 image decoded before in
    // place.
    const std::uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(image.LoadFromMemory(garbage, sizeof garbage));
    EXPECT_EQ(image.Width(), 4);
    EXPECT_FALSE(image.LoadFromMemory(nullptr, 0));
}

}  // namespace
}  // namespace Tavrik
