// Opaque images drawn by row copies must show exactly what the painter's blend shows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

// An image of `width` × `height` whose pixels differ from each other, with alpha 255 everywhere
// or, when `hole`, one translucent pixel in its middle.
void FillPattern(Image& image, int width, int height, bool hole)
{
    ASSERT_TRUE(image.Create(width, height));
    ImageLock lock;
    ASSERT_TRUE(lock.Lock(&image));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = lock.Data() + y * lock.Stride() + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 7 + y);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = static_cast<std::uint8_t>(x ^ y);
            p[3] = 255;
        }
    }
    if (hole) {
        std::uint8_t* p = lock.Data() + (height / 2) * lock.Stride() + (width / 2) * 4;
        p[0] = p[1] = p[2] = 40;
        p[3] = 100;
    }
}

std::vector<std::uint8_t> Pixels(Image& image)
{
    ImageLock lock;
    EXPECT_TRUE(lock.Lock(&image));
    return std::vector<std::uint8_t>(lock.Data(), lock.Data() + lock.Size());
}

struct Placement {
    RectF dest;
    RectF source;
    RectF clip;  // none when empty
    float translateX = 0;
    float translateY = 0;
    float opacity = 1.0f;
};

// The target after drawing `image` by `placement` over a translucent background.
std::vector<std::uint8_t> Draw(const Image& image, const Placement& placement)
{
    Image target;
    EXPECT_TRUE(target.Create(64, 48));
    Canvas canvas;
    EXPECT_TRUE(canvas.BeginImage(target));
    canvas.BeginDraw();
    canvas.Clear(30, 60, 90, 128);
    canvas.Save();
    if (placement.clip.right > placement.clip.left) canvas.PushClip(placement.clip);
    canvas.Translate(placement.translateX, placement.translateY);
    canvas.DrawImage(image, placement.dest, placement.source, placement.opacity);
    canvas.Restore();
    canvas.EndDraw();
    return Pixels(target);
}

TEST(CanvasOpaqueCopy, ShowsWhatTheBlendShows)
{
    testing::EnsureGuiApplication();
    Image opaque;
    FillPattern(opaque, 40, 30, false);
    ASSERT_TRUE(opaque.ScanOpaque());
    Image blended;  // the same pixels, not known to be opaque: drawn by the painter
    FillPattern(blended, 40, 30, false);
    ASSERT_FALSE(blended.IsOpaque());

    const Placement cases[] = {
        {{5, 7, 5, 7}, {}, {}},                                // whole image, inside
        {{-10, -4, -10, -4}, {}, {}},                          // over the top-left edge
        {{40, 30, 40, 30}, {}, {}},                            // over the bottom-right edge
        {{3, 2, 23, 14}, {8, 6, 28, 18}, {}},                  // a part of the image
        {{0, 0, 0, 0}, {}, {10, 5, 30, 25}},                   // clipped
        {{0, 0, 0, 0}, {}, {10, 5, 30, 25}, 6, 9},             // clipped, translated
        {{0, 0, 0, 0}, {}, {}, 100, 0},                        // wholly outside
        // Cases the painter keeps: scaled, half pixels, a fractional clip, translucent.
        {{0, 0, 60, 45}, {}, {}},
        {{2.5f, 3, 2.5f, 3}, {}, {}},
        {{0, 0, 0, 0}, {}, {10.5f, 5, 30, 25}},
        {{4, 4, 4, 4}, {}, {}, 0, 0, 0.5f},
    };
    for (const Placement& placement : cases) {
        EXPECT_EQ(Draw(opaque, placement), Draw(blended, placement))
            << placement.dest.left << "," << placement.dest.top << " clip " << placement.clip.left;
    }
}

// The copy trusts the promise: an image declared opaque that is not shows its translucent pixel
// as it is, where the blend would have mixed it with the background.
TEST(CanvasOpaqueCopy, TrustsTheDeclaredPromise)
{
    testing::EnsureGuiApplication();
    Image image;
    FillPattern(image, 40, 30, true);
    image.SetOpaque(true);
    const std::vector<std::uint8_t> copied = Draw(image, Placement{{0, 0, 0, 0}, {}, {}});
    const std::size_t hole = (15 * 64 + 20) * 4;
    EXPECT_EQ(copied[hole + 3], 100);
    image.SetOpaque(false);
    EXPECT_NE(Draw(image, Placement{{0, 0, 0, 0}, {}, {}})[hole + 3], 100);
}

TEST(CanvasOpaqueCopy, ScanFindsATranslucentPixelAndChangesForgetIt)
{
    testing::EnsureGuiApplication();
    Image image;
    FillPattern(image, 33, 17, true);
    EXPECT_FALSE(image.ScanOpaque());
    FillPattern(image, 33, 17, false);
    EXPECT_TRUE(image.ScanOpaque());
    EXPECT_TRUE(image.IsOpaque());
    EXPECT_TRUE(image.Create(33, 17));  // same size, pixels kept, promise forgotten
    EXPECT_FALSE(image.IsOpaque());
    image.SetOpaque(true);
    image.Reset();
    EXPECT_FALSE(image.IsOpaque());
    Image empty;
    EXPECT_FALSE(empty.ScanOpaque());
}

}  // namespace
}  // namespace Tavrik
