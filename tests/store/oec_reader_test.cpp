// The chart cell reader: opening and its checks, the index walks, feature records, geometry
// blocks and their assembly, hit tests and the coverage walk, on cells laid out record by record
// and on damaged copies of them.
#include "store/oec_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/reader.h"
#include "oec_test_cell.h"
#include "platform/resources.h"
#include "store/s57_dictionary.h"
#include "store_test_support.h"

namespace Tavrik {
namespace {

using test::OecTestCell;

// By the layout of the key entries this is FIDN 1, FIDS 2, AGEN 3. Adding a small number to it
// changes the FIDN part alone.
constexpr std::uint64_t kKey = 0x0003000200000001ULL;

// Fills in what an index walk needs and leaves the other descriptor fields at their defaults. The
// root kind tells what the root offset points at, an index node or directly an entry array, and
// the root count is the number of entries in it.
OecDescriptor Layer(std::int32_t classCode, std::uint8_t prim, std::uint8_t rootKind, std::int32_t rootOffset,
                    std::uint8_t rootCount, IntRect box)
{
    OecDescriptor descriptor;
    descriptor.classCode = classCode;
    descriptor.prim = prim;
    descriptor.rootKind = rootKind;
    descriptor.rootOffset = rootOffset;
    descriptor.rootCount = rootCount;
    descriptor.box = box;
    return descriptor;
}

// Writes the entries back to back, 13 bytes each. The array does not hold its own length; the
// count has to be given in the node entry or descriptor that points at it.
std::vector<std::uint8_t> PointBlock(const std::vector<OecPointEntry>& entries)
{
    std::vector<std::uint8_t> bytes;
    for (const OecPointEntry& entry : entries) AppendOecPointEntry(entry, bytes);
    return bytes;
}

// Appends a line or area: its edges, its geometry block and its record; returns its entry.
OecExtentEntry AppendShape(OecTestCell& cell, const std::vector<std::vector<IntPoint>>& edges,
                           const std::vector<std::uint8_t>& edgeFlags, const std::vector<std::int32_t>* rings,
                           const std::vector<std::pair<std::int32_t, std::string>>& attributes = {})
{
    std::vector<OecEdgeRef> refs;
    std::vector<IntPoint> all;
    for (const auto& edge : edges) {
        refs.push_back(cell.AppendEdge(edge));
        // The points of the edges are gathered just for the bounding box. Points where edges meet
        // are in here twice, which does not change the box.
        all.insert(all.end(), edge.begin(), edge.end());
    }
    std::vector<std::uint8_t> block;
    AppendOecGeometryBlock(0, edgeFlags, refs, rings, block);
    const std::int32_t offset = cell.Append(block);
    // The feature record has to follow its geometry block directly. The entry returned holds the
    // offset and size of the block and nothing about the record, which is found at their sum.
    cell.AppendFeature(kKey, attributes);
    return {BoundingRect(all), offset, static_cast<std::int32_t>(block.size())};
}

// Gives each test a temporary folder and one reader. Tests build a cell as bytes, change some of
// them if they test damage, and open the result through Opens.
class OecReaderTest : public ::testing::Test {
protected:
    // With the default name each saved cell replaces the one before it, so a test can go through
    // many damaged copies without gathering files.
    std::string Save(const std::vector<std::uint8_t>& bytes, const std::string& name = "cell.oec")
    {
        const std::string path = folder_.File(name);
        OecTestCell::Save(bytes, path);
        return path;
    }

    bool Opens(const std::vector<std::uint8_t>& bytes) { return cell_.Open(Save(bytes)); }

    // A cell of three layers: lines of class 30, areas of class 42, points of class 75 under a
    // root node with two entry arrays. Everything meets the point (100, 100).
    std::vector<std::uint8_t> ThreeLayers()
    {
        // The three descriptors take bytes 120 to 239, ahead of the data. Their number must be
        // given before anything is appended, because Append returns offsets that are stored in
        // other records.
        OecTestCell cell(3);
        const OecExtentEntry line = AppendShape(cell, {{{0, 100}, {200, 100}}}, {0}, nullptr);
        const OecExtentEntry area =
            AppendShape(cell, {{{0, 0}, {0, 1000}, {1000, 1000}}, {{1000, 1000}, {1000, 0}, {0, 0}}}, {0, 0}, nullptr);
        // The point layer is built from the bottom up, since each level stores offsets of the one
        // below: feature records, entry arrays, node, descriptor. Both entries of the near array
        // share one feature record.
        const std::int32_t near = cell.AppendFeature(kKey, {{116, "near"}});
        const std::int32_t far = cell.AppendFeature(kKey + 1, {{116, "far"}});
        const std::int32_t nearBlock = cell.Append(PointBlock({{100, 100, 0x12, near}, {300, 300, 0, near}}));
        const std::int32_t farBlock = cell.Append(PointBlock({{5000, 5000, 0, far}}));
        // The first byte of a node is the kind of what its entries point at, here point arrays.
        // Two of the eight possible entries are written, so the node is 1 + 2 * 21 = 43 bytes
        // long.
        std::vector<std::uint8_t> node = {kOecKindPoints};
        AppendOecNodeEntry({{100, 100, 300, 300}, nearBlock, 2}, node);
        AppendOecNodeEntry({{5000, 5000, 5000, 5000}, farBlock, 1}, node);
        const std::int32_t root = cell.Append(node);
        std::vector<std::uint8_t> lineEntries;
        AppendOecExtentEntry(line, lineEntries);
        std::vector<std::uint8_t> areaEntries;
        AppendOecExtentEntry(area, areaEntries);
        cell.descriptors[0] = Layer(30, kOecPrimLine, kOecKindLines, cell.Append(lineEntries), 1, line.box);
        cell.descriptors[1] = Layer(42, kOecPrimArea, kOecKindAreas, cell.Append(areaEntries), 1, area.box);
        cell.descriptors[2] = Layer(75, kOecPrimPoint, kOecKindNode, root, 2, {100, 100, 5000, 5000});
        cell.header.extent = {0, 0, 10, 20};
        return cell.Finish();
    }

    // Collects the point entries of a layer in walk order, limited to the rectangle when one is
    // given. A start call decides which entry arrays are visited, and each successful Next must
    // come before the entry is fetched.
    std::vector<OecPointEntry> WalkPoints(const OecDescriptor& descriptor, const IntRect* rect = nullptr)
    {
        OECFile::FeatureIterator walk;
        if (rect != nullptr) {
            walk.StartInRect(cell_.Stream(), descriptor, *rect);
        } else {
            walk.StartAll(cell_.Stream(), descriptor);
        }
        std::vector<OecPointEntry> entries;
        while (walk.Next()) {
            entries.emplace_back();
            walk.GetPointEntry(entries.back());
        }
        return entries;
    }

    test::TempFolder folder_;
    OECFile cell_;
};

TEST_F(OecReaderTest, OpensAndChecksTheDescriptors)
{
    const std::vector<std::uint8_t> good = ThreeLayers();
    ASSERT_TRUE(Opens(good));
    EXPECT_EQ(cell_.Descriptors().size(), 3u);
    EXPECT_EQ(cell_.Descriptors()[2].classCode, 75);
    EXPECT_EQ(cell_.Header().extent[3], 20.0);

    // One changed byte anywhere in the descriptors fails the CRC.
    for (std::size_t at = 120; at < 240; at += 7) {
        std::vector<std::uint8_t> bad = good;
        // One flipped bit is enough, since a CRC detects each single-bit change.
        bad[at] ^= 0x01;
        EXPECT_FALSE(Opens(bad)) << at;
        // The reader held a good cell before, so this also checks that a failed open leaves
        // nothing of the earlier cell open.
        EXPECT_FALSE(cell_.IsOpen());
    }
    // A short header, a wrong magic, and descriptor counts beyond the file or negative.
    EXPECT_FALSE(Opens(std::vector<std::uint8_t>(good.begin(), good.begin() + 119)));
    std::vector<std::uint8_t> bad = good;
    bad[1] = 'X';
    EXPECT_FALSE(Opens(bad));
    // The layer count stands at offset 92. With a count of 4 the bytes of a fourth descriptor do
    // exist, because more than 40 bytes of data follow the third, but the stored CRC covers three
    // records.
    for (std::int32_t count : {4, 1000000, -1}) {
        bad = good;
        std::memcpy(bad.data() + 92, &count, 4);
        EXPECT_FALSE(Opens(bad)) << count;
    }
    EXPECT_FALSE(cell_.Open(folder_.File("missing.oec")));
}

TEST_F(OecReaderTest, CellWithoutDescriptors)
{
    OecTestCell empty(0);
    std::vector<std::uint8_t> bytes = empty.Finish();
    ASSERT_TRUE(Opens(bytes));
    EXPECT_TRUE(cell_.Descriptors().empty());
    // Offset 108 is the lowest byte of the CRC. Without descriptors the computed value is 0, so
    // the stored one must be 0 as well.
    bytes[108] = 1;  // a stored CRC other than 0
    EXPECT_FALSE(Opens(bytes));
}

TEST_F(OecReaderTest, KeyBlockCountsFromItsFormatDate)
{
    OecTestCell cell(0);
    std::vector<std::uint8_t> block;
    AppendOecKeyBlockHead({1, 0, 0, 0}, block);
    AppendOecKeyEntry({kKey, 333}, block);
    cell.header.keyBlockOffset = cell.Append(block);
    // One day before the first format date that has a key block. The offset in the header is then
    // ignored: the reader reports 0 and refuses to read the block, yet the cell opens.
    cell.header.formatDate = 20170810;
    ASSERT_TRUE(Opens(cell.Finish()));
    EXPECT_EQ(cell_.KeyBlockOffset(), 0);
    OecKeyCounts counts;
    std::vector<OecKeyEntry> entries;
    EXPECT_FALSE(cell_.ReadKeyBlock(counts, entries));

    // The same cell is finished a second time with the format date as the sole change, so the
    // difference in behaviour comes from the date.
    cell.header.formatDate = 20170811;
    std::vector<std::uint8_t> bytes = cell.Finish();
    ASSERT_TRUE(Opens(bytes));
    ASSERT_TRUE(cell_.ReadKeyBlock(counts, entries));
    EXPECT_EQ(counts, (OecKeyCounts{1, 0, 0, 0}));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, kKey);
    EXPECT_EQ(entries[0].offset, 333);

    // Counts that the file does not hold are refused at open, before anything is sized for them.
    for (std::int32_t count : {2, -1, 0x7FFFFFFF}) {
        // The first count stands 8 bytes into the block, after the zero bytes. A count of 2 asks
        // for one more entry of 12 bytes than was written, and 0x7FFFFFFF entries would need about
        // 25 GB, which a 32-bit size could not hold.
        std::vector<std::uint8_t> bad = bytes;
        std::memcpy(bad.data() + cell.header.keyBlockOffset + 8, &count, 4);
        EXPECT_FALSE(Opens(bad)) << count;
    }
}

TEST_F(OecReaderTest, WalksSingleBlocksAndIndexNodes)
{
    ASSERT_TRUE(Opens(ThreeLayers()));
    const std::vector<OecPointEntry> points = WalkPoints(cell_.Descriptors()[2]);
    // The order follows the index: the near array with (100, 100) and (300, 300) comes first
    // because its node entry does, then the far array.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].x, 100);
    EXPECT_EQ(points[0].flags, 0x12);
    EXPECT_EQ(points[1].x, 300);
    EXPECT_EQ(points[2].x, 5000);

    OECFile::FeatureIterator walk;
    walk.StartAll(cell_.Stream(), cell_.Descriptors()[0]);
    // The root kind of this layer is a line array, so there is no node to go through and the root
    // itself is the one block.
    EXPECT_EQ(walk.BlockCount(), 1u);
    ASSERT_TRUE(walk.Next());
    OecExtentEntry line;
    walk.GetExtentEntry(line);
    EXPECT_EQ(line.box, (IntRect{0, 100, 200, 100}));
    EXPECT_FALSE(walk.Next());
    // Once the walk has ended, a further call must keep returning false and not start again or
    // read on.
    EXPECT_FALSE(walk.Next());
}

TEST_F(OecReaderTest, RectangleWalkComparesBoxesStrictlyAndPositionsInclusively)
{
    ASSERT_TRUE(Opens(ThreeLayers()));
    const OecDescriptor& points = cell_.Descriptors()[2];
    // The point (100, 100) on the rectangle's edge passes; the far point is not collected.
    IntRect rect{100, 100, 4000, 4000};
    std::vector<OecPointEntry> found = WalkPoints(points, &rect);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].x, 100);
    // Of a collected array only the positions inside pass.
    rect = {200, 200, 4000, 4000};
    found = WalkPoints(points, &rect);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].x, 300);
    // A rectangle that only touches the index box of the near block, or the layer box, yields
    // nothing.
    rect = {0, 0, 100, 100};
    EXPECT_TRUE(WalkPoints(points, &rect).empty());
    rect = {5000, 5000, 6000, 6000};
    EXPECT_TRUE(WalkPoints(points, &rect).empty());

    // A line whose box only touches the rectangle is not met.
    OECFile::FeatureIterator walk;
    // Descriptor 1 is the area layer with one entry, whose box is {0, 0, 1000, 1000}. A rectangle
    // ending at x = 0 touches it and one ending at x = 1 overlaps it. The same iterator is started
    // again for the second rectangle.
    rect = {-50, 0, 0, 500};
    walk.StartInRect(cell_.Stream(), cell_.Descriptors()[1], rect);
    EXPECT_FALSE(walk.Next());
    rect = {-50, 0, 1, 500};
    walk.StartInRect(cell_.Stream(), cell_.Descriptors()[1], rect);
    EXPECT_TRUE(walk.Next());
}

TEST_F(OecReaderTest, DamagedIndexEndsTheWalkCleanly)
{
    const std::vector<std::uint8_t> good = ThreeLayers();
    ASSERT_TRUE(Opens(good));
    // A copy is taken so that its fields can be damaged without changing the reader's own
    // descriptors.
    OecDescriptor descriptor = cell_.Descriptors()[2];
    const std::int32_t root = descriptor.rootOffset;

    // More entries than a node holds, or a node outside the file: nothing is collected.
    descriptor.rootCount = 9;
    EXPECT_TRUE(WalkPoints(descriptor).empty());
    descriptor.rootCount = 2;
    // Two entries need 1 + 2 * 21 = 43 bytes and 10 are left in the file.
    descriptor.rootOffset = static_cast<std::int32_t>(good.size()) - 10;
    EXPECT_TRUE(WalkPoints(descriptor).empty());
    descriptor.rootOffset = -5;
    EXPECT_TRUE(WalkPoints(descriptor).empty());

    // An entry array larger than the walk's buffer, or outside the file, ends the walk.
    OecDescriptor block = Layer(75, kOecPrimPoint, kOecKindPoints, root, 15, {});
    EXPECT_TRUE(WalkPoints(block).empty());
    block.rootCount = 2;
    block.rootOffset = static_cast<std::int32_t>(good.size()) - 5;
    EXPECT_TRUE(WalkPoints(block).empty());

    // A node whose entries all point back at itself: the depth bound and the node budget end
    // the walk, which then has no entry array to read.
    std::vector<std::uint8_t> cyclic = good;
    // The first byte of the node now says that its entries are nodes too. Entry i starts at root +
    // 1 + 21 * i, with its offset 16 bytes in and its count 20 bytes in; both entries get the
    // root's own offset and a count of 2.
    cyclic[static_cast<std::size_t>(root)] = kOecKindNode;
    for (int i = 0; i < 2; ++i) {
        std::memcpy(cyclic.data() + root + 1 + 21 * i + 16, &root, 4);
        cyclic[static_cast<std::size_t>(root + 1 + 21 * i + 20)] = 2;
    }
    // The damaged cell still opens because the CRC covers the descriptors and not the nodes, so
    // the walk has to protect itself. With two entries per node the visits would double at each
    // level, which is why a depth bound alone would not keep the work small.
    ASSERT_TRUE(Opens(cyclic));
    OECFile::FeatureIterator walk;
    walk.StartAll(cell_.Stream(), cell_.Descriptors()[2]);
    EXPECT_EQ(walk.BlockCount(), 0u);
    EXPECT_FALSE(walk.Next());
}

TEST_F(OecReaderTest, FeatureRecords)
{
    OecTestCell cell(0);
    GeomExtByte topmark(1);
    std::vector<std::uint8_t> tail;
    topmark.AppendTo(tail);
    // The record repeats attribute 116, has an empty value for 75, and ends with a geometry
    // extension and one reference, so one read covers the parts a record can have.
    const std::int32_t full = cell.AppendFeature(kKey, {{116, "A"}, {75, ""}, {116, "B"}, {133, "2.5m"}, {97, "1,3,31"}},
                                                 tail, {kKey + 7});
    const std::int32_t bare = cell.AppendFeature(kKey, {});
    // Extension type 9 is unknown. Such a record must stay readable, with no extension reported.
    const std::int32_t unknownTail = cell.AppendFeature(kKey, {}, {9, 1, 2});
    ASSERT_TRUE(Opens(cell.Finish()));

    OECFile::Feature feature;
    ASSERT_TRUE(feature.Read(cell_.Stream(), full));
    EXPECT_EQ(feature.Key(), kKey);
    std::string text;
    EXPECT_TRUE(feature.GetAttrText(116, text));
    EXPECT_EQ(text, "B");  // the later occurrence wins
    std::int32_t number = 0;
    bool isNull = false;
    // The return value says whether the attribute is present and isNull whether its value is
    // empty. Both must be looked at before the number is used.
    EXPECT_TRUE(feature.GetAttrInt(75, number, isNull));  // present, empty
    EXPECT_TRUE(isNull);
    double real = 0;
    EXPECT_TRUE(feature.GetAttrDouble(133, real, isNull));
    EXPECT_FALSE(isNull);
    // The number is taken from the start of the text "2.5m", and the letter after it is not an
    // error.
    EXPECT_EQ(real, 2.5);
    EXPECT_FALSE(feature.GetAttrInt(999, number, isNull));
    EXPECT_FALSE(feature.GetAttrInt(0, number, isNull));
    EXPECT_EQ(feature.References(0), (std::vector<std::uint64_t>{kKey + 7}));
    EXPECT_TRUE(feature.References(1).empty());
    ASSERT_NE(feature.GeomExt(), nullptr);
    EXPECT_EQ(static_cast<const GeomExtByte*>(feature.GeomExt())->value, 1);

    // The same object is read into again. The counts and null pointers below check that nothing of
    // the larger record before it remains.
    ASSERT_TRUE(feature.Read(cell_.Stream(), bare));
    EXPECT_EQ(feature.Length(), 14);
    EXPECT_EQ(feature.AttributeCount(), 0u);
    EXPECT_EQ(feature.GeomExt(), nullptr);
    ASSERT_TRUE(feature.Read(cell_.Stream(), unknownTail));
    EXPECT_EQ(feature.GeomExt(), nullptr);
}

TEST_F(OecReaderTest, ListAttributes)
{
    struct Case {
        const char* value;
        std::vector<int> flags;
    };
    // Commas and slashes both separate the numbers, and blanks and empty parts are passed over.
    // Numbers outside 0 to 31 have no flag and are dropped, so "2/40" sets flag 2 and "-1" sets
    // none.
    const std::vector<Case> cases = {
        {"1,3,31", {1, 3, 31}}, {"2/40", {2}}, {" 7 ", {7}}, {"-1", {}}, {"", {}}, {"4,,5", {4, 5}}};
    OecTestCell cell(0);
    std::vector<std::int32_t> offsets;
    for (const Case& c : cases) offsets.push_back(cell.AppendFeature(kKey, {{97, c.value}}));
    ASSERT_TRUE(Opens(cell.Finish()));
    OECFile::Feature feature;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(feature.Read(cell_.Stream(), offsets[i]));
        // The array is deliberately not initialised here, so the loop below passes reliably only
        // if GetAttrList writes all 32 flags, the cleared ones included.
        std::uint8_t flags[32];
        // The result is true for the empty text and for "-1" as well: it reports that the
        // attribute is present, not that a flag was set.
        EXPECT_TRUE(feature.GetAttrList(97, flags)) << cases[i].value;
        std::vector<int> set;
        for (int f = 0; f < 32; ++f) {
            if (flags[f] != 0) set.push_back(f);
        }
        EXPECT_EQ(set, cases[i].flags) << cases[i].value;
    }
}

TEST_F(OecReaderTest, DamagedFeatureRecordsAreRefused)
{
    OecTestCell cell(0);
    const std::int32_t record = cell.AppendFeature(kKey, {{116, "value"}});
    std::vector<std::uint8_t> good = cell.Finish();
    struct Damage {
        const char* what;
        std::size_t at;  // offset inside the record
        std::vector<std::uint8_t> bytes;
    };
    // Offsets are counted from the start of the record: its length at 0, the attribute count at
    // 12, the 2-byte value length at 18. The five letters of the value start at 20, so the
    // reference count follows at 18 + 2 + 5 = 25. A length of 13 is one below that of a record
    // without attributes.
    const std::vector<Damage> damages = {
        {"length 13", 0, {13, 0, 0, 0}},
        {"length past the file", 0, {0xFF, 0xFF, 0, 0}},
        {"negative length", 0, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"attribute count past the record", 12, {9, 0}},
        {"value length past the record", 18, {0xFF, 0x7F}},
        {"reference count past the record", 25, {3, 0}},
    };
    OECFile::Feature feature;
    for (const Damage& damage : damages) {
        std::vector<std::uint8_t> bad = good;
        std::copy(damage.bytes.begin(), damage.bytes.end(), bad.begin() + record + static_cast<std::int32_t>(damage.at));
        // The cell must open, since feature records are not covered by the CRC and are checked
        // when they are read.
        ASSERT_TRUE(Opens(bad)) << damage.what;
        EXPECT_FALSE(feature.Read(cell_.Stream(), record)) << damage.what;
        // A refused record leaves the object empty and not half filled, even when the damage lies
        // behind parts that could be read.
        EXPECT_EQ(feature.Length(), 0) << damage.what;
        EXPECT_EQ(feature.AttributeCount(), 0u) << damage.what;
    }
    ASSERT_TRUE(Opens(good));
    // Two bytes before the end of the file, not even the 4-byte length can be read.
    EXPECT_FALSE(feature.Read(cell_.Stream(), static_cast<std::int32_t>(good.size()) - 2));

    // A record that ends in a known extension ends with it: a length that reaches past the
    // extension, or one that cuts it, is not the length written.
    OecTestCell extended(0);
    std::vector<std::uint8_t> topmark;
    GeomExtByte(1).AppendTo(topmark);
    const std::int32_t withExtension = extended.AppendFeature(kKey, {}, topmark);
    // A second record follows so that a length one too large still lies within the file. The
    // refusal then comes from the extension and not from the end of the file.
    extended.AppendFeature(kKey + 1, {});
    good = extended.Finish();
    ASSERT_TRUE(Opens(good));
    ASSERT_TRUE(feature.Read(cell_.Stream(), withExtension));
    for (const std::int32_t change : {+1, -1}) {
        std::vector<std::uint8_t> bad = good;
        auto& lengthLowByte = bad[static_cast<std::size_t>(withExtension)];
        // The length of this short record is small, so changing its lowest byte by one needs no
        // carry into the next.
        lengthLowByte = static_cast<std::uint8_t>(lengthLowByte + change);
        ASSERT_TRUE(Opens(bad));
        EXPECT_FALSE(feature.Read(cell_.Stream(), withExtension)) << "length changed by " << change;
    }
}

TEST_F(OecReaderTest, AssemblesLinesEdgeByEdge)
{
    OecTestCell cell(0);
    // A reversed edge keeps its points in stored order in the file; the flag has them turned round
    // during assembly, so the line starts at (10, 10).
    const OecExtentEntry one = AppendShape(cell, {{{0, 0}, {10, 0}, {10, 10}}}, {kOecEdgeReversed}, nullptr);
    const OecExtentEntry two = AppendShape(cell, {{{0, 0}, {5, 0}}, {{5, 0}, {5, 5}}}, {0, 0}, nullptr);
    ASSERT_TRUE(Opens(cell.Finish()));

    OECFile::LineData line;
    OECFile::CoordBuffer coords;
    GeometryI geometry;
    // Reading and assembling are two steps: Read fetches the block with its flags and references,
    // and AssembleLine then fetches the points of each edge. The coordinate buffer is working
    // space that can be reused for the next shape.
    ASSERT_TRUE(line.Read(cell_.Stream(), one.offset, one.size));
    ASSERT_TRUE(cell_.AssembleLine(line, coords, geometry));
    ASSERT_EQ(geometry.PointCount(), 3);
    EXPECT_EQ(geometry.PartCount(), 0);  // a single part
    EXPECT_EQ(geometry.Points()[0], (IntPoint{10, 10}));  // reversed

    ASSERT_TRUE(line.Read(cell_.Stream(), two.offset, two.size));
    ASSERT_TRUE(cell_.AssembleLine(line, coords, geometry));
    // Each edge of a line becomes a part of its own and the parts are not joined, so 2 + 2 points
    // remain 4, and (5, 0) stands both at index 1 and at index 2.
    ASSERT_EQ(geometry.PointCount(), 4);  // the meeting point stands in both parts
    ASSERT_EQ(geometry.PartCount(), 2);
    EXPECT_EQ(geometry.PartSizes()[0], 2);
    EXPECT_EQ(geometry.Points()[2], (IntPoint{5, 0}));
}

TEST_F(OecReaderTest, AssemblesAreaRings)
{
    OecTestCell cell(0);
    // One ring: A forward (4 points), B reversed (3 points), C forward (2 points).
    const std::vector<std::vector<IntPoint>> edges = {
        {{0, 0}, {10, 0}, {10, 5}, {10, 10}}, {{0, 10}, {5, 10}, {10, 10}}, {{0, 10}, {0, 0}}};
    const OecExtentEntry ring = AppendShape(cell, edges, {0, kOecEdgeReversed, 0}, nullptr);
    const std::vector<std::int32_t> oneRing = {3};
    // A ring size counts edges, not points: this is one ring made of 3 edges.
    const OecExtentEntry counted = AppendShape(cell, edges, {0, kOecEdgeReversed, 0}, &oneRing);
    const std::vector<std::int32_t> twoRings = {1, 1};
    const OecExtentEntry rings =
        AppendShape(cell, {{{0, 0}, {9, 0}, {9, 9}, {0, 0}}, {{2, 2}, {3, 2}, {3, 3}, {2, 2}}}, {0, 0}, &twoRings);
    ASSERT_TRUE(Opens(cell.Finish()));

    OECFile::AreaData area;
    OECFile::CoordBuffer coords;
    GeometryI geometry;
    // The edges have 4 + 3 + 2 = 9 points. Unlike the parts of a line, the edges of a ring are
    // joined: (10, 10) and (0, 10), where two edges meet, are kept once, which leaves 7. The first
    // and last points stay equal and close the ring.
    const std::vector<IntPoint> expected = {{0, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 0}};
    // An area without a ring table and one whose table counts a single ring must give the same
    // geometry, with a part count of 0 for a single part.
    for (const OecExtentEntry& entry : {ring, counted}) {
        ASSERT_TRUE(area.Read(cell_.Stream(), entry.offset, entry.size));
        EXPECT_LE(area.ringCount, 1);
        ASSERT_TRUE(cell_.AssembleArea(area, coords, geometry));
        EXPECT_EQ(std::vector<IntPoint>(geometry.Points(), geometry.Points() + geometry.PointCount()), expected);
        EXPECT_EQ(geometry.PartCount(), 0);
    }
    ASSERT_TRUE(area.Read(cell_.Stream(), rings.offset, rings.size));
    EXPECT_EQ(area.ringCount, 2);
    ASSERT_TRUE(cell_.AssembleArea(area, coords, geometry));
    ASSERT_EQ(geometry.PartCount(), 2);
    // The ring table holds {1, 1}, one edge per ring, while the part sizes of the geometry count
    // points, 4 for each ring.
    EXPECT_EQ(geometry.PartSizes()[0], 4);
    EXPECT_EQ(geometry.PartSizes()[1], 4);
}

TEST_F(OecReaderTest, DamagedGeometryBlocksAreRefused)
{
    OecTestCell cell(0);
    const std::vector<std::int32_t> twoRings = {1, 1};
    const OecExtentEntry rings =
        AppendShape(cell, {{{0, 0}, {9, 0}, {9, 9}, {0, 0}}, {{2, 2}, {3, 2}, {3, 3}, {2, 2}}}, {0, 0}, &twoRings);
    const OecEdgeRef run = cell.AppendEdge({{1, 2}, {3, 4}});
    std::vector<std::uint8_t> good = cell.Finish();
    // The byte is added to the finished cell, so neither the header nor the CRC of the descriptors
    // changes and the cell still opens.
    good.push_back(0xAB);  // a stray byte after the run
    ASSERT_TRUE(Opens(good));

    OECFile::AreaData area;
    OECFile::LineData line;
    OECFile::CoordBuffer coords;
    GeometryI geometry;
    EXPECT_FALSE(line.Read(cell_.Stream(), rings.offset, 4));  // shorter than count and flags
    // Two edges need 4 bytes for the count, 4 for the flags and 2 * 8 for the references, 24 in
    // all.
    EXPECT_FALSE(line.Read(cell_.Stream(), rings.offset, 20));  // two references do not fit
    EXPECT_FALSE(area.Read(cell_.Stream(), rings.offset, rings.size - 4));  // ring table cut
    EXPECT_FALSE(line.Read(cell_.Stream(), static_cast<std::int32_t>(good.size()) - 8, 44));  // past the file
    // A run of 16 bytes holds two points; one of 20 bytes is no whole number of points, and a
    // run past the end of the file gives none.
    ASSERT_TRUE(coords.Read(cell_.Stream(), run.offset, 16));
    EXPECT_EQ(coords.Count(), 2);
    EXPECT_EQ(coords.points[1], (IntPoint{3, 4}));
    EXPECT_FALSE(coords.Read(cell_.Stream(), run.offset, 20));
    EXPECT_FALSE(coords.Read(cell_.Stream(), run.offset, -8));
    // This length is positive and a multiple of 8, so neither of those checks catches it. Added to
    // the offset it would overflow 32 bits, so the comparison with the file size must not be made
    // in that width.
    EXPECT_FALSE(coords.Read(cell_.Stream(), run.offset, 0x7FFFFFF8));

    // Ring sizes that claim more edges than the block has.
    std::vector<std::uint8_t> bad = good;
    const std::int32_t tooMany = 5;
    // The ring table starts after the line part of 24 bytes. Skipping its 4-byte count leads to
    // the size of the first ring, which now claims 5 of the 2 edges.
    std::memcpy(bad.data() + rings.offset + OecLineBlockSize(2) + 4, &tooMany, 4);
    ASSERT_TRUE(Opens(bad));
    // The block still has its proper length, so Read accepts it. Whether the ring sizes match the
    // edges shows during assembly, so callers must check that result too.
    ASSERT_TRUE(area.Read(cell_.Stream(), rings.offset, rings.size));
    EXPECT_FALSE(cell_.AssembleArea(area, coords, geometry));
    // A flag bit the writer never sets.
    bad = good;
    // Byte 4 of the block is the header flag, right after the edge count.
    bad[static_cast<std::size_t>(rings.offset) + 4] |= 0x80;
    ASSERT_TRUE(Opens(bad));
    EXPECT_FALSE(area.Read(cell_.Stream(), rings.offset, rings.size));
    // A negative edge count.
    bad = good;
    const std::int32_t negative = -1;
    std::memcpy(bad.data() + rings.offset, &negative, 4);
    ASSERT_TRUE(Opens(bad));
    EXPECT_FALSE(area.Read(cell_.Stream(), rings.offset, rings.size));
}

TEST_F(OecReaderTest, HitTestsListPointsThenLinesThenAreas)
{
    ASSERT_TRUE(Opens(ThreeLayers()));
    OECFile::HitList hits;
    // All three features meet this position: the point lies on it, the line passes through it
    // along y = 100, and the area contains it. The list puts points first even though the point
    // layer is the last of the three descriptors.
    cell_.HitTestPoint(hits, {100, 100}, 5.0);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0]->classCode, 75);
    EXPECT_EQ(hits[1]->classCode, 30);
    EXPECT_EQ(hits[2]->classCode, 42);
    OECFile::Feature feature;
    // A hit is read through the cell, so the cell it was found in has to be open still when the
    // feature or geometry is wanted.
    ASSERT_TRUE(hits[0]->ReadFeature(cell_, feature));
    std::string name;
    EXPECT_TRUE(feature.GetAttrText(116, name));
    EXPECT_EQ(name, "near");
    GeometryI geometry;
    ASSERT_TRUE(hits[1]->ReadGeometry(cell_, geometry));
    EXPECT_EQ(geometry.PointCount(), 2);
    ASSERT_TRUE(hits[2]->ReadFeature(cell_, feature));
    EXPECT_EQ(feature.Key(), kKey);

    // Inside the area only, away from its edges and the other features.
    cell_.HitTestPoint(hits, {500, 600}, 5.0);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->prim, kOecPrimArea);

    // No stored point of the line or the area lies in this rectangle: the line crosses it from
    // side to side and the area surrounds it. Testing the vertices alone would miss both.
    cell_.HitTestRect(hits, {90, 50, 150, 150});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0]->prim, kOecPrimPoint);
    EXPECT_EQ(hits[1]->prim, kOecPrimLine);
    EXPECT_EQ(hits[2]->prim, kOecPrimArea);
    cell_.HitTestRect(hits, {4000, 4000, 6000, 6000});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->point.x, 5000);
    OECFile::ClearHits(hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(OecReaderTest, CoverageAreasOrTheCellExtent)
{
    OECFile::Feature feature;
    OECFile::AreaData area;
    OECFile::CoordBuffer coords;
    GeometryI out;
    std::vector<std::int32_t> pointCounts;
    // Notes the number of points of each geometry passed on. Returning true asks for the walk to
    // go on.
    const auto collect = [&](const GeometryI& geometry) {
        pointCounts.push_back(geometry.PointCount());
        return true;
    };

    ASSERT_TRUE(Opens(ThreeLayers()));
    cell_.ForEachCoverageArea(feature, area, coords, out, collect, nullptr);
    // This cell has no coverage layer, so its extent is passed on instead, as a closed ring of
    // four corners and the first one again.
    ASSERT_EQ(pointCounts, (std::vector<std::int32_t>{5}));
    // The extent ends at 10 and 20 metres, which gives 1000 and 2000 here. Index 2 is the corner
    // opposite the first.
    EXPECT_EQ(out.Points()[2], (IntPoint{1000, 2000}));  // the extent in hundredths of a metre

    OecTestCell cell(1);
    const std::vector<std::vector<IntPoint>> square = {{{0, 0}, {0, 9}, {9, 9}, {9, 0}, {0, 0}}};
    std::vector<std::uint8_t> entries;
    AppendOecExtentEntry(AppendShape(cell, square, {0}, nullptr, {{18, "1"}}), entries);
    AppendOecExtentEntry(AppendShape(cell, square, {0}, nullptr, {{18, "2"}}), entries);
    AppendOecExtentEntry(AppendShape(cell, square, {0}, nullptr, {{18, "1"}}), entries);
    cell.descriptors[0] = Layer(kOecCoverageClass, kOecPrimArea, kOecKindAreas, cell.Append(entries), 3, {0, 0, 9, 9});
    ASSERT_TRUE(Opens(cell.Finish()));
    pointCounts.clear();
    cell_.ForEachCoverageArea(feature, area, coords, out, collect, nullptr);
    // Of the three areas the two with the value 1 in attribute 18 are passed on and the one with 2
    // is left out. As coverage was found, no extent ring is added.
    EXPECT_EQ(pointCounts, (std::vector<std::int32_t>{5, 5}));

    // The stop test ends the walk before anything is passed on.
    pointCounts.clear();
    // The result must stay empty altogether: a stopped walk does not fall back to the extent ring
    // either.
    cell_.ForEachCoverageArea(feature, area, coords, out, collect, [] { return true; });
    EXPECT_TRUE(pointCounts.empty());

    // A coverage record that cannot be read ends the walk; with no coverage found before it, the
    // extent ring still follows.
    OecTestCell broken(1);
    OecExtentEntry unreadable = AppendShape(broken, square, {0}, nullptr, {{18, "1"}});
    // The offset and the block stay intact. Only the size is wrong, and the feature record is
    // looked for at offset plus size.
    unreadable.size = 1 << 30;  // the record would lie past the end of the file
    entries.clear();
    AppendOecExtentEntry(unreadable, entries);
    AppendOecExtentEntry(AppendShape(broken, square, {0}, nullptr, {{18, "1"}}), entries);
    broken.descriptors[0] = Layer(kOecCoverageClass, kOecPrimArea, kOecKindAreas, broken.Append(entries), 2, {0, 0, 9, 9});
    ASSERT_TRUE(Opens(broken.Finish()));
    pointCounts.clear();
    cell_.ForEachCoverageArea(feature, area, coords, out, collect, nullptr);
    ASSERT_EQ(pointCounts, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(out.Points()[0], out.Points()[4]);  // the closed extent ring
}

}  // namespace
}  // namespace Tavrik

namespace Tavrik {
namespace {

// The getters of the feature being drawn: attributes by acronym through the program's dictionary.
TEST(OecCurrentFeature, GettersByAcronymAndCode)
{
    const auto resource = FindResource("IDR_TAVRIK_DICT");
    if (resource.empty()) GTEST_SKIP() << "the build did not embed the dictionary";
    // The dictionary is shared by the whole program. It is loaded here only if it is empty, and
    // cleared at the end only in that case, so that other tests find it as it was.
    const bool wasEmpty = g_dictionary.Classes().empty();
    if (wasEmpty) {
        MemReader reader(resource);
        ASSERT_TRUE(g_dictionary.Load(&reader));
    }
    test::TempFolder folder;
    OecTestCell cell(0);
    const std::int32_t offset = cell.AppendFeature(1, {{179, "12.5"}, {18, ""}, {97, "1/3"}});
    OecTestCell::Save(cell.Finish(), folder.File("cell.oec"));
    OECFile file;
    ASSERT_TRUE(file.Open(folder.File("cell.oec")));
    // The getters below have no feature argument; they work on this global record, which must
    // therefore be read first.
    ASSERT_TRUE(g_currentFeature.Read(file.Stream(), offset));

    double value = 0;
    bool isNull = false;
    // The acronym is turned into the attribute code through the dictionary, here 179, and the
    // value is then looked up in the current feature.
    EXPECT_TRUE(CurrentFeatureAttrDouble("VALSOU", value, isNull));
    EXPECT_FALSE(isNull);
    EXPECT_EQ(value, 12.5);
    EXPECT_TRUE(CurrentFeatureAttrDouble("CATCOV", value, isNull));  // present, empty
    EXPECT_TRUE(isNull);
    EXPECT_FALSE(CurrentFeatureAttrDouble("DRVAL1", value, isNull));  // absent
    // An acronym the dictionary does not know gives the same answer as an attribute the feature
    // does not have.
    EXPECT_FALSE(CurrentFeatureAttrDouble("NOSUCH", value, isNull));  // unknown acronym
    std::uint8_t flags[32];
    // The list getter takes the code directly and so does not need the dictionary.
    EXPECT_TRUE(CurrentFeatureAttrList(97, flags));
    EXPECT_EQ(flags[1] + flags[3], 2);
    // The global record would otherwise keep this feature for whatever runs afterwards.
    g_currentFeature.Clear();
    if (wasEmpty) g_dictionary.Clear();
}

}  // namespace
}  // namespace Tavrik
