// Real cells converted afresh by the cell writer, read by the strict reader of
// oec_strict_check.h: the NOAA cell US4MD81M with its updates and the Chart 1 cell AA5C1AB1 are
// consistent throughout, their key blocks included. Copies whose key block disagrees with the
// records are marked damaged by the program's reader; and of byte-flipped copies of the NOAA
// cell that the strict reader refuses, hardly any read as good.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "store/hidden_object_table.h"
#include "store/oec_file.h"
#include "store/oec_layout.h"
#include "tests/s57/converted_cells.h"
#include "tests/s57/file_bytes.h"
#include "tests/s57/flipped_copies.h"
#include "tests/s57/oec_strict_check.h"
#include "tests/s57/s57_test_data.h"
#include "tests/s57/to_oec_support.h"

namespace {

using namespace Tavrik;
using namespace TavrikTest;

using Bytes = std::vector<std::uint8_t>;

class RealCellsStrict : public testing::Test {
protected:
    // Converted once for the suite, by the writer under test (never a copy cached by an older
    // build).
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<TempFolder>();
        const auto chart1 = SharedS57("ecdis_chart1/ENC_ROOT/AA5C1AB1.000");
        if (!std::filesystem::exists(NoaaCell()) || !std::filesystem::exists(chart1)) return;
        ConverterGlobals globals;
        if (!globals.Ready()) return;
        ConvertCellsWithStandin({{NoaaCell(), "US4MD81M"}, {chart1, "AA5C1AB1"}}, folder_->Path());
    }
    static void TearDownTestSuite() { folder_.reset(); }

    void SetUp() override
    {
        for (const char* name : {"US4MD81M", "AA5C1AB1"}) {
            if (!std::filesystem::exists(Cell(name)))
                GTEST_SKIP() << "the shared cells, the stand-in or the converter's tables are missing";
        }
    }

    static std::filesystem::path Cell(const std::string& name) { return folder_->Path() / (name + ".oec"); }

    static inline std::unique_ptr<TempFolder> folder_;
};

TEST_F(RealCellsStrict, WrittenCellsAreConsistentKeyBlockIncluded)
{
    for (const char* name : {"US4MD81M", "AA5C1AB1"}) {
        const Bytes bytes = ReadAll(Cell(name));
        EXPECT_EQ(OecStrictCheck::Check(bytes), "") << name;
        EXPECT_TRUE(ProgramReadsAsGood(Cell(name).string())) << name;
        OECFile cell;
        ASSERT_TRUE(cell.Open(Cell(name).string()));
        OecKeyCounts counts{};
        std::vector<OecKeyEntry> entries;
        ASSERT_TRUE(cell.ReadKeyBlock(counts, entries)) << name;
        EXPECT_GT(counts[0], 0) << name;
        EXPECT_GT(counts[2], 0) << name;
    }
}

// A key block entry whose key is not its record's would hide another object than the user
// chose: reading the record, or hiding the entry's key, marks the cell damaged. Entries of each
// group are changed in turn, by their key or by the offset that names the record.
TEST_F(RealCellsStrict, AKeyBlockThatDisagreesWithItsRecordsMarksTheCell)
{
    TempFolder scratch;
    const std::string path = scratch.File("damaged.oec");
    for (const char* name : {"US4MD81M", "AA5C1AB1"}) {
        const Bytes good = ReadAll(Cell(name));
        OECFile cell;
        ASSERT_TRUE(cell.Open(Cell(name).string()));
        OecKeyCounts counts{};
        std::vector<OecKeyEntry> entries;
        ASSERT_TRUE(cell.ReadKeyBlock(counts, entries));
        const auto entryAt = [&](std::size_t group, std::int32_t index) {
            std::size_t at = 0;
            for (std::size_t g = 0; g < group; ++g) at += static_cast<std::size_t>(counts[g]);
            return static_cast<std::size_t>(cell.KeyBlockOffset()) + kOecKeyBlockHeadSize +
                   kOecKeyEntrySize * (at + static_cast<std::size_t>(index));
        };
        for (std::size_t group = 0; group < kOecKeyGroups; ++group) {
            if (counts[group] < 2) continue;
            const std::size_t first = entryAt(group, 0);
            const std::size_t last = entryAt(group, counts[group] - 1);
            const struct {
                const char* what;
                std::size_t at;
                std::size_t bytes;
                std::size_t from;
            } cases[] = {
                {"a key changed in its low byte", first, 0, 0},
                {"the first key swapped with the last", first, kOecFeatureKeySize, last},
                {"the first entry naming the last record", first + kOecFeatureKeySize, 4, last + kOecFeatureKeySize},
            };
            for (const auto& c : cases) {
                Bytes bytes = good;
                if (c.bytes == 0) {
                    bytes[c.at] ^= 0x01;
                } else {
                    std::memcpy(bytes.data() + c.at, good.data() + c.from, c.bytes);
                }
                ASSERT_NE(bytes, good) << name << ", group " << group << ": " << c.what;
                WriteAll(path, bytes);
                EXPECT_FALSE(ProgramReadsAsGood(path)) << name << ", group " << group << ": " << c.what;
                // Hiding the key the damaged entry lists must not hide the record it names.
                OECFile copy;
                ASSERT_TRUE(copy.Open(path));
                OecKeyCounts damagedCounts{};
                std::vector<OecKeyEntry> damaged;
                ASSERT_TRUE(copy.ReadKeyBlock(damagedCounts, damaged));
                std::size_t index = 0;
                for (std::size_t g = 0; g < group; ++g) index += static_cast<std::size_t>(counts[g]);
                HiddenObjectIndex hidden;
                const FeatureKey key = FeatureKey::FromPacked(damaged[index].key);
                if (group == 0) hidden.points.insert(key);
                if (group == 1) hidden.soundings[key] = {};
                if (group == 2) hidden.lines.insert(key);
                if (group == 3) hidden.areas.insert(key);
                OECFile::ResolveHiddenFeatures(copy, hidden);
                EXPECT_TRUE(copy.IsDamaged()) << name << ", group " << group << ": " << c.what;
            }
        }
    }
}

// Byte-flipped copies of the NOAA cell: of those the strict reader refuses, at most 2 % are
// read by the program in full without a word. The copies are drawn from a fixed seed.
TEST_F(RealCellsStrict, FlippedCopiesThatTheStrictReaderRefusesAreSeenAsDamaged)
{
    constexpr int kCopies = 200;
    TempFolder scratch;
    const FlipSurvey survey = SurveyFlippedCopies(ReadAll(Cell("US4MD81M")), kCopies, 0x35F11Bull, scratch.File("copy.oec"));
    std::string slipped;
    for (const auto& [reason, count] : survey.slipped) slipped += "\n  " + reason + ": " + std::to_string(count);
    RecordProperty("refused_by_strict_reader", survey.refusedByStrict);
    RecordProperty("read_as_good", survey.readAsGood);
    ASSERT_GT(survey.refusedByStrict, kCopies / 10);
    EXPECT_LE(survey.SlippedShare(), 0.02) << survey.readAsGood << " of " << survey.refusedByStrict
                                           << " refused copies read as good:" << slipped;
}

}  // namespace
