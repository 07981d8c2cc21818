// Stored tiles decoded ahead of a pan on a thread of their own: the frame's own decoded tiles keep
// their images, the tiles decoded ahead come back right, and a tile that changed meanwhile is
// never served from its decoding.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "portrayal/tiles/render_tile_cache.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kTile = 128;
constexpr Rgba kBackground{10, 20, 30, 255};
constexpr std::uint64_t kGroup = std::uint64_t{8192} << 32;

// A tile of few colours in bands that differ with `seed` (coded as a palette stream).
Bytes TileOf(std::uint32_t seed, std::int32_t size = kTile) {
    Bytes pixels(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint32_t v = 0xFF000000u | (((x / 4 + y / 8 + seed) % 7) * 0x203040u);
            std::memcpy(&pixels[(static_cast<std::size_t>(y) * size + x) * 4], &v, 4);
        }
    }
    return pixels;
}

class DecodeAhead : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cache.Configure(kTile, kBackground));
        group = cache.GetGroup(kGroup, true);
    }

    void Insert(std::uint64_t key, std::uint32_t seed) {
        Bytes pixels = TileOf(seed);
        ASSERT_TRUE(cache.Insert(group, key, pixels.data()));
    }

    // The tile's pixels as a frame draws them, and the image they come from.
    Bytes Drawn(std::uint64_t key, const Image** from = nullptr) {
        Bytes pixels(static_cast<std::size_t>(kTile) * kTile * 4, 0xEE);
        const Image* decoded = nullptr;
        EXPECT_EQ(cache.FetchForDrawing(group, key, pixels.data(), decoded), kTileStored) << key;
        if (from != nullptr) {
            *from = decoded;
        }
        ImageLock lock;
        if (decoded != nullptr && lock.Lock(const_cast<Image*>(decoded))) {
            return Bytes(lock.Data(), lock.Data() + lock.Size());
        }
        return pixels;
    }

    RenderTileCache cache;
    RenderTileCache::Group* group = nullptr;
};

TEST_F(DecodeAhead, TheFramesTilesKeepTheirImagesAndTheTilesAheadComeRight) {
    // A frame of six tiles, drawn after twelve others so that every decoded image is in use.
    std::vector<std::uint64_t> frame;
    for (std::uint64_t key = 0; key < 6; ++key) {
        Insert(key, static_cast<std::uint32_t>(key));
        frame.push_back(key);
    }
    for (std::uint64_t key = 30; key < 30 + RenderTileCache::kDecodedTiles; ++key) {
        Insert(key, static_cast<std::uint32_t>(key));
        Drawn(key);
    }
    std::map<std::uint64_t, const Image*> images;
    for (const std::uint64_t key : frame) {
        EXPECT_EQ(Drawn(key, &images[key]), TileOf(static_cast<std::uint32_t>(key)));
    }
    for (std::uint64_t key = 10; key < 13; ++key) {
        Insert(key, static_cast<std::uint32_t>(key));
    }
    // Tiles decoded already and tiles the cache lacks are left alone.
    cache.DecodeAhead(group, {10, 11, 0, 12, 99}, frame);
    for (std::uint64_t key = 10; key < 13; ++key) {
        EXPECT_EQ(Drawn(key), TileOf(static_cast<std::uint32_t>(key))) << key;
    }
    for (const std::uint64_t key : frame) {
        const Image* image = nullptr;
        EXPECT_EQ(Drawn(key, &image), TileOf(static_cast<std::uint32_t>(key))) << key;
        EXPECT_EQ(image, images[key]) << "tile " << key << " of the frame kept its image";
    }
    // The tiles whose images were taken are decoded again when fetched.
    for (std::uint64_t key = 30; key < 30 + RenderTileCache::kDecodedTiles; ++key) {
        EXPECT_EQ(Drawn(key), TileOf(static_cast<std::uint32_t>(key))) << key;
    }
}

TEST_F(DecodeAhead, ATileChangedOrTheCacheEmptiedMeanwhileIsNotServedFromIt) {
    Insert(20, 1);
    cache.DecodeAhead(group, {20}, {});
    cache.Erase(*group, 20);
    Insert(20, 2);
    EXPECT_EQ(Drawn(20), TileOf(2)) << "erased and drawn anew";

    Insert(21, 3);
    cache.DecodeAhead(group, {21}, {});
    cache.Clear();
    group = cache.GetGroup(kGroup, true);
    Insert(21, 4);
    EXPECT_EQ(Drawn(21), TileOf(4)) << "emptied and drawn anew";

    // A new tile size while tiles are decoded ahead at the old one.
    Insert(22, 5);
    cache.DecodeAhead(group, {22}, {});
    ASSERT_TRUE(cache.Configure(kTile * 2, kBackground));
    group = cache.GetGroup(kGroup, true);
    Bytes larger = TileOf(6, kTile * 2);
    ASSERT_TRUE(cache.Insert(group, 22, larger.data()));
    Bytes pixels(larger.size(), 0xEE);
    ASSERT_EQ(cache.Fetch(group, 22, pixels.data()), kTileStored);
    EXPECT_EQ(pixels, TileOf(6, kTile * 2));
}

}  // namespace
}  // namespace Tavrik
