// The rendered-tile cache: how each kind of tile is kept and fetched back, its choice of
// encoding, its eviction order and its budgets.
#include "portrayal/tiles/render_tile_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "portrayal/frames/frame_renderer.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kTile = 64;
constexpr Rgba kBackground{10, 20, 30, 255};

// A tile of premultiplied B, G, R, A pixels made by `colour` (x, y) → 0xAARRGGBB.
template <typename Colour>
Bytes MakeTile(Colour colour) {
    Bytes pixels(kTile * kTile * 4);
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            const std::uint32_t v = colour(x, y);
            std::memcpy(&pixels[(y * kTile + x) * 4], &v, 4);
        }
    }
    return pixels;
}

std::uint32_t Noise(int x, int y) {
    std::uint32_t v = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return v | 0xFF000000u;
}

class TileCache : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cache.Configure(kTile, kBackground)); }

    // Inserts a copy (Insert overwrites its input) and fetches it back.
    int RoundTrip(std::uint64_t key, const Bytes& pixels, Bytes& fetched) {
        RenderTileCache::Group* group = cache.GetGroup(kGroup, true);
        Bytes scratch = pixels;
        EXPECT_TRUE(cache.Insert(group, key, scratch.data()));
        fetched.assign(pixels.size(), 0xEE);
        return cache.Fetch(group, key, fetched.data());
    }

    const TileBlob* StoredBlob(std::uint64_t key) {
        const TileBlob* blob = nullptr;
        cache.GetGroup(kGroup, false)->Find(key, &blob, nullptr);
        return blob;
    }

    static constexpr std::uint64_t kGroup = std::uint64_t{4096} << 32;
    RenderTileCache cache;
};

TEST_F(TileCache, KindsOfTiles) {
    Bytes fetched;
    // Uniformly the background: plain, the buffer untouched on fetch.
    const Bytes background = MakeTile([](int, int) { return 0xFF0A141Eu; });
    EXPECT_EQ(RoundTrip(1, background, fetched), kTilePlain);
    EXPECT_EQ(fetched, Bytes(fetched.size(), 0xEE));
    // Any other single colour, transparent included: one colour.
    for (std::uint32_t colour : {0x00000000u, 0xFF0000FFu}) {
        const Bytes tile = MakeTile([&](int, int) { return colour; });
        EXPECT_EQ(RoundTrip(2 + colour, tile, fetched), kTileOneColour);
        EXPECT_EQ(fetched, tile);
    }
    // A chart-like tile of a few colours: the palette stream, packed further by LZ4.
    const Bytes chart = MakeTile([](int x, int y) { return (x / 8 + y / 8) % 2 != 0 ? 0xFFFFFFFFu : 0xFF3060A0u; });
    EXPECT_EQ(RoundTrip(10, chart, fetched), kTileStored);
    EXPECT_EQ(fetched, chart);
    EXPECT_EQ(StoredBlob(10)->Code(), TileBlob::kLz4Palette);
    // 65 colours or more: LZ4 of the raw pixels when it shrinks them, raw pixels otherwise.
    const Bytes stripes = MakeTile([](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>((x + y) % 100); });
    EXPECT_EQ(RoundTrip(11, stripes, fetched), kTileStored);
    EXPECT_EQ(fetched, stripes);
    EXPECT_EQ(StoredBlob(11)->Code(), TileBlob::kLz4Raw);
    const Bytes noise = MakeTile(Noise);
    EXPECT_EQ(RoundTrip(12, noise, fetched), kTileStored);
    EXPECT_EQ(fetched, noise);
    EXPECT_EQ(StoredBlob(12)->Code(), TileBlob::kRaw);

    EXPECT_EQ(cache.PlainCount(), 1);
    EXPECT_EQ(cache.OneColourCount(), 2);
    EXPECT_EQ(cache.StoredCount(), 3);
    Bytes buffer(kTile * kTile * 4);
    EXPECT_EQ(cache.Fetch(cache.GetGroup(kGroup, false), 99, buffer.data()), kTileAbsent);
    EXPECT_EQ(cache.Fetch(nullptr, 10, buffer.data()), kTileAbsent);
}

TEST_F(TileCache, SecondInsertOfAKeyKeepsTheFirst) {
    RenderTileCache::Group* group = cache.GetGroup(kGroup, true);
    Bytes first = MakeTile(Noise);
    const Bytes original = first;
    ASSERT_TRUE(cache.Insert(group, 5, first.data()));
    Bytes second = MakeTile([](int x, int y) { return Noise(y, x); });
    EXPECT_FALSE(cache.Insert(group, 5, second.data()));
    Bytes fetched(original.size());
    ASSERT_EQ(cache.Fetch(group, 5, fetched.data()), kTileStored);
    EXPECT_EQ(fetched, original);
    EXPECT_EQ(cache.StoredCount(), 1);
}

TEST_F(TileCache, UndecodableEntryIsErasedAndReportedAbsent) {
    Bytes chart = MakeTile([](int x, int) { return x < 20 ? 0xFF112233u : 0xFF445566u; });
    ASSERT_TRUE(cache.Insert(cache.GetGroup(kGroup, true), 7, chart.data()));
    ASSERT_NE(StoredBlob(7), nullptr);
    Bytes fetched(chart.size());
    // Corrupt the stored stream in place, before any fetch keeps it decoded.
    TileBlob* blob = const_cast<TileBlob*>(StoredBlob(7));
    std::memset(blob->bytes.get(), 0xFF, blob->Size());
    EXPECT_EQ(cache.Fetch(cache.GetGroup(kGroup, false), 7, fetched.data()), kTileAbsent);
    EXPECT_EQ(StoredBlob(7), nullptr);
    EXPECT_EQ(cache.StoredCount(), 0);
}

TEST_F(TileCache, DecodedTilesFollowTheStoredOnes) {
    RenderTileCache::Group* group = cache.GetGroup(kGroup, true);
    const auto tileOf = [](std::uint32_t seed) {
        return MakeTile([seed](int x, int y) { return 0xFF000000u | ((x * 7 + y * 3 + seed) % 100); });
    };
    // More tiles than are kept decoded, each fetched twice in a row and again after the others:
    // every fetch gives the tile's own pixels.
    constexpr std::uint64_t kTiles = RenderTileCache::kDecodedTiles + 3;
    for (std::uint64_t key = 0; key < kTiles; ++key) {
        Bytes pixels = tileOf(static_cast<std::uint32_t>(key));
        ASSERT_TRUE(cache.Insert(group, key, pixels.data()));
    }
    Bytes fetched(kTile * kTile * 4);
    for (int round = 0; round < 2; ++round) {
        for (std::uint64_t key = 0; key < kTiles; ++key) {
            for (int twice = 0; twice < 2; ++twice) {
                std::memset(fetched.data(), 0xEE, fetched.size());
                ASSERT_EQ(cache.Fetch(group, key, fetched.data()), kTileStored);
                EXPECT_EQ(fetched, tileOf(static_cast<std::uint32_t>(key))) << "tile " << key << " round " << round;
            }
        }
    }
    // A tile erased and drawn anew, or the cache emptied and refilled, is not served from an old
    // decoded copy.
    cache.Erase(*group, 1);
    Bytes redrawn = tileOf(50);
    ASSERT_TRUE(cache.Insert(group, 1, redrawn.data()));
    ASSERT_EQ(cache.Fetch(group, 1, fetched.data()), kTileStored);
    EXPECT_EQ(fetched, tileOf(50));
    cache.Clear();
    group = cache.GetGroup(kGroup, true);
    Bytes refilled = tileOf(60);
    ASSERT_TRUE(cache.Insert(group, 2, refilled.data()));
    ASSERT_EQ(cache.Fetch(group, 2, fetched.data()), kTileStored);
    EXPECT_EQ(fetched, tileOf(60));
}

TEST_F(TileCache, FetchForDrawingGivesTheKeptImageOfStoredTiles) {
    RenderTileCache::Group* group = cache.GetGroup(kGroup, true);
    const Bytes stripes = MakeTile([](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>((x + y) % 100); });
    Bytes scratch = stripes;
    ASSERT_TRUE(cache.Insert(group, 3, scratch.data()));
    const Bytes blue = MakeTile([](int, int) { return 0xFF0000FFu; });
    scratch = blue;
    ASSERT_TRUE(cache.Insert(group, 4, scratch.data()));

    Bytes pixels(stripes.size(), 0xEE);
    const Image* decoded = nullptr;
    ASSERT_EQ(cache.FetchForDrawing(group, 3, pixels.data(), decoded), kTileStored);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(pixels, Bytes(pixels.size(), 0xEE)) << "a stored tile is drawn from the kept image, not copied";
    ImageLock lock;
    ASSERT_TRUE(lock.Lock(const_cast<Image*>(decoded)));
    EXPECT_EQ(Bytes(lock.Data(), lock.Data() + lock.Size()), stripes);
    const Image* again = nullptr;
    ASSERT_EQ(cache.FetchForDrawing(group, 3, pixels.data(), again), kTileStored);
    EXPECT_EQ(again, decoded);
    // A one-colour tile fills the caller's pixels and gives no image.
    ASSERT_EQ(cache.FetchForDrawing(group, 4, pixels.data(), decoded), kTileOneColour);
    EXPECT_EQ(decoded, nullptr);
    EXPECT_EQ(pixels, blue);
}

// Makes `image` a tile holding `pixels`.
void Fill(Image& image, const Bytes& pixels) {
    ImageLock lock;
    ASSERT_TRUE(image.Create(kTile, kTile) && lock.Lock(&image) && lock.Size() == pixels.size());
    std::memcpy(lock.Data(), pixels.data(), pixels.size());
}

// Held tiles are fetched from their kept pixels at once and end, once coded, as Insert stores
// them; holding more than are kept decoded codes the oldest first, so none is lost.
TEST_F(TileCache, HeldTilesAreServedAtOnceAndCodedLater) {
    RenderTileCache::Group* group = cache.GetGroup(kGroup, true);
    const Bytes chart = MakeTile([](int x, int y) { return (x / 8 + y / 8) % 2 != 0 ? 0xFFFFFFFFu : 0xFF3060A0u; });
    const Bytes stripes = MakeTile([](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>((x + y) % 100); });
    const Bytes blue = MakeTile([](int, int) { return 0xFF0000FFu; });
    const Bytes background = MakeTile([](int, int) { return 0xFF0A141Eu; });
    const struct {
        std::uint64_t key;
        const Bytes& pixels;
        int kind;
        std::uint32_t code;
    } cases[] = {
        {1, chart, kTileStored, TileBlob::kLz4Palette},
        {2, stripes, kTileStored, TileBlob::kLz4Raw},
        {3, MakeTile(Noise), kTileStored, TileBlob::kRaw},
        {4, blue, kTileOneColour, 0},
        {5, background, kTilePlain, 0},
    };
    // No decoded image made yet: the tile is to be inserted.
    Image drawn;
    Fill(drawn, chart);
    EXPECT_FALSE(cache.Hold(group, 1, drawn));
    Bytes fetched(chart.size());
    for (std::uint64_t key = 1000; key < 1000 + RenderTileCache::kDecodedTiles; ++key) {
        Bytes pixels = stripes;
        ASSERT_TRUE(cache.Insert(group, key, pixels.data()));
        ASSERT_EQ(cache.Fetch(group, key, fetched.data()), kTileStored);
    }
    for (const auto& held : cases) {
        Fill(drawn, held.pixels);
        ASSERT_TRUE(cache.Hold(group, held.key, drawn));
    }
    Fill(drawn, chart);
    EXPECT_FALSE(cache.Hold(group, 1, drawn)) << "a key held already";
    Image small;
    ASSERT_TRUE(small.Create(kTile / 2, kTile / 2));
    EXPECT_FALSE(cache.Hold(group, 99, small)) << "an image of another size";
    EXPECT_EQ(cache.StoredCount(), 5 + static_cast<std::int32_t>(RenderTileCache::kDecodedTiles));
    for (int coded = 0; coded < 2; ++coded) {
        for (const auto& held : cases) {
            std::memset(fetched.data(), 0xEE, fetched.size());
            const int kind = cache.Fetch(group, held.key, fetched.data());
            EXPECT_EQ(kind, coded != 0 ? held.kind : kTileStored) << held.key;
            EXPECT_EQ(fetched, held.kind == kTilePlain && coded != 0 ? Bytes(fetched.size(), 0xEE) : held.pixels)
                << held.key;
        }
        cache.EncodeHeld();
    }
    for (const auto& held : cases) {
        if (held.kind == kTileStored) {
            EXPECT_EQ(StoredBlob(held.key)->Code(), held.code) << held.key;
        }
    }
    EXPECT_EQ(cache.StoredCount(), 3 + static_cast<std::int32_t>(RenderTileCache::kDecodedTiles));
    EXPECT_EQ(cache.OneColourCount(), 1);
    EXPECT_EQ(cache.PlainCount(), 1);

    // More held tiles than are kept decoded, then a trim that keeps them all, then an erase.
    cache.Clear();
    group = cache.GetGroup(kGroup, true);
    const auto tileOf = [](std::uint32_t seed) {
        return MakeTile([seed](int x, int y) { return 0xFF000000u | ((x * 7 + y * 3 + seed) % 100); });
    };
    constexpr std::uint64_t kTiles = RenderTileCache::kDecodedTiles + 3;
    std::vector<std::uint64_t> frame;
    for (std::uint64_t key = 0; key < kTiles; ++key) {
        Fill(drawn, tileOf(static_cast<std::uint32_t>(key)));
        ASSERT_TRUE(cache.Hold(group, key, drawn));
        frame.push_back(key);
    }
    cache.Trim(kGroup, frame);
    for (std::uint64_t key = 0; key < kTiles; ++key) {
        ASSERT_EQ(cache.Fetch(group, key, fetched.data()), kTileStored) << key;
        EXPECT_EQ(fetched, tileOf(static_cast<std::uint32_t>(key))) << key;
    }
    Fill(drawn, chart);
    ASSERT_TRUE(cache.Hold(group, 100, drawn));
    cache.Erase(*group, 100);
    EXPECT_EQ(cache.Fetch(group, 100, fetched.data()), kTileAbsent);
    cache.EncodeHeld();
    EXPECT_EQ(cache.StoredCount(), static_cast<std::int32_t>(kTiles));
}

// The images made ahead, before any tile was fetched, keep drawn tiles decoded at once.
TEST_F(TileCache, ImagesMadeAheadKeepHeldTilesAtOnce) {
    RenderTileCache::Group* group = cache.GetGroup(kGroup, true);
    const auto tileOf = [](std::uint32_t seed) {
        return MakeTile([seed](int x, int y) { return 0xFF000000u | ((x * 5 + y * 11 + seed) % 90); });
    };
    Image drawn;
    Fill(drawn, tileOf(0));
    EXPECT_FALSE(cache.Hold(group, 0, drawn)) << "no image to keep it in yet";
    cache.MakeDecodedImages();
    for (std::uint64_t key = 0; key < RenderTileCache::kDecodedTiles; ++key) {
        Fill(drawn, tileOf(static_cast<std::uint32_t>(key)));
        ASSERT_TRUE(cache.Hold(group, key, drawn)) << key;
    }
    Bytes fetched(tileOf(0).size());
    for (std::uint64_t key = 0; key < RenderTileCache::kDecodedTiles; ++key) {
        ASSERT_EQ(cache.Fetch(group, key, fetched.data()), kTileStored) << key;
        EXPECT_EQ(fetched, tileOf(static_cast<std::uint32_t>(key))) << key;
    }
}

TEST_F(TileCache, NewTileSizeOrBackgroundEmptiesIt) {
    ASSERT_TRUE(cache.AddPlain(cache.GetGroup(kGroup, true), 1));
    ASSERT_TRUE(cache.Configure(kTile, kBackground));
    EXPECT_EQ(cache.PlainCount(), 1);
    ASSERT_TRUE(cache.Configure(kTile, Rgba{0, 0, 0, 255}));
    EXPECT_EQ(cache.PlainCount(), 0);
    EXPECT_EQ(cache.GroupCount(), 0u);
    ASSERT_TRUE(cache.AddPlain(cache.GetGroup(kGroup, true), 1));
    ASSERT_TRUE(cache.Configure(128, Rgba{0, 0, 0, 255}));
    EXPECT_EQ(cache.TileSize(), 128);
    EXPECT_EQ(cache.GroupCount(), 0u);
    EXPECT_FALSE(cache.Configure(5000, Rgba{0, 0, 0, 255}));
    EXPECT_FALSE(cache.Configure(0, Rgba{0, 0, 0, 255}));
}

TEST(TileCacheBudgets, FollowTheAllowance) {
    EXPECT_EQ(RenderTileCache::StoredBudget(1024 * 1024 * 4), 171);
    EXPECT_EQ(TilesBetweenTrims(1024), 21);
    EXPECT_EQ(TilesBetweenTrims(8192), 8);
}

TEST(TileCacheVictims, FarthestZoomFirstTiesToTheFront) {
    RenderTileCache::Group small, middle, large;
    for (RenderTileCache::Group* group : {&small, &middle, &large}) {
        group->stored = std::make_unique<std::map<std::uint64_t, TileBlob>>();
        group->stored->emplace(1, TileBlob{});
    }
    const auto key = [](std::uint64_t width) { return width << 32; };
    const auto walkOver = [&] {
        RenderTileCache::VictimWalk walk;
        walk.groups = {{key(1000), &small}, {key(4000), &middle}, {key(16000), &large}};
        walk.back = 2;
        return walk;
    };
    std::uint64_t victim = 0;
    RenderTileCache::VictimWalk walk = walkOver();
    EXPECT_EQ(RenderTileCache::PickVictim(walk, kTileStored, key(4000), victim), &small);  // 4 against 4
    EXPECT_EQ(victim, key(1000));
    // With the view at 2000 the 16000 group goes first (8 against 2); evicting as Trim does, the
    // walk goes on from where each side stopped and ends.
    walk = walkOver();
    std::vector<RenderTileCache::Group*> order;
    while (RenderTileCache::Group* group = RenderTileCache::PickVictim(walk, kTileStored, key(2000), victim)) {
        order.push_back(group);
        group->stored.reset();
    }
    EXPECT_EQ(order, (std::vector<RenderTileCache::Group*>{&large, &small, &middle}));
    walk = walkOver();
    EXPECT_EQ(RenderTileCache::PickVictim(walk, kTileOneColour, key(2000), victim), nullptr);
}

TEST_F(TileCache, TrimKeepsTheFrameTilesOfTheCurrentGroup) {
    // Plain tiles are cheap to make in numbers: fill the current group and an older one beyond
    // the plain budget.
    const std::uint64_t current = std::uint64_t{8000} << 32;
    const std::uint64_t older = std::uint64_t{2000} << 32;
    for (std::uint64_t tile = 0; tile < 5000; ++tile) {
        ASSERT_TRUE(cache.AddPlain(cache.GetGroup(current, true), tile));
        ASSERT_TRUE(cache.AddPlain(cache.GetGroup(older, true), tile));
    }
    const std::vector<std::uint64_t> frame{3, 4, 4999};
    cache.Trim(current, frame);
    // The older group is farther in zoom: it goes whole, which is enough.
    EXPECT_EQ(cache.GetGroup(older, false), nullptr);
    EXPECT_EQ(cache.PlainCount(), 5000);
    // Over budget with the current group alone: it keeps only the frame's tiles.
    for (std::uint64_t tile = 5000; tile < 9000; ++tile) {
        ASSERT_TRUE(cache.AddPlain(cache.GetGroup(current, true), tile));
    }
    cache.Trim(current, frame);
    EXPECT_EQ(cache.PlainCount(), 3);
    RenderTileCache::Group* kept = cache.GetGroup(current, false);
    ASSERT_NE(kept, nullptr);
    for (std::uint64_t tile : frame) {
        EXPECT_EQ(kept->Find(tile, nullptr, nullptr), kTilePlain) << tile;
    }
}

}  // namespace
}  // namespace Tavrik
