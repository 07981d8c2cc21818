// The chart cell writer: the layout of written cells read back byte by byte and through the cell
// reader, sharing of sounding records and edges, identical bytes for identical content, and
// failures that leave an existing cell untouched.
#include "s57/oec_writer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "core/byte_buffer.h"
#include "store/oec_file.h"
#include "tests/s57/oec_cell_fixture.h"

namespace {

using namespace Tavrik;
using TavrikTest::OecCellFixture;

// Each test fills an OecCellFixture, has it write a file into a folder of its own, and checks the
// result in two ways: raw values at fixed byte offsets, and through OECFile. The reader's path
// runs from a layer's descriptor through a feature walk to index entries, whose offsets lead to
// the feature records. Offsets taken from the reader are also used to index the raw bytes, so
// cell_ and the loaded bytes must come from the same write. Layout numbers such as 13, 17 and 21
// bytes per entry are written out here on purpose of comparison, so a change of the format has to
// be followed in these tests.
constexpr int32_t kObjnam = 116;

class OecWriterTest : public ::testing::Test {
protected:
    // The process id and the test name together keep test processes that run at the same time, and
    // tests of one process, out of each other's folders.
    OecWriterTest()
        : folder_(std::filesystem::temp_directory_path() /
                  ("oec_writer_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::create_directories(folder_);
    }
    // The body runs before the members are destroyed, so the folder is removed while cell_ may
    // still hold a file in it open. POSIX allows an open file to be unlinked.
    ~OecWriterTest() override { std::filesystem::remove_all(folder_); }

    std::string Path(const std::string& name = "cell.oec") const { return (folder_ / name).string(); }

    // A file that cannot be opened gives an empty vector, not an error, so a missing cell shows up
    // as a size or content mismatch in the caller.
    static std::vector<uint8_t> Load(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // There is no range check: offset + sizeof(T) must lie within bytes. Offsets that come out of
    // the file itself are therefore only as good as the checks made before them.
    template <typename T>
    static T At(const std::vector<uint8_t>& bytes, size_t offset)
    {
        return LoadLE<T>(bytes.data() + offset);
    }

    // Writes, opens with the reader and returns the bytes.
    std::vector<uint8_t> WriteAndOpen(const OecCellFixture& fixture)
    {
        // EXPECT and not ASSERT, because ASSERT macros need a function that returns void. After a
        // failed write or open the function goes on and the caller still runs its own checks.
        EXPECT_TRUE(fixture.Write(Path()));
        EXPECT_TRUE(cell_.Open(Path()));
        return Load(Path());
    }

    std::filesystem::path folder_;
    // Holds the cell opened last. Walks and record reads go through its stream, so opening another
    // file changes what they refer to.
    OECFile cell_;
};

TEST_F(OecWriterTest, CellWithoutLocatedFeatures)
{
    OecCellFixture fixture;
    const std::vector<uint8_t> bytes = WriteAndOpen(fixture);
    // 120 bytes come before the first section, and a key block without entries takes 24 more. The
    // plain features and the rule table are empty, so their offsets and that of the key block all
    // equal 120.
    ASSERT_EQ(bytes.size(), 144u);
    EXPECT_EQ(At<int32_t>(bytes, 92), 0);    // no layers
    EXPECT_EQ(At<uint32_t>(bytes, 108), 0u);  // CRC of nothing
    EXPECT_EQ(At<int32_t>(bytes, 100), 120);  // plain features
    EXPECT_EQ(At<int32_t>(bytes, 8), 120);    // rule table
    EXPECT_EQ(At<int32_t>(bytes, 12), 0);
    EXPECT_EQ(At<int32_t>(bytes, 112), 120);  // key block
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 120, bytes.end()), std::vector<uint8_t>(24, 0));
    EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
}

TEST_F(OecWriterTest, HeaderPlainFeaturesRulesAndKeyBlock)
{
    OecCellFixture fixture;
    fixture.header.name = "US4MD81M.000";
    fixture.header.edition = 3;
    fixture.header.update = 0;
    fixture.header.updateDate = "20240315";
    fixture.header.issueDate = "20240401";
    fixture.header.scale = 80000;
    fixture.header.somf = 10;
    fixture.header.extent[0] = -8500000.25;
    fixture.header.extent[3] = 4700000.5;
    fixture.header.agency = 550;
    fixture.header.usage = 4;
    fixture.header.product = 1;
    fixture.sphere = 1;
    // Eleven bytes, not a multiple of four, so that the check of the key block's offset below also
    // shows that no padding follows the rule table.
    fixture.ruleBlock = {1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0};
    fixture.AddPlain(302, {{kObjnam, "meta"}});
    fixture.AddPlain(306);
    fixture.AddPoint(75, 10, 20, {{kObjnam, "light"}});
    const std::vector<uint8_t> bytes = WriteAndOpen(fixture);

    // The name field ends where the edition begins, 16 + 8 = 24, so just the eight characters
    // before the extension are compared.
    EXPECT_EQ(std::memcmp(bytes.data() + 16, "US4MD81M", 8), 0);
    EXPECT_EQ(At<uint16_t>(bytes, 24), 3);
    EXPECT_EQ(At<uint16_t>(bytes, 26), 0);
    EXPECT_EQ(At<int32_t>(bytes, 52), 80000);
    EXPECT_EQ(At<double>(bytes, 60), -8500000.25);
    EXPECT_EQ(At<double>(bytes, 84), 4700000.5);
    EXPECT_EQ(At<uint16_t>(bytes, 104), 550);
    EXPECT_EQ(bytes[106], 4);
    EXPECT_EQ(bytes[3], 1);
    EXPECT_EQ(At<int32_t>(bytes, 116), 1);
    EXPECT_EQ(cell_.Header().projection, 1);

    // Plain features: the class codes, then the records.
    const int32_t plain = At<int32_t>(bytes, 100);
    EXPECT_EQ(At<int32_t>(bytes, 96), 2);
    EXPECT_EQ(At<int32_t>(bytes, plain), 302);
    EXPECT_EQ(At<int32_t>(bytes, plain + 4), 306);
    OECFile::Feature feature;
    // Two class codes of 4 bytes each come first, which puts the first record at plain + 8.
    ASSERT_TRUE(feature.Read(cell_.Stream(), plain + 8));
    std::string text;
    EXPECT_TRUE(feature.GetAttrText(kObjnam, text));
    EXPECT_EQ(text, "meta");
    // A record takes 4 bytes more than Length() reports, hence the extra 4 to reach the next one.
    // The argument is computed from the first record before Read overwrites the same object with
    // the second.
    ASSERT_TRUE(feature.Read(cell_.Stream(), plain + 8 + 4 + feature.Length()));
    EXPECT_EQ(feature.AttributeCount(), 0u);

    // The rule table as given, then the key block, which ends the file.
    const int32_t rules = At<int32_t>(bytes, 8);
    EXPECT_EQ(At<int32_t>(bytes, 12), 11);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + rules, bytes.begin() + rules + 11), fixture.ruleBlock);
    const int32_t keys = At<int32_t>(bytes, 112);
    EXPECT_EQ(keys, rules + 11);
    // 24 bytes of key block head plus 12 for its single entry. The two plain features get no
    // entry; only the light does.
    EXPECT_EQ(bytes.size(), static_cast<size_t>(keys + 24 + 12));
    OecKeyCounts counts;
    std::vector<OecKeyEntry> entries;
    ASSERT_TRUE(cell_.ReadKeyBlock(counts, entries));
    EXPECT_EQ(counts, (OecKeyCounts{1, 0, 0, 0}));
    // A point entry takes 13 bytes, so with one entry in the root array the light's record starts
    // at rootOffset + 13.
    EXPECT_EQ(entries[0].offset, cell_.Descriptors()[0].rootOffset + 13);  // the record after the one entry
}

// Covers both sides of the limit of eight entries in an array: up to there the descriptor's root
// is the point array itself, beyond it the root is a node whose entries lead to arrays.
TEST_F(OecWriterTest, EightPointsNeedNoNodeRecordAndNineDo)
{
    for (int count : {8, 9}) {
        OecCellFixture fixture;
        for (int i = 0; i < count; ++i) fixture.AddPoint(75, 100 * i, 50 * (i % 3), {{kObjnam, std::to_string(i)}}, 4);
        // The second pass writes over the file of the first at the same path and opens cell_ on it
        // again, so descriptors must be fetched anew in each pass.
        const std::vector<uint8_t> bytes = WriteAndOpen(fixture);
        ASSERT_EQ(cell_.Descriptors().size(), 1u);
        const OecDescriptor& layer = cell_.Descriptors()[0];
        // The single layer descriptor takes 40 bytes after the 120 before it: 120 + 40 = 160.
        EXPECT_EQ(layer.rootOffset, 160);
        if (count == 8) {
            EXPECT_EQ(layer.rootKind, kOecKindPoints);
            EXPECT_EQ(layer.rootCount, 8);
            // The record offset is at byte 9 of a 13-byte entry. For the first point it must be
            // 160 + 8 * 13 = 264, just past the eight entries.
            EXPECT_EQ(At<int32_t>(bytes, 160 + 9), 160 + 8 * 13);  // the first record follows the array
        } else {
            EXPECT_EQ(layer.rootKind, kOecKindNode);
            EXPECT_EQ(layer.rootCount, 2);
            EXPECT_EQ(bytes[160], kOecKindPoints);  // the node's entries name point arrays
            // A node is one kind byte and 21 bytes per entry, here 1 + 2 * 21 = 43. The child
            // offset lies 16 bytes into an entry, so that of the first entry is at 160 + 1 + 16,
            // and it must hold 160 + 43 = 203.
            EXPECT_EQ(At<int32_t>(bytes, 160 + 17), 160 + 43);  // the first array follows the node
        }
        // x runs in steps of 100 from 0, so the right edge is 700 for eight points and 800 for
        // nine; y cycles through 0, 50 and 100.
        EXPECT_EQ(layer.box, (IntRect{0, 0, 100 * (count - 1), 100}));
        OECFile::FeatureIterator walk;
        walk.StartAll(cell_.Stream(), layer);
        std::set<std::string> names;
        OECFile::Feature feature;
        while (walk.Next()) {
            OecPointEntry entry;
            walk.GetPointEntry(entry);
            EXPECT_EQ(entry.flags, 4);  // QUAPOS
            ASSERT_TRUE(feature.Read(cell_.Stream(), entry.offset));
            std::string name;
            ASSERT_TRUE(feature.GetAttrText(kObjnam, name));
            // The name was made from the index that also gave the x position, so this ties each
            // index entry to its own record: a swapped offset would read a valid record but the
            // wrong number.
            EXPECT_EQ(entry.x, 100 * std::stoi(name));
            names.insert(name);
        }
        EXPECT_EQ(names.size(), static_cast<size_t>(count));
    }
}

TEST_F(OecWriterTest, SoundingRecordIsWrittenOnce)
{
    OecCellFixture fixture;
    std::vector<SoundingPoint> soundings;
    // The multipliers scatter positions and depths so that neither follows the order of adding.
    // For i = 2 this gives x 74, y 182 and depth 106 % 97 = 9.
    for (int i = 0; i < 30; ++i) soundings.push_back({(i * 37) % 1000, (i * 91) % 1000, (i * 53) % 97});
    fixture.AddSoundings(soundings, 5);
    WriteAndOpen(fixture);
    ASSERT_EQ(cell_.Descriptors().size(), 1u);
    EXPECT_EQ(cell_.Descriptors()[0].rootKind, kOecKindNode);

    OECFile::FeatureIterator walk;
    walk.StartAll(cell_.Stream(), cell_.Descriptors()[0]);
    EXPECT_GE(walk.BlockCount(), 3u);
    // A set for the offsets, to show that all entries share one record, but a multiset for the
    // depths, so that a sounding lost or returned twice is noticed.
    std::set<int32_t> offsets;
    std::multiset<int32_t> depths;
    int entries = 0;
    while (walk.Next()) {
        OecSoundingEntry entry;
        walk.GetSoundingEntry(entry);
        offsets.insert(entry.offset);
        depths.insert(entry.depth);
        // 0x85 is the QUAPOS value 5 with the low-accuracy bit 0x80 added.
        EXPECT_EQ(entry.flags, 0x85) << "QUAPOS 5 is of low accuracy";
        ++entries;
    }
    EXPECT_EQ(entries, 30);
    EXPECT_EQ(offsets.size(), 1u);
    std::multiset<int32_t> expected;
    for (const auto& s : soundings) expected.insert(s.z);
    EXPECT_EQ(depths, expected);

    // Inside each array the depths ascend.
    std::vector<uint8_t> bytes = Load(Path());
    const int32_t root = cell_.Descriptors()[0].rootOffset;
    // The kind byte of the root names what its children are. It must say sounding arrays before
    // the loop below may step through them as 17-byte entries; children that were nodes would be
    // misread.
    ASSERT_EQ(bytes[static_cast<size_t>(root)], kOecKindSoundings);
    for (int i = 0; i < cell_.Descriptors()[0].rootCount; ++i) {
        const OecNodeEntry child = DecodeOecNodeEntry(bytes.data() + root + 1 + 21 * i);
        for (int j = 1; j < child.count; ++j) {
            // The depth is at byte 8 of a 17-byte entry. Neighbours j - 1 and j are compared
            // within one child only, as no order holds from one array to the next.
            EXPECT_LE(At<int32_t>(bytes, static_cast<size_t>(child.offset + 17 * (j - 1) + 8)),
                      At<int32_t>(bytes, static_cast<size_t>(child.offset + 17 * j + 8)));
        }
    }
    OecKeyCounts counts;
    std::vector<OecKeyEntry> keys;
    ASSERT_TRUE(cell_.ReadKeyBlock(counts, keys));
    // Thirty soundings make one key, because keys count records and not index entries. It falls in
    // the second count, where a point feature falls in the first.
    EXPECT_EQ(counts, (OecKeyCounts{0, 1, 0, 0}));
    EXPECT_EQ(keys[0].offset, *offsets.begin());
}

TEST_F(OecWriterTest, SharedEdgesAreStoredOnceWithTheirFlags)
{
    OecCellFixture fixture;
    // The references are used after further edges have been added, so the fixture has to keep its
    // edges at fixed addresses. Sharing is by the same edge object, passed to two areas and a
    // line.
    const EdgeGeom& shared = fixture.Edge({{0, 0}, {0, 100}}, 4);
    const EdgeGeom& west = fixture.Edge({{0, 100}, {-100, 50}, {0, 0}});
    const EdgeGeom& east = fixture.Edge({{0, 0}, {100, 50}, {0, 100}});
    // West area: shared forward, west forward. East area: east forward, shared reversed.
    fixture.AddArea(42, {&shared, &west}, {2}, {1, 1}, {1, 2});
    fixture.AddArea(42, {&east, &shared}, {2}, {1, 2}, {3, 1});
    fixture.AddLine(30, {&shared}, {1}, {1});
    WriteAndOpen(fixture);
    ASSERT_EQ(cell_.Descriptors().size(), 2u);  // lines (30), then areas (42)

    std::vector<OecEdgeRef> sharedRefs;
    std::set<int32_t> edgeOffsets;
    std::vector<std::vector<uint8_t>> flags;
    for (const OecDescriptor& layer : cell_.Descriptors()) {
        OECFile::FeatureIterator walk;
        walk.StartAll(cell_.Stream(), layer);
        while (walk.Next()) {
            OecExtentEntry entry;
            walk.GetExtentEntry(entry);
            OECFile::AreaData area;
            // The entry's offset leads to the edge list, which is entry.size bytes long; the
            // feature record follows directly, at offset + size.
            ASSERT_TRUE(area.Read(cell_.Stream(), entry.offset, entry.size));
            std::vector<uint8_t> edgeFlags;
            for (int32_t e = 0; e < area.edgeCount; ++e) {
                edgeOffsets.insert(area.EdgeRef(e).offset);
                edgeFlags.push_back(area.EdgeFlag(e));
                // The shared edge is told apart by its size: two points of 8 bytes make 16, while
                // the west and east edges have three points each.
                if (area.EdgeRef(e).size == 16) sharedRefs.push_back(area.EdgeRef(e));
            }
            flags.push_back(edgeFlags);
            OECFile::Feature feature;
            ASSERT_TRUE(feature.Read(cell_.Stream(), entry.offset + entry.size));
        }
    }
    // Five edge references in three features, but three distinct offsets.
    EXPECT_EQ(edgeOffsets.size(), 3u);
    ASSERT_EQ(sharedRefs.size(), 3u);
    EXPECT_EQ(sharedRefs[0].offset, sharedRefs[1].offset);
    EXPECT_EQ(sharedRefs[1].offset, sharedRefs[2].offset);
    // Line: QUAPOS 4 and masked. West: shared exterior, west interior. East: east truncated,
    // shared reversed.
    EXPECT_EQ(flags[0], (std::vector<uint8_t>{0x14}));
    // Flags combine the edge's QUAPOS with bits for its use in this feature, so the same stored
    // edge has different flags each time: 0x14 is 4 with 0x10, and 0x24 is 4 with 0x20. The west
    // edge has no QUAPOS, which leaves 0x40 alone.
    EXPECT_EQ(flags[1], (std::vector<uint8_t>{0x04, 0x40}));
    EXPECT_EQ(flags[2], (std::vector<uint8_t>{0x80, 0x24}));

    // Read back as geometry, the east area is one closed ring.
    OECFile::HitList hits;
    // The point lies inside the east triangle, 50 units from the shared edge at x = 0. With a
    // tolerance of 1 neither the line nor the west area can be hit.
    cell_.HitTestPoint(hits, {50, 50}, 1.0);
    ASSERT_EQ(hits.size(), 1u);
    GeometryI ring;
    ASSERT_TRUE(hits[0]->ReadGeometry(cell_, ring));
    // The east edge gives three points and the reversed shared edge runs from (0, 100) back to (0,
    // 0). Their common point appears once, so 3 + 2 - 1 = 4 points remain.
    const std::vector<IntPoint> expected = {{0, 0}, {100, 50}, {0, 100}, {0, 0}};
    EXPECT_EQ(std::vector<IntPoint>(ring.Points(), ring.Points() + ring.PointCount()), expected);
}

TEST_F(OecWriterTest, RecordsKeepAttributesReferencesAndExtensions)
{
    OecCellFixture fixture;
    auto& light = fixture.AddPoint(75, 5, 5, {{kObjnam, "A light"}, {136, "120"}, {137, ""}});
    light.slaveRefs = {MakeLnam(9, 8, 7)};
    light.peerRefs = {MakeLnam(1, 2, 3), MakeLnam(4, 5, 6)};
    auto sectors = std::make_unique<GeomExtPoints>();
    sectors->pairs = {{10.0, kGeomExtMissing}};
    fixture.SetGeomExt(light, std::move(sectors));
    WriteAndOpen(fixture);

    OECFile::FeatureIterator walk;
    walk.StartAll(cell_.Stream(), cell_.Descriptors()[0]);
    ASSERT_TRUE(walk.Next());
    OecPointEntry entry;
    walk.GetPointEntry(entry);
    OECFile::Feature feature;
    ASSERT_TRUE(feature.Read(cell_.Stream(), entry.offset));
    EXPECT_EQ(feature.Key(), light.lnam);
    EXPECT_EQ(feature.AttributeCount(), 3u);
    std::int32_t value = 0;
    bool isNull = true;
    EXPECT_TRUE(feature.GetAttrInt(136, value, isNull));
    EXPECT_EQ(value, 120);
    // The empty value is stored as an attribute that is present but null: the call succeeds and
    // isNull is set, unlike for an attribute the record lacks.
    EXPECT_TRUE(feature.GetAttrInt(137, value, isNull));
    EXPECT_TRUE(isNull);
    EXPECT_EQ(feature.References(0), light.slaveRefs);
    EXPECT_EQ(feature.References(1), light.peerRefs);
    ASSERT_NE(feature.GeomExt(), nullptr);
    // The type has to be confirmed before the static_cast below, which checks nothing itself.
    ASSERT_EQ(feature.GeomExt()->type, kGeomExtPointsType);
    EXPECT_EQ(static_cast<const GeomExtPoints*>(feature.GeomExt())->pairs[0].first, 10.0);
    // Each attribute costs 6 bytes plus its text: 7 for "A light", 3 for "120", none for the empty
    // value. Three references take 8 bytes each and the extension 21, which with the 14 other
    // bytes gives 87.
    EXPECT_EQ(feature.Length(), 14 + (6 + 7) + (6 + 3) + 6 + 8 * 3 + 21);
}

TEST_F(OecWriterTest, WindowWalksThroughTheWrittenIndexEqualBruteForce)
{
    // Enough features for index trees three levels deep, at pseudo-random positions.
    OecCellFixture fixture;
    // A fixed seed makes every run use the same sequence. The arithmetic is unsigned, so overflow
    // wraps as defined, and the shift drops the low bits, which repeat quickly in a generator of
    // this kind.
    uint32_t state = 12345;
    const auto next = [&state](int32_t range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(range));
    };
    for (int i = 0; i < 3000; ++i) fixture.AddPoint(75, next(100000), next(100000), {{kObjnam, std::to_string(i)}});
    for (int i = 0; i < 600; ++i) {
        const int32_t x = next(100000);
        const int32_t y = next(100000);
        fixture.AddLine(30, {&fixture.Edge({{x, y}, {x + next(3000), y + next(3000)}})});
    }
    WriteAndOpen(fixture);

    for (const OecDescriptor& layer : cell_.Descriptors()) {
        ASSERT_EQ(layer.rootKind, kOecKindNode);
        std::vector<OecPointEntry> points;
        std::vector<OecExtentEntry> lines;
        OECFile::FeatureIterator walk;
        walk.StartAll(cell_.Stream(), layer);
        while (walk.Next()) {
            if (layer.prim == kOecPrimPoint) {
                walk.GetPointEntry(points.emplace_back());
            } else {
                walk.GetExtentEntry(lines.emplace_back());
            }
        }
        // Only one of the two vectors is filled for a layer. The full walk is the reference for
        // the queries below, so it is first shown to return every feature; an entry lost here
        // would otherwise be missing from both sides.
        EXPECT_EQ(points.size() + lines.size(), layer.prim == kOecPrimPoint ? 3000u : 600u);
        for (int query = 0; query < 50; ++query) {
            const int32_t x = next(100000);
            const int32_t y = next(100000);
            const IntRect rect{x, y, x + next(20000), y + next(20000)};
            // Record offsets identify the features. A multiset also exposes an entry that the
            // window walk returns twice.
            std::multiset<int32_t> expected;
            for (const OecPointEntry& p : points) {
                if (rect.Contains({p.x, p.y})) expected.insert(p.offset);
            }
            for (const OecExtentEntry& l : lines) {
                // Lines are compared by their boxes, as the index does: a line whose box touches
                // the window counts even if the line itself passes outside it.
                if (l.box.Overlaps(rect)) expected.insert(l.offset);
            }
            std::multiset<int32_t> found;
            walk.StartInRect(cell_.Stream(), layer, rect);
            while (walk.Next()) {
                if (layer.prim == kOecPrimPoint) {
                    OecPointEntry p;
                    walk.GetPointEntry(p);
                    found.insert(p.offset);
                } else {
                    OecExtentEntry l;
                    walk.GetExtentEntry(l);
                    found.insert(l.offset);
                }
            }
            EXPECT_EQ(found, expected) << "layer " << layer.classCode << " query " << query;
        }
    }
}

// Builds the same content, allocating its objects in a different order each time.
void BuildVaried(OecCellFixture& fixture, int variant)
{
    // The spacers stay allocated until the function returns, so the fixture's objects come to lie
    // at different addresses. Variant 0 starts with none, variant 3 with 21 of 16 to 36 bytes, and
    // the blocks between features are 24 or 96 bytes.
    std::vector<std::unique_ptr<char[]>> spacers;
    for (int i = 0; i < variant * 7; ++i) spacers.push_back(std::make_unique<char[]>(static_cast<size_t>(16 + i)));
    std::vector<const EdgeGeom*> edges;
    for (int i = 0; i < 12; ++i) edges.push_back(&fixture.Edge({{i * 10, 0}, {i * 10 + 10, 0}}));
    for (int i = 0; i < 40; ++i) {
        fixture.SetRules(1 + i % 3, 0, (i % 2) * 20000);
        fixture.AddPoint(75 + i % 4, (i * 7919) % 5000, (i * 104729) % 5000, {{kObjnam, std::to_string(i)}});
        // Each line takes two consecutive edges of the twelve, wrapping from the last to the
        // first, so every edge is shared by several lines.
        fixture.AddLine(30, {edges[static_cast<size_t>(i % 12)], edges[static_cast<size_t>((i + 1) % 12)]});
        spacers.push_back(std::make_unique<char[]>(static_cast<size_t>(24 * (variant + 1))));
    }
    fixture.AddSoundings({{1, 1, 30}, {2, 2, 10}, {3, 3, 20}});
}

TEST_F(OecWriterTest, SameContentGivesTheSameBytes)
{
    OecCellFixture first;
    BuildVaried(first, 0);
    OecCellFixture second;
    BuildVaried(second, 3);
    ASSERT_TRUE(first.Write(Path("a.oec")));
    ASSERT_TRUE(second.Write(Path("b.oec")));
    // Comparing a with b shows that addresses do not influence the bytes; comparing a with c shows
    // that a write leaves nothing behind in the fixture that changes the next one.
    ASSERT_TRUE(first.Write(Path("c.oec")));
    const std::vector<uint8_t> a = Load(Path("a.oec"));
    EXPECT_EQ(a, Load(Path("b.oec")));
    EXPECT_EQ(a, Load(Path("c.oec")));
    ASSERT_TRUE(cell_.Open(Path("a.oec")));
    // Descriptors in key order.
    for (size_t i = 1; i < cell_.Descriptors().size(); ++i) {
        EXPECT_TRUE(OecDescriptorLess(cell_.Descriptors()[i - 1], cell_.Descriptors()[i]));
    }
}

TEST_F(OecWriterTest, FailuresLeaveTheExistingCellUntouched)
{
    OecCellFixture good;
    good.AddPoint(75, 1, 2);
    ASSERT_TRUE(good.Write(Path()));
    const std::vector<uint8_t> before = Load(Path());

    // An attribute value longer than its 16-bit length field cannot be stored.
    OecCellFixture tooLong;
    // 70000 characters exceed 65535, the largest length 16 bits can hold.
    tooLong.AddPoint(75, 1, 2, {{kObjnam, std::string(70000, 'x')}});
    EXPECT_FALSE(tooLong.Write(Path()));
    EXPECT_EQ(Load(Path()), before);
    EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));

    // A folder that does not exist.
    EXPECT_FALSE(good.Write((folder_ / "missing" / "cell.oec").string()));

    // A write that fails half way (the file size limit stops it): the old cell stays.
    OecCellFixture large;
    // The names alone come to 2000 * 40 = 80000 bytes, far over the limit of 16384 set in the
    // child.
    for (int i = 0; i < 2000; ++i) large.AddPoint(75, i, i, {{kObjnam, std::string(40, 'n')}});
    // The limit and the ignored signal apply to a whole process, and a lowered hard limit cannot
    // normally be raised again, so both are confined to a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // an error that Write can report, so it must be set before the limit is.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(large.Write(Path()) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit status exists only for a child that ended by itself. Status 3 means that Write
    // returned false, 0 that it succeeded; leaving through _exit keeps the child from running the
    // fixture's destructor, which would delete the folder the parent still checks.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(Load(Path()), before);
    EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
    // Without the limit the same content replaces it.
    ASSERT_TRUE(large.Write(Path()));
    EXPECT_GT(Load(Path()).size(), 16384u);
}

}  // namespace
