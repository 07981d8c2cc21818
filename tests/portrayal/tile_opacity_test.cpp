// The opaque blocks of a rendered tile: which parts of a tile hide what lies under them.
#include "portrayal/tiles/tile_opacity.h"

#include <gtest/gtest.h>

#include <cstring>

#include "render_test_support.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

// Makes `image` opaque with the premultiplied ARGB32 pixel `pixel` at (x, y) (none for x < 0).
void MakeOpaqueWith(Image& image, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y,
                    std::uint32_t pixel) {
    testing::EnsureGuiApplication();
    ASSERT_TRUE(image.Create(width, height));
    ImageLock lock;
    EXPECT_TRUE(lock.Lock(&image));
    for (std::int32_t row = 0; row < height; ++row) {
        auto* words = reinterpret_cast<std::uint32_t*>(lock.Data() + static_cast<std::size_t>(row) * lock.Stride());
        for (std::int32_t column = 0; column < width; ++column) {
            words[column] = 0xFF336699u;
        }
    }
    if (x >= 0) {
        std::memcpy(lock.Data() + static_cast<std::size_t>(y) * lock.Stride() + static_cast<std::size_t>(x) * 4, &pixel,
                    4);
    }
}

TEST(TileOpacity, MarksTheBlocksWithATranslucentPixelAndNoOthers) {
    // 1024-pixel tiles have blocks of 64: one translucent pixel at (700, 130) spoils block
    // (10, 2), which covers pixels 640-703 across and 128-191 down.
    Image image;
    MakeOpaqueWith(image, 1024, 1024, 700, 130, 0x80102030u);
    const TileOpacity opacity = TileOpacity::Scan(image);
    EXPECT_FALSE(image.IsOpaque());
    EXPECT_EQ(opacity.blockSize, 64);
    struct Case {
        IntRect part;
        bool covered;
    };
    const Case cases[] = {
        {{0, 0, 1024, 1024}, false},      // the whole tile
        {{0, 0, 640, 1024}, true},        // everything left of the block
        {{0, 0, 641, 1024}, false},       // one column into it
        {{704, 0, 1024, 1024}, true},     // everything right of it
        {{0, 192, 1024, 1024}, true},     // everything below it
        {{600, 100, 700, 129}, false},    // a part that touches it without holding the pixel
        {{640, 0, 704, 128}, true},       // the block above it
        {{100, 100, 100, 200}, false},    // empty
        {{0, 0, 1025, 10}, false},        // beyond the tile
        {{-1, 0, 10, 10}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(opacity.Covers(c.part), c.covered)
            << c.part.minX << "," << c.part.minY << " - " << c.part.maxX << "," << c.part.maxY;
    }
}

TEST(TileOpacity, AnOpaqueTileIsCoveredEverywhereAndMarkedOpaque) {
    // 100 pixels make blocks of 7, the last of them 2 pixels wide: a translucent pixel in the
    // last column spoils only the last column of blocks.
    Image opaque;
    MakeOpaqueWith(opaque, 100, 100, -1, 0, 0);
    const TileOpacity all = TileOpacity::Scan(opaque);
    EXPECT_TRUE(opaque.IsOpaque());
    EXPECT_TRUE(all.Covers({0, 0, 100, 100}));

    Image edge;
    MakeOpaqueWith(edge, 100, 100, 99, 50, 0x00000000u);
    const TileOpacity mostly = TileOpacity::Scan(edge);
    EXPECT_EQ(mostly.blockSize, 7);
    EXPECT_FALSE(edge.IsOpaque());
    EXPECT_TRUE(mostly.Covers({0, 0, 98, 100}));
    EXPECT_FALSE(mostly.Covers({98, 49, 99, 50}));
    EXPECT_FALSE(mostly.Covers({0, 0, 100, 100}));
}

TEST(TileOpacity, AnImageWithoutPixelsCoversNothing) {
    Image empty;
    const TileOpacity none = TileOpacity::Scan(empty);
    EXPECT_FALSE(empty.IsOpaque());
    EXPECT_FALSE(none.Covers({0, 0, 1, 1}));
}

}  // namespace
}  // namespace Tavrik
