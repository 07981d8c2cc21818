// Damaged copies of a written chart cell: a copy cut inside any section does not open, and bytes
// changed in coordinates, offsets, counts or boxes either keep the cell from opening or fail the
// read they affect and mark the cell damaged. The good cell walks in full with nothing damaged.
// The same holds for copies of the real NOAA cell with the faults an earlier reader let through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "core/byte_buffer.h"
#include "store/oec_file.h"
#include "store/oec_layout.h"
#include "tests/s57/converted_cells.h"
#include "tests/s57/file_bytes.h"
#include "tests/s57/oec_sample_cell.h"
#include "tests/s57/s57_test_data.h"
#include "tests/s57/to_oec_support.h"

namespace {

using namespace Tavrik;
using namespace TavrikTest;

using Bytes = std::vector<std::uint8_t>;

// kGood is a cell that opened and walked without a damage mark, kDamaged one that opened but was
// marked by the end of the walk, and kRefused one whose Open failed.
enum class Outcome { kGood, kDamaged, kRefused };

const char* Name(Outcome outcome)
{
    return outcome == Outcome::kGood ? "good" : outcome == Outcome::kDamaged ? "damaged" : "refused";
}

// Walks every layer and reads every feature and geometry; counts the entries read in full.
Outcome WalkAll(OECFile& cell, int& entries)
{
    entries = 0;
    OECFile::Feature feature;
    GeometryI geometry;
    for (const OecDescriptor& descriptor : cell.Descriptors()) {
        OECFile::FeatureIterator walk;
        walk.StartAll(cell.Stream(), descriptor);
        while (walk.Next()) {
            const auto handle = OECFile::FeatureHandle::FromWalk(walk, descriptor);
            // A failed read only leaves the entry uncounted and the walk goes on. The outcome
            // comes from the cell's damage mark, not from this count.
            if (handle.ReadFeature(cell, feature) && handle.ReadGeometry(cell, geometry)) ++entries;
        }
        // The iterator works on the stream and keeps its own damage state. Without handing it on,
        // a broken index would end the walk early and still count as good.
        if (walk.Damaged()) cell.MarkDamaged();
    }
    return cell.IsDamaged() ? Outcome::kDamaged : Outcome::kGood;
}

// Where the sections and records of the sample cell lie, found by reading the good cell.
struct Layout {
    OecHeader header;
    std::vector<OecDescriptor> descriptors;
    std::int64_t size = 0;

    std::size_t DescriptorAt(std::int32_t classCode, std::uint8_t prim) const
    {
        for (std::size_t i = 0; i < descriptors.size(); ++i) {
            if (descriptors[i].classCode == classCode && descriptors[i].prim == prim) return i;
        }
        // Reports a failure but lets the test run on, so the 0 returned is just a usable index,
        // not a match.
        ADD_FAILURE() << "no layer " << classCode;
        return 0;
    }
    // The byte offset of descriptor i and of a layer's first root entry.
    static std::size_t DescriptorOffset(std::size_t i) { return kOecHeaderSize + kOecDescriptorSize * i; }
    std::size_t RootEntry(std::int32_t classCode, std::uint8_t prim, bool node) const
    {
        const OecDescriptor& d = descriptors[DescriptorAt(classCode, prim)];
        EXPECT_EQ(d.rootKind == kOecKindNode, node);
        // A node root has one byte ahead of its entries and a leaf root has none: with a root
        // offset of 500 the first entry is at 501 or 500. The caller states which kind it expects,
        // and the check above catches a sample cell whose layer has changed shape.
        return static_cast<std::size_t>(d.rootOffset) + (node ? 1 : 0);
    }
};

// Gives each test the bytes of a freshly written sample cell and the places of its parts. Tests
// damage a copy of good_ and pass it to Try, leaving good_ as the reference.
class OecDamageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = folder_.File("sample.oec");
        ASSERT_TRUE(WriteSampleCell(path));
        good_ = ReadAll(path);
        OECFile cell;
        ASSERT_TRUE(cell.Open(path));
        layout_.header = cell.Header();
        layout_.descriptors = cell.Descriptors();
        layout_.size = static_cast<std::int64_t>(good_.size());
        // The undamaged cell must walk as good first, or a later kDamaged would prove nothing
        // about the changed bytes. The entry count guards against a walk that passes because it
        // met almost nothing.
        ASSERT_EQ(WalkAll(cell, goodEntries_), Outcome::kGood);
        ASSERT_GT(goodEntries_, 30);
    }

    Outcome Try(const Bytes& bytes)
    {
        // The same file name is overwritten on each call, and a new OECFile reads it, so no damage
        // mark carries over from one case to the next.
        const std::string path = folder_.File("damaged.oec");
        WriteAll(path, bytes);
        OECFile cell;
        if (!cell.Open(path)) return Outcome::kRefused;
        int entries = 0;
        return WalkAll(cell, entries);
    }

    // Makes the descriptor CRC right again, so that a damaged descriptor passes the CRC.
    static void FixCrc(Bytes& bytes, const Layout& layout)
    {
        // The CRC covers the descriptor table alone, which starts right after the header, so the
        // header and the rest of the file can change without it. The result is stored in the
        // header at byte 108.
        const std::size_t length = kOecDescriptorSize * layout.descriptors.size();
        const std::uint32_t crc = OecCrc32(0, bytes.data() + kOecHeaderSize, length);
        std::memcpy(bytes.data() + 108, &crc, 4);
    }

    TempFolder folder_;
    Bytes good_;
    Layout layout_;
    int goodEntries_ = 0;
};

template <typename T>
void Put(Bytes& bytes, std::size_t at, T value)
{
    // Writes as many bytes as T has, so callers must spell the type out: a bare literal of another
    // width would spill into the next field or leave part of this one. The range is not checked.
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

template <typename T>
T Get(const Bytes& bytes, std::size_t at)
{
    return LoadLE<T>(bytes.data() + at);
}

// A copy cut inside any section loses the key block that ends the file: it does not open.
TEST_F(OecDamageTest, ACopyCutInsideAnySectionDoesNotOpen)
{
    const OecHeader& h = layout_.header;
    std::int32_t firstRoot = INT32_MAX;
    // Layers need not have their roots in table order, so the lowest offset is searched for; a cut
    // 5 bytes after it falls inside the index.
    for (const OecDescriptor& d : layout_.descriptors) firstRoot = std::min(firstRoot, d.rootOffset);
    const OecExtentEntry line =
        DecodeOecExtentEntry(good_.data() + layout_.RootEntry(kSampleLineClass, kOecPrimLine, false));
    // The block's first edge reference begins with the file offset of that edge's points. The 2 is
    // the number of edges in the sample line, which decides where the references start.
    const std::int32_t firstEdge = Get<std::int32_t>(good_, static_cast<std::size_t>(line.offset) + OecEdgeRefsOffset(2));
    // Each cut is the number of bytes kept, so 60 keeps bytes 0 to 59. The feature record follows
    // its geometry block directly, hence offset plus size, and 4 bytes into the edge points falls
    // between the x and y of the first point.
    const struct {
        const char* section;
        std::int64_t cut;
    } cuts[] = {
        {"header", 60},
        {"descriptors", kOecHeaderSize + 20},
        {"index nodes", firstRoot + 5},
        {"geometry block", line.offset + 3},
        {"feature record", line.offset + line.size + 6},
        {"edge points", firstEdge + 4},
        {"plain features", h.plainOffset + 3},
        {"rule table", h.ruleTableOffset + 2},
        {"key block", h.keyBlockOffset + 10},
        {"last byte", layout_.size - 1},
    };
    for (const auto& c : cuts) {
        // A cut of zero or of the full size would test an empty file or the good cell instead of a
        // cut one.
        ASSERT_GT(c.cut, 0) << c.section;
        ASSERT_LT(c.cut, layout_.size) << c.section;
        const Bytes cut(good_.begin(), good_.begin() + c.cut);
        EXPECT_EQ(Try(cut), Outcome::kRefused) << c.section << " cut at " << c.cut;
    }
}

// Changed bytes, each where a real fault would put them, with what the reader must make of it.
TEST_F(OecDamageTest, ChangedBytesAreRefusedOrFailTheReadTheyAffect)
{
    const Layout& l = layout_;
    // The light layer has a node as its root, while the line and area layers have their entries
    // directly in the root. The cases below need both shapes, and RootEntry checks them.
    const std::size_t pointRoot = l.RootEntry(kSampleLightClass, kOecPrimPoint, true);
    const std::size_t lineEntry = l.RootEntry(kSampleLineClass, kOecPrimLine, false);
    const std::size_t areaEntry = l.RootEntry(kSampleAreaClass, kOecPrimArea, false);
    const OecExtentEntry line = DecodeOecExtentEntry(good_.data() + lineEntry);
    const OecExtentEntry area = DecodeOecExtentEntry(good_.data() + areaEntry);
    // Its offset leads to the child node, where the first point entry lies; two cases change that
    // entry through it.
    const OecNodeEntry firstChild = DecodeOecNodeEntry(good_.data() + pointRoot);
    const auto lineEdgeOffset = static_cast<std::size_t>(Get<std::int32_t>(good_, static_cast<std::size_t>(line.offset) + OecEdgeRefsOffset(2)));
    const std::size_t pointDescriptor = Layout::DescriptorOffset(l.DescriptorAt(kSampleLightClass, kOecPrimPoint));
    const std::size_t lineDescriptor = Layout::DescriptorOffset(l.DescriptorAt(kSampleLineClass, kOecPrimLine));
    // Positive, so a plain sign check does not stop it, yet far beyond the file. Multiplied by 8
    // it is already 2147483648, one more than an int32 holds.
    const auto bigCount = std::int32_t{0x10000000};

    // Faults in the header, the key block count or a descriptor's root are expected to stop Open,
    // while those in entries, blocks and edges show only when the walk reaches them. The layer box
    // is the exception among descriptors: it has to be compared with the index, so that cell opens
    // and is then marked.
    const struct {
        const char* what;
        std::function<void(Bytes&)> damage;
        Outcome expected;
    } cases[] = {
        // Coordinates.
        {"an edge point moved out of the line's box",
         [&](Bytes& b) { Put(b, lineEdgeOffset, Get<std::int32_t>(b, lineEdgeOffset) ^ 0x01000000); }, Outcome::kDamaged},
        {"a point entry moved out of its node's box",
         [&](Bytes& b) { Put(b, static_cast<std::size_t>(firstChild.offset), firstChild.box.maxX + 1000); },
         Outcome::kDamaged},
        // Boxes.
        {"a line entry's box that is not the box of its points",
         [&](Bytes& b) { Put(b, lineEntry + 8, line.box.maxX - 1); }, Outcome::kDamaged},
        {"an index node box narrower than its entries",
         [&](Bytes& b) { Put(b, pointRoot + 8, firstChild.box.minX); }, Outcome::kDamaged},
        {"a layer box narrower than its index (CRC made right)",
         [&](Bytes& b) {
             // Puts the box's minimum x where its maximum belongs, leaving a layer box without
             // width around an index that has some.
             Put(b, pointDescriptor + 24, l.descriptors[l.DescriptorAt(kSampleLightClass, kOecPrimPoint)].box.minX);
             // Without a matching CRC the cell would be turned away for its checksum, and the box
             // comparison would not be reached.
             FixCrc(b, l);
         },
         Outcome::kDamaged},
        // Offsets.
        {"an index node entry pointing past the file",
         [&](Bytes& b) { Put(b, pointRoot + 16, static_cast<std::int32_t>(l.size)); }, Outcome::kDamaged},
        {"a point entry's record offset past the file",
         [&](Bytes& b) { Put(b, static_cast<std::size_t>(firstChild.offset) + 9, static_cast<std::int32_t>(l.size - 2)); },
         Outcome::kDamaged},
        {"a line entry's block offset moved by one edge reference",
         [&](Bytes& b) { Put(b, lineEntry + 16, line.offset + 8); }, Outcome::kDamaged},
        {"an edge reference past the file",
         [&](Bytes& b) { Put(b, static_cast<std::size_t>(line.offset) + OecEdgeRefsOffset(2), static_cast<std::int32_t>(l.size)); },
         Outcome::kDamaged},
        {"a layer root past the file (CRC made right)",
         [&](Bytes& b) {
             // The file size is the first offset past the last byte, so this is the smallest root
             // offset that lies outside.
             Put(b, lineDescriptor + 32, static_cast<std::int32_t>(l.size));
             FixCrc(b, l);
         },
         Outcome::kRefused},
        {"a rule table past the file", [&](Bytes& b) { Put(b, 8, static_cast<std::int32_t>(l.size)); }, Outcome::kRefused},
        {"plain features past the file", [&](Bytes& b) { Put(b, 100, static_cast<std::int32_t>(l.size - 4)); },
         Outcome::kRefused},
        {"a key block past the file", [&](Bytes& b) { Put(b, 112, static_cast<std::int32_t>(l.size - 8)); },
         Outcome::kRefused},
        // Counts.
        {"a line entry's block size one reference longer", [&](Bytes& b) { Put(b, lineEntry + 20, line.size + 8); },
         Outcome::kDamaged},
        {"a geometry block with one edge more", [&](Bytes& b) { Put(b, static_cast<std::size_t>(line.offset), std::int32_t{3}); },
         Outcome::kDamaged},
        {"an edge size that is no whole number of points",
         [&](Bytes& b) {
             // Each reference is an offset followed by a size in bytes, so the size of the first
             // edge is 4 bytes into it.
             const std::size_t size = static_cast<std::size_t>(line.offset) + OecEdgeRefsOffset(2) + 4;
             // A point holds two four-byte coordinates, so a whole number of points less 3 bytes
             // cannot be whole again. Making the size smaller keeps the edge inside the file,
             // which leaves the remainder as the fault.
             Put(b, size, Get<std::int32_t>(b, size) - 3);
         },
         Outcome::kDamaged},
        {"ring edge counts that leave an edge out",
         [&](Bytes& b) { Put(b, static_cast<std::size_t>(area.offset) + OecLineBlockSize(3) + 4, std::int32_t{1}); },
         Outcome::kDamaged},
        {"an index node count beyond the index's capacity",
         [&](Bytes& b) { b[pointRoot + 20] = kOecMaxNodeEntries + 1; }, Outcome::kDamaged},
        {"a layer root count beyond capacity (CRC made right)",
         [&](Bytes& b) {
             // The same excess count in a node entry, one case earlier, is expected to be found by
             // the walk; here it sits in the descriptor and must stop Open.
             b[pointDescriptor + 37] = kOecMaxNodeEntries + 1;
             FixCrc(b, l);
         },
         Outcome::kRefused},
        {"a root kind that is not the layer's (CRC made right)",
         [&](Bytes& b) {
             // The kind byte stands just before the root count. A line layer whose root claims to
             // hold points would have its entries read with the wrong layout.
             b[lineDescriptor + 36] = kOecKindPoints;
             FixCrc(b, l);
         },
         Outcome::kRefused},
        {"a key block count beyond the file",
         [&](Bytes& b) { Put(b, static_cast<std::size_t>(l.header.keyBlockOffset) + kOecKeyCountsOffset, bigCount); },
         Outcome::kRefused},
        {"a plain feature count beyond the file", [&](Bytes& b) { Put(b, 96, bigCount); }, Outcome::kRefused},
        {"a negative rule table size", [&](Bytes& b) { Put(b, 12, std::int32_t{-1}); }, Outcome::kRefused},
    };
    for (const auto& c : cases) {
        // Starts from the good bytes each time, so the faults do not add up.
        Bytes bytes = good_;
        c.damage(bytes);
        // Catches a case that happens to write the value already there and would otherwise test
        // the good cell.
        ASSERT_NE(bytes, good_) << c.what;
        const Outcome outcome = Try(bytes);
        EXPECT_EQ(outcome, c.expected) << c.what << ": " << Name(outcome);
    }
}

// The converted NOAA cell in the build tree (the portrayal tests share the folder), converted on
// first use; empty when the shared data or the stand-in is missing.
std::filesystem::path NoaaOec()
{
    const std::filesystem::path folder = std::filesystem::path(TAVRIK_BINARY_DIR) / "converted_cells" / "noaa";
    const std::filesystem::path cell = folder / "US4MD81M.oec";
    // An existing file is taken as it is, without comparing it with its source. After a change to
    // the converter or writer, delete it to have the cell converted again.
    if (std::filesystem::exists(cell)) return cell;
    if (!std::filesystem::exists(NoaaCell())) return {};
    std::filesystem::create_directories(folder);
    // Declared before the conversion and in the same scope, so that it lives until the conversion
    // is done.
    ConverterGlobals globals;
    if (!globals.Ready() || !ConvertCellsWithStandin({{NoaaCell(), "US4MD81M"}}, folder)) return {};
    return std::filesystem::exists(cell) ? cell : std::filesystem::path{};
}

// Puts the NOAA cell's bytes in good_, so Try works on copies of them. layout_ and goodEntries_
// still describe the sample cell, so tests here must find their places through cell_ and not use
// FixCrc with layout_.
class NoaaCellDamageTest : public OecDamageTest {
protected:
    void SetUp() override
    {
        OecDamageTest::SetUp();
        const std::filesystem::path path = NoaaOec();
        // Skipping in SetUp keeps the test body from running, so a machine without the data
        // reports a skip and not a failure.
        if (path.empty()) GTEST_SKIP() << "the NOAA cell, the stand-in or the converter's tables are missing";
        good_ = ReadAll(path.string());
        ASSERT_TRUE(cell_.Open(path.string()));
    }

    // The first entry of a layer of the primitive (soundings left out) that `wanted` accepts.
    template <typename Entry>
    Entry First(std::uint8_t prim, const std::function<bool(const Entry&)>& wanted)
    {
        for (const OecDescriptor& descriptor : cell_.Descriptors()) {
            // Soundings are left out by class because their entries have a form of their own,
            // which neither getter below is used for.
            if (descriptor.prim != prim || descriptor.classCode == kOecSoundingClass) continue;
            OECFile::FeatureIterator walk;
            walk.StartAll(cell_.Stream(), descriptor);
            while (walk.Next()) {
                Entry entry;
                // The entry type picks the getter at compile time, so it has to suit the
                // primitive: OecPointEntry for points, OecExtentEntry for lines and areas.
                if constexpr (std::is_same_v<Entry, OecPointEntry>) walk.GetPointEntry(entry);
                else walk.GetExtentEntry(entry);
                // The predicate sees entries in walk order and the search stops at the first it
                // accepts, so a predicate may also keep what it worked out for that entry.
                if (wanted(entry)) return entry;
            }
        }
        ADD_FAILURE() << "no entry of primitive " << int{prim} << " fits";
        return {};
    }

    // Where the geometry extension of the first record that has one of points, pairs or flags
    // keeps its count: skipping the key, the attributes and both reference lists.
    std::size_t ExtensionCount()
    {
        OECFile::Feature feature;
        for (const OecDescriptor& descriptor : cell_.Descriptors()) {
            OECFile::FeatureIterator walk;
            walk.StartAll(cell_.Stream(), descriptor);
            while (walk.Next()) {
                const auto handle = OECFile::FeatureHandle::FromWalk(walk, descriptor);
                if (!handle.ReadFeature(cell_, feature) || feature.GeomExt() == nullptr) continue;
                std::int32_t record = handle.point.offset;
                // Lines and areas have no separate record offset: the record starts where the
                // geometry block ends, so a block at 1000 of 40 bytes puts it at 1040.
                if (descriptor.prim != kOecPrimPoint) record = handle.extent.offset + handle.extent.size;
                // Comes last so that it overrides both choices above for a sounding layer.
                if (descriptor.classCode == kOecSoundingClass) record = handle.sounding.offset;
                std::size_t at = static_cast<std::size_t>(record) + 4 + kOecFeatureKeySize;
                const std::int32_t attributes = Get<std::uint16_t>(good_, at);
                at += 2;
                // An attribute is a fixed head followed by its value, with the value's length as
                // 16 bits at byte 4 of the head. A value of 3 bytes therefore moves the position
                // by the head size plus 3.
                for (std::int32_t i = 0; i < attributes; ++i) at += kOecAttributeHeadSize + Get<std::uint16_t>(good_, at + 4);
                // Each list is a 16-bit count and that many feature keys, so an empty list still
                // takes 2 bytes.
                for (int list = 0; list < 2; ++list) at += 2 + kOecFeatureKeySize * Get<std::uint16_t>(good_, at);
                // The position is now at the extension's kind byte. Kinds 2 and 4 have their count
                // right after it, kind 3 has one more byte in between, and a record of another
                // kind is passed over.
                if (good_[at] == 2 || good_[at] == 4) return at + 1;
                if (good_[at] == 3) return at + 2;
            }
        }
        ADD_FAILURE() << "no record with an extension of points, pairs or flags";
        return 0;
    }

    // The first entry of a layer's root node whose box leaves room on its left inside the root.
    std::size_t NodeBoxWithRoom()
    {
        for (const OecDescriptor& descriptor : cell_.Descriptors()) {
            if (descriptor.rootKind != kOecKindNode) continue;
            for (std::int32_t i = 0; i < descriptor.rootCount; ++i) {
                const std::size_t at = static_cast<std::size_t>(descriptor.rootOffset) + 1 + kOecNodeEntrySize * i;
                // Strictly greater, so that lowering this minimum by 1 still stays inside the
                // layer's box. The parent check then has nothing to object to, and only a
                // comparison with the child's content can find the fault. The minimum x is the
                // entry's first field, so the offset returned is also its own.
                if (DecodeOecNodeEntry(good_.data() + at).box.minX > descriptor.box.minX) return at;
            }
        }
        ADD_FAILURE() << "no root node entry with room";
        return 0;
    }

    // Stays open on the good file for looking up places; Try opens the damaged copies separately.
    OECFile cell_;
};

TEST_F(NoaaCellDamageTest, FaultsThatOnceReadAsGoodMarkTheCell)
{
    int entries = 0;
    ASSERT_EQ(WalkAll(cell_, entries), Outcome::kGood);
    ASSERT_GT(entries, 1000);

    const auto point = First<OecPointEntry>(kOecPrimPoint, [&](const OecPointEntry& entry) {
        // At least one attribute is required, because three cases overwrite the code of the first.
        return Get<std::uint16_t>(good_, static_cast<std::size_t>(entry.offset) + 4 + kOecFeatureKeySize) > 0;
    });
    const std::size_t firstCode = static_cast<std::size_t>(point.offset) + 4 + kOecFeatureKeySize + 2;
    const auto line = First<OecExtentEntry>(kOecPrimLine, [&](const OecExtentEntry& entry) {
        // One case needs an edge whose flags it can set, and another swaps the box's x limits,
        // which would change nothing if they were equal.
        return Get<std::int32_t>(good_, static_cast<std::size_t>(entry.offset)) > 0 && entry.box.minX < entry.box.maxX;
    });
    Bytes encodedLine;
    AppendOecExtentEntry(line, encodedLine);
    // The walk gives the decoded entry but not its place in the file, so the entry is encoded
    // again and its bytes are searched for. If they are not found the result equals the file size,
    // which the next check rejects.
    const std::size_t lineEntry =
        static_cast<std::size_t>(std::search(good_.begin(), good_.end(), encodedLine.begin(), encodedLine.end()) - good_.begin());
    ASSERT_LT(lineEntry, good_.size());
    // An area of one ring whose first edge runs forward over three points or more, the last of
    // them strictly inside the area's box: cutting that edge by its last point keeps the box.
    std::size_t cutEdgeSize = 0;
    // The search is run for its side effect: the predicate stores the place of the edge's size,
    // and the entry returned is ignored.
    First<OecExtentEntry>(kOecPrimArea, [&](const OecExtentEntry& entry) {
        const auto block = static_cast<std::size_t>(entry.offset);
        const std::int32_t edges = Get<std::int32_t>(good_, block);
        // A single ring may be stored with or without its edge count, so both block sizes are
        // accepted.
        const bool oneRing = entry.size == OecLineBlockSize(edges) || entry.size == OecAreaBlockSize(edges, 1);
        if (edges < 2 || !oneRing || (good_[block + 5] & kOecEdgeReversed) != 0) return false;
        const std::size_t ref = block + OecEdgeRefsOffset(edges);
        const auto points = static_cast<std::size_t>(Get<std::int32_t>(good_, ref));
        const std::int32_t bytes = Get<std::int32_t>(good_, ref + 4);
        // With three points or more, at least two are left after the cut, so the edge is still a
        // line.
        if (bytes < 3 * kOecPointSize) return false;
        const std::int32_t x = Get<std::int32_t>(good_, points + static_cast<std::size_t>(bytes) - kOecPointSize);
        const std::int32_t y = Get<std::int32_t>(good_, points + static_cast<std::size_t>(bytes) - kOecPointSize + 4);
        // A last point on the border might be what holds the box out, and its loss would show as a
        // wrong box. Strictly inside, its loss leaves only the broken join with the next edge to
        // be noticed.
        if (x <= entry.box.minX || x >= entry.box.maxX || y <= entry.box.minY || y >= entry.box.maxY) return false;
        cutEdgeSize = ref + 4;
        return true;
    });
    ASSERT_NE(cutEdgeSize, 0u) << "no area with an edge to cut";
    const std::size_t extensionCount = ExtensionCount();
    const std::size_t nodeBox = NodeBoxWithRoom();

    // No outcome is listed, since each case must open and then be marked damaged. Code 65536 is
    // the first that does not fit in 16 bits; cut down to them it would read as 0.
    const struct {
        const char* what;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"attribute code 0", [&](Bytes& b) { Put(b, firstCode, std::int32_t{0}); }},
        {"a negative attribute code", [&](Bytes& b) { Put(b, firstCode, std::int32_t{-7}); }},
        {"attribute code 65536", [&](Bytes& b) { Put(b, firstCode, std::int32_t{65536}); }},
        {"an edge both interior and truncated",
         [&](Bytes& b) { b[static_cast<std::size_t>(line.offset + kOecMinGeometryBlock)] |= kOecEdgeInterior | kOecEdgeTruncated; }},
        {"a geometry extension running past its record", [&](Bytes& b) { Put(b, extensionCount, std::int32_t{0x00FFFFFF}); }},
        {"an index box wider than what it holds, inside its parent",
         [&](Bytes& b) { Put(b, nodeBox, Get<std::int32_t>(good_, nodeBox) - 1); }},
        {"an area's edge reference cut by the point it shares with the next edge",
         [&](Bytes& b) { Put(b, cutEdgeSize, Get<std::int32_t>(good_, cutEdgeSize) - kOecPointSize); }},
        {"an inverted entry box",
         [&](Bytes& b) {
             // Swaps the x limits: a box from 10 to 50 becomes one from 50 to 10. Both values come
             // from the decoded entry, so the first write does not disturb the second.
             Put(b, lineEntry, line.box.maxX);
             Put(b, lineEntry + 8, line.box.minX);
         }},
    };
    for (const auto& c : cases) {
        Bytes bytes = good_;
        c.damage(bytes);
        ASSERT_NE(bytes, good_) << c.what;
        const Outcome outcome = Try(bytes);
        EXPECT_EQ(outcome, Outcome::kDamaged) << c.what << ": " << Name(outcome);
    }
}

}  // namespace
