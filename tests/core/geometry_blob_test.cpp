/*
 * Pins the byte layout of stored geometry and the checks made when reading it. A blob holds the
 * point count, the part count, the part sizes if there are at least two parts, the x and y pairs,
 * and finally one kind byte. One table of shapes drives both directions: the bytes written are
 * compared with hand-made ones, then read back as a view into the blob and as an owned copy. The
 * remaining tests cover shapes that must not be written and blobs that must not be read.
 */
#include "core/geometry_blob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/geometry_buffer.h"

namespace {

using Tavrik::GeometryI;
using Tavrik::IntPoint;
using Tavrik::ShapeRef;
using Bytes = std::vector<std::uint8_t>;

// Expected blob: the given int32 values little-endian, then the kind byte.
Bytes Blob(std::initializer_list<std::int32_t> values, std::uint8_t kind) {
    Bytes out;
    for (const std::int32_t v : values) {
        // The shifts work on the unsigned value and so give the same bytes on any host; -4 becomes
        // FC FF FF FF.
        const auto u = static_cast<std::uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<std::uint8_t>(u >> shift));
        }
    }
    out.push_back(kind);
    return out;
}

// A shape with the bytes it must produce. It owns the points and parts that ViewOf refers to.
struct BlobCase {
    std::string name;
    std::uint8_t kind;
    std::vector<IntPoint> points;
    std::vector<std::int32_t> parts;  // empty: part count 0
    Bytes expected;
};

std::vector<BlobCase> BlobCases() {
    // Only kind 3 is treated as rings. A ring whose last point differs from its first gets the
    // first one again, and is then padded with it to at least three points. With sizes {4, 3} the
    // first ring is closed and stays, the second grows to 4, so the counts become 8 points and
    // sizes 4, 4. A single part keeps its count of 1 but no size is written for it.
    const IntPoint p0{1, 2};
    const IntPoint p1{30, -4};
    const IntPoint p2{7, 800};
    return {
        {"open ring closes on its first point", 3, {p0, p1, p2}, {},
         Blob({4, 0, 1, 2, 30, -4, 7, 800, 1, 2}, 3)},
        {"closed ring is kept", 3, {p0, p1, p2, p0}, {}, Blob({4, 0, 1, 2, 30, -4, 7, 800, 1, 2}, 3)},
        {"two-point ring gets its first point again", 3, {p0, p1}, {}, Blob({3, 0, 1, 2, 30, -4, 1, 2}, 3)},
        {"one-point ring is tripled", 3, {p0}, {}, Blob({3, 0, 1, 2, 1, 2, 1, 2}, 3)},
        {"single part count is stored unchanged", 3, {p0, p1}, {2}, Blob({3, 1, 1, 2, 30, -4, 1, 2}, 3)},
        {"each ring padded on its own", 3, {{0, 0}, {9, 0}, {9, 9}, {0, 0}, p0, p1, p2}, {4, 3},
         Blob({8, 2, 4, 4, 0, 0, 9, 0, 9, 9, 0, 0, 1, 2, 30, -4, 7, 800, 1, 2}, 3)},
        {"lines are stored unchanged", 2, {p0, p1, p2, p0}, {2, 2}, Blob({4, 2, 2, 2, 1, 2, 30, -4, 7, 800, 1, 2}, 2)},
        {"open point set is not closed", 1, {p0, p1}, {}, Blob({2, 0, 1, 2, 30, -4}, 1)},
    };
}

// The result borrows the vectors of `c` and is valid only as long as `c` lives and is unchanged.
// No parts are passed as a null pointer with count 0.
ShapeRef ViewOf(const BlobCase& c) {
    return ShapeRef{c.kind, static_cast<std::int32_t>(c.points.size()), static_cast<std::int32_t>(c.parts.size()),
                    c.parts.empty() ? nullptr : c.parts.data(), c.points.data()};
}

TEST(GeometryBlob, WritesThePinnedBytes) {
    for (const BlobCase& c : BlobCases()) {
        SCOPED_TRACE(c.name);
        Bytes out{0xAA};  // the blob is appended after what the vector holds
        // The return value is the number of bytes appended, not the size of the vector, which
        // already held one byte.
        EXPECT_EQ(ViewOf(c).Serialize(out), c.expected.size());
        ASSERT_EQ(out.size(), c.expected.size() + 1);
        EXPECT_EQ(out[0], 0xAA);
        EXPECT_EQ(Bytes(out.begin() + 1, out.end()), c.expected);
    }
}

TEST(GeometryBlob, LengthsOfTheDocumentedExamples) {
    // A line of two points: 02 00 00 00, 00 00 00 00, the points, 02.
    const std::vector<IntPoint> line{{0x01020304, -1}, {5, 6}};
    Bytes out;
    // 25 bytes are two counts (8), two points (16) and the kind (1). The value 0x01020304 makes
    // the byte order visible.
    ASSERT_EQ((ShapeRef{2, 2, 0, nullptr, line.data()}.Serialize(out)), 25u);
    const Bytes expected{0x02, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF,
                         0xFF, 5,    0, 0, 0, 6, 0, 0, 0, 0x02};
    EXPECT_EQ(out, expected);

    // Rings of 4 (closed) and 3 (open) points: 8 + 8 + 64 + 1 bytes.
    const std::vector<IntPoint> rings{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {6, 6}};
    const std::vector<std::int32_t> sizes{4, 3};
    out.clear();
    // The 64 bytes are eight points, not seven, because the open ring gets its closing point.
    EXPECT_EQ((ShapeRef{3, 7, 2, sizes.data(), rings.data()}.Serialize(out)), 81u);
}

TEST(GeometryBlob, NothingWithoutPointsOrWithPartsThatMissThePoints) {
    const std::vector<IntPoint> pts{{1, 1}, {2, 2}, {3, 3}};
    const std::vector<std::int32_t> shortSizes{1, 1};
    const std::vector<std::int32_t> negative{4, -1};
    // In turn: no points, a null point array, sizes that add up to 2 for 3 points, sizes 4 and -1
    // that do add up to 3 but include a negative one, and two parts without a size array.
    const std::vector<ShapeRef> shapes{
        {2, 0, 0, nullptr, pts.data()},
        {2, 3, 0, nullptr, nullptr},
        {3, 3, 2, shortSizes.data(), pts.data()},
        {3, 3, 2, negative.data(), pts.data()},
        {2, 3, 2, nullptr, pts.data()},
    };
    for (const ShapeRef& s : shapes) {
        Bytes out;
        EXPECT_EQ(s.Serialize(out), 0u);
        EXPECT_TRUE(out.empty());
    }
}

TEST(GeometryBlob, ReadsBackAsViewAndAsCopy) {
    for (const BlobCase& c : BlobCases()) {
        SCOPED_TRACE(c.name);
        Bytes blob;
        ViewOf(c).Serialize(blob);

        ShapeRef view;
        // The view points into `blob`, so the vector must stay alive and unchanged while the view
        // is used.
        ASSERT_TRUE(Tavrik::ViewGeometryBlob(blob, view));
        EXPECT_EQ(view.kind, c.kind);
        EXPECT_TRUE(view.IsValid());
        // Part counts 0 and 1 both read as 0, as one part needs no list of sizes.
        EXPECT_EQ(view.partCount, c.parts.size() < 2 ? 0 : static_cast<std::int32_t>(c.parts.size()));
        // Closing and padding only repeat existing points, so the bounds stay those of the
        // original shape.
        EXPECT_EQ(view.Bounds(), ViewOf(c).Bounds());
        EXPECT_EQ(view.points[0], c.points[0]);

        // A copy reads any alignment: place the blob one byte off.
        Bytes shifted(1, 0);
        shifted.insert(shifted.end(), blob.begin(), blob.end());
        // Starts one byte into the vector's storage, where the int32 values are no longer aligned.
        const std::span<const std::uint8_t> odd(shifted.data() + 1, blob.size());
        GeometryI copy;
        std::uint8_t kind = 0;
        ASSERT_TRUE(Tavrik::DecodeGeometryBlob(odd, copy, kind));
        EXPECT_EQ(kind, c.kind);
        ASSERT_EQ(copy.PointCount(), view.pointCount);
        EXPECT_EQ(std::memcmp(copy.Points(), view.points, sizeof(IntPoint) * view.pointCount), 0);
        ASSERT_EQ(copy.PartCount(), view.partCount);
        Bytes again;
        copy.View(kind).Serialize(again);
        // A stored blob writes itself back unchanged, except that part count 1 reads as 0.
        if (c.parts.size() != 1) {
            // Writing is stable: rings that were closed the first time are not extended again.
            EXPECT_EQ(again, blob);
        }
    }
}

TEST(GeometryBlob, RejectsBlobsWhoseCountsDoNotMatchTheirLength) {
    // Two points in two parts of one point each; several cases below are damaged forms of it.
    const Bytes good = Blob({2, 2, 1, 1, 0, 0, 1, 1}, 2);
    // The length must fit exactly, so one byte too many is refused like one too few. Sizes 3 and
    // -1 add up to the point count of 2 and still fail. The huge count needs more than 17 billion
    // bytes for its points, a product that does not fit in 32 bits.
    struct Bad {
        std::string name;
        Bytes blob;
    } cases[] = {
        {"empty", {}},
        {"header only", Bytes(good.begin(), good.begin() + 8)},
        {"one byte short", Bytes(good.begin(), good.end() - 1)},
        {"one byte long", [&] { Bytes b = good; b.push_back(0); return b; }()},
        {"negative point count", Blob({-1, 0}, 2)},
        {"part sizes not covering the points", Blob({2, 2, 1, 2, 0, 0, 1, 1}, 2)},
        {"negative part size", Blob({2, 2, 3, -1, 0, 0, 1, 1}, 2)},
        {"huge point count", Blob({0x7FFFFFFF, 0, 1, 1}, 1)},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with recognizable values to show whether a refused blob has written to it.
        ShapeRef view{9, 9, 9, nullptr, nullptr};
        EXPECT_FALSE(Tavrik::ViewGeometryBlob(c.blob, view));
        EXPECT_EQ(view.kind, 9) << "a refused blob leaves the view alone";
        GeometryI copy;
        std::uint8_t kind = 0;
        EXPECT_FALSE(Tavrik::DecodeGeometryBlob(c.blob, copy, kind));
    }
}

TEST(GeometryBlob, ViewRefusesMisalignedBytes) {
    // The leading byte moves the blob to an odd address. A view hands out pointers to int32 data
    // inside the bytes and needs their alignment, while decoding copies and does not.
    Bytes blob(1, 0);
    const std::vector<IntPoint> pts{{1, 1}, {2, 2}};
    ShapeRef{2, 2, 0, nullptr, pts.data()}.Serialize(blob);
    ShapeRef view;
    EXPECT_FALSE(Tavrik::ViewGeometryBlob(std::span<const std::uint8_t>(blob.data() + 1, blob.size() - 1), view));
}

}  // namespace
