// The global tables: global.smc and global.ftb written and read back, damaged files refused with
// empty tables, the sounding-position union, and class scales applied to a cell's layers.
#include <gtest/gtest.h>

#include "core/byte_buffer.h"
#include "core/mercator_projection.h"
#include "store/hidden_object_table.h"
#include "store/object_scale_table.h"
#include "store/oec_file.h"
#include "tests/store/chart_test_support.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

using test::TempFolder;
using test::TestCellSpec;
using test::WriteTestCell;

// Writes the two global tables to bytes or files, reads them back and compares, then damages the
// bytes and expects a refusal that leaves the target empty. The scale table is also applied to
// small cells written for the purpose, where its values reach the layer descriptors. The
// hidden-object table is read in two forms, as the full table and as an index, and both must
// accept and refuse the same bytes. Several tests patch bytes at fixed offsets worked out from the
// sample data, so the sample and the offsets must change together.
const FeatureKey kKeyA{7, 1, 550};
const FeatureKey kKeyB{0x80000000u, 0, 1};  // above every signed key: ordered as unsigned

TEST(ObjectScaleTableTest, SavedAndLoadedBackInKeyOrder)
{
    TempFolder folder;
    ObjectScaleTable table;
    // The entries go in out of order, so that the sorted output below cannot come from the order
    // of insertion.
    table.values[{42, 3}] = 50000;
    table.values[{30, 2}] = -1;
    table.values[{42, 1}] = 0;
    const std::string path = folder.File("global.smc");
    ASSERT_TRUE(table.Save(path));
    const auto bytes = table.Bytes();
    // A 12-byte header and nine bytes for each of the three entries make 39.
    ASSERT_EQ(bytes.size(), 12u + 3 * 9);
    // The length is given because the fourth byte of the mark is a zero, at which a plain C string
    // would end.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("SMC\0", 4));
    EXPECT_EQ(LoadLE<std::int32_t>(bytes.data() + 12), 30);  // key order: (30, 2) first
    ObjectScaleTable loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.values, table.values);
    EXPECT_FALSE(loaded.Load(folder.File("missing.smc")));
    // The table was full from the load before; a missing file empties it and does not leave the
    // old values.
    EXPECT_TRUE(loaded.values.empty());
}

TEST(ObjectScaleTableTest, DamagedFilesLeaveAnEmptyTable)
{
    ObjectScaleTable table;
    table.values[{42, 3}] = 50000;
    const auto good = table.Bytes();
    auto badMagic = good;
    badMagic[0] = 'X';
    auto negative = good;
    // Byte 11 is the top byte of the little-endian count, so setting its high bit makes the count
    // negative.
    negative[11] = 0x80;
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {}, std::vector<std::uint8_t>(good.begin(), good.begin() + 10), badMagic, negative,
        std::vector<std::uint8_t>(good.begin(), good.end() - 1)};
    for (const auto& bytes : damaged) {
        ObjectScaleTable loaded;
        // The entry put in beforehand shows that the refusal clears the table.
        loaded.values[{1, 1}] = 1;
        EXPECT_FALSE(loaded.LoadBytes(bytes));
        EXPECT_TRUE(loaded.values.empty());
    }
}

TEST(ObjectScaleTableTest, ValuesScaleWithTheParallelAtTheCellsCentre)
{
    TempFolder folder;
    MercatorProjection sphere;
    sphere.SetSphere();
    double x = 0;
    double y = 0;
    // The cell is centred on this point at 60 degrees north, 500 units to each side.
    sphere.Forward(0, 60, x, y);
    TestCellSpec north;
    // The order of the layers is the order of the descriptors checked below. Class 42 appears as
    // an area and as a line, to show that the key is the class together with the primitive.
    north.layers = {{42, kOecPrimArea}, {30, kOecPrimLine}, {75, kOecPrimPoint}, {42, kOecPrimLine}};
    north.extent[0] = x - 500;
    north.extent[1] = y - 500;
    north.extent[2] = x + 500;
    north.extent[3] = y + 500;
    TestCellSpec equator = north;
    equator.extent[1] = -500;
    // With y from -500 to 500 the centre lies on the equator, where the factor is 1, so the 50000
    // arrives unchanged.
    equator.extent[3] = 500;
    WriteTestCell(folder.File("N.oec"), north);
    WriteTestCell(folder.File("E.oec"), equator);
    ObjectScaleTable table;
    table.values[{42, kOecPrimArea}] = 50000;
    table.values[{30, kOecPrimLine}] = -1;
    table.values[{75, kOecPrimPoint}] = 0;
    OECFile cell;
    ASSERT_TRUE(cell.Open(folder.File("N.oec")));
    table.ApplyToCell(cell, sphere);
    const auto& d = cell.Descriptors();
    // 50000 times cos 60 = 0.5 gives 25000.
    EXPECT_EQ(d[0].scamin, 25000);  // cos 60 on the sphere
    EXPECT_EQ(d[1].scamin, -1);     // hidden classes are copied as they are
    EXPECT_EQ(d[2].scamin, 0);
    EXPECT_EQ(d[3].scamin, 0);      // the same class as another primitive is not in the table
    ASSERT_TRUE(cell.Open(folder.File("E.oec")));
    table.ApplyToCell(cell, MercatorProjection::DefaultInstance());
    EXPECT_EQ(cell.Descriptors()[0].scamin, 50000);
    ObjectScaleTable empty;
    ASSERT_TRUE(empty.LoadBytes(empty.Bytes()));  // a count of 0 changes no cell
    // Opening the cell again drops the 50000 applied before, so the 0 below shows that the empty
    // table wrote nothing.
    ASSERT_TRUE(cell.Open(folder.File("E.oec")));
    empty.ApplyToCell(cell, sphere);
    EXPECT_EQ(cell.Descriptors()[0].scamin, 0);
}

// Two points, one sounding entry with two positions, one line and one area. Key B goes in before
// key A to test the sorting, and the sizes and offsets in the tests below depend on exactly this
// content.
HiddenObjectTable SampleTable()
{
    HiddenObjectTable table;
    HiddenObjectTable::Entry(table.points, kKeyB) = {75, 100, 200};
    HiddenObjectTable::Entry(table.points, kKeyA) = {75, -5, 6};
    table.AddPoints(kKeyA, {{1000, 1000}, {-3, 4}});
    HiddenObjectTable::Entry(table.lines, kKeyA) = {30, 7, 8};
    HiddenObjectTable::Entry(table.areas, kKeyB) = {42, 9, 10};
    return table;
}

TEST(HiddenObjectTableTest, SavedAndLoadedBackAsTableAndAsIndex)
{
    TempFolder folder;
    const HiddenObjectTable table = SampleTable();
    const std::string path = folder.File("global.ftb");
    ASSERT_TRUE(table.Save(path));
    const auto bytes = table.Bytes();
    // The header takes 24 bytes, a point, line or area record 20, and a sounding entry 12 plus 8
    // per position: 24 + 40 + 28 + 20 + 20 = 132.
    ASSERT_EQ(bytes.size(), 24u + 2 * 20 + (12 + 2 * 8) + 20 + 20);
    // Compared as signed numbers, 0x80000000 would be negative and key B would come first.
    EXPECT_EQ(LoadLE<std::uint32_t>(bytes.data() + 24), 7u);  // key order: unsigned first field
    HiddenObjectTable loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.points, table.points);
    EXPECT_EQ(loaded.soundings, table.soundings);
    EXPECT_EQ(loaded.lines, table.lines);
    EXPECT_EQ(loaded.areas, table.areas);
    EXPECT_EQ(loaded.Bytes(), bytes);
    HiddenObjectIndex index;
    ASSERT_TRUE(index.Load(path));
    // The index keeps bare keys for points, lines and areas, but for soundings also the positions.
    EXPECT_EQ(index.points, (std::set<FeatureKey>{kKeyA, kKeyB}));
    EXPECT_EQ(index.lines, (std::set<FeatureKey>{kKeyA}));
    EXPECT_EQ(index.areas, (std::set<FeatureKey>{kKeyB}));
    EXPECT_EQ(index.soundings.at(kKeyA).size(), 2u);
}

TEST(HiddenObjectTableTest, VersionsAndDamage)
{
    const auto good = SampleTable().Bytes();
    auto version = [&](std::int32_t value) {
        auto bytes = good;
        std::vector<std::uint8_t> field;
        AppendLE(field, value);
        // The version is the four bytes after the mark at the start of the file.
        std::copy(field.begin(), field.end(), bytes.begin() + 4);
        return bytes;
    };
    HiddenObjectTable table;
    // An older version is refused, while a newer one is still read.
    EXPECT_FALSE(table.LoadBytes(version(kHiddenObjectVersion - 1)));
    EXPECT_TRUE(table.LoadBytes(version(kHiddenObjectVersion + 1)));
    // The sounding entry follows the two points: its point count at 24 + 40 + 8.
    auto zeroPoints = good;
    zeroPoints[72] = zeroPoints[73] = zeroPoints[74] = zeroPoints[75] = 0;
    auto hugePoints = good;
    // Setting the top byte turns the count of 2 into 0x7F000002, far more positions than the bytes
    // that follow can hold.
    hugePoints[75] = 0x7F;
    auto hugeCount = good;
    hugeCount[8 + 3] = 0x7F;
    auto negativeCount = good;
    // The header ends with four counts from byte 8 on; byte 23 is the top byte of the last one, so
    // it turns negative.
    negativeCount[20 + 3] = 0xFF;
    const std::vector<std::vector<std::uint8_t>> damaged = {
        zeroPoints, hugePoints, hugeCount, negativeCount, std::vector<std::uint8_t>(good.begin(), good.end() - 1),
        std::vector<std::uint8_t>(good.begin(), good.begin() + 20), {'F', 'T', 'X'}};
    for (const auto& bytes : damaged) {
        // Starting from a full table makes the clearing visible.
        HiddenObjectTable loaded = SampleTable();
        EXPECT_FALSE(loaded.LoadBytes(bytes));
        EXPECT_TRUE(loaded.points.empty() && loaded.soundings.empty() && loaded.lines.empty() && loaded.areas.empty());
        HiddenObjectIndex index;
        index.points.insert(kKeyA);
        EXPECT_FALSE(index.LoadBytes(bytes));
        EXPECT_TRUE(index.Empty());
    }
}

TEST(HiddenObjectTableTest, AddPointsKeepsASortedUnionAndRemoveAllUnhides)
{
    HiddenObjectTable table;
    table.AddPoints(kKeyA, {});
    // An empty list must not create an entry, since a sounding entry with no positions is refused
    // on loading.
    EXPECT_TRUE(table.soundings.empty());
    table.AddPoints(kKeyA, {{5, 5}, {1, 9}, {5, 5}});
    // Positions are ordered by x first, and the repeated {5, 5} is kept once.
    EXPECT_EQ(table.soundings[kKeyA], (std::vector<IntPoint>{{1, 9}, {5, 5}}));
    table.AddPoints(kKeyA, {{5, 5}});
    EXPECT_EQ(table.soundings[kKeyA], (std::vector<IntPoint>{{1, 9}, {5, 5}}));
    table.AddPoints(kKeyA, {{-2, 0}, {5, 5}});
    EXPECT_EQ(table.soundings[kKeyA], (std::vector<IntPoint>{{-2, 0}, {1, 9}, {5, 5}}));
    HiddenObjectTable sample = SampleTable();
    sample.RemoveAll({kKeyA});
    // Key B remains among the points and the areas; key A is gone from all four groups.
    EXPECT_EQ(sample.points.size(), 1u);
    EXPECT_TRUE(sample.soundings.empty());
    EXPECT_TRUE(sample.lines.empty());
    EXPECT_EQ(sample.areas.size(), 1u);
}

}  // namespace
}  // namespace Tavrik
