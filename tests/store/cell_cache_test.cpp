// The open-cell and source caches: least-recently-used eviction at their caps, failed, absent
// and momentarily unreadable files, cells prepared with the class scales and hidden objects of
// the data folder, and the hidden-feature tests the portrayal engine makes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>

#include "store/chart_settings_link.h"
#include "store/data_source.h"
#include "store/hidden_object_table.h"
#include "store/object_scale_table.h"
#include "store/oec_cell_store.h"
#include "store/workspace_link.h"
#include "tests/store/chart_test_support.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

using test::OecTestCell;
using test::TempFolder;
using test::TestCellRecords;
using test::TestCellSpec;
using test::WriteTestCell;

std::uint64_t Packed(const FeatureKey& key)
{
    return key.id | std::uint64_t{key.subdivision} << 32 | std::uint64_t{key.agency} << 48;
}

std::string Name(int i) { return "C" + std::to_string(100 + i); }

class FakeWorkspace final : public WorkspaceLink {
public:
    bool IsFileLocal(const std::string& fileName) override
    {
        ++questions;
        return local.count(fileName) != 0;
    }
    void MarkFileChanged(const std::string& fileName) override { changed.insert(fileName); }
    bool MatchesWorkspaceCopy(const std::string& fileName, std::span<const std::uint8_t>) override
    {
        ++comparisons;
        return !differing.contains(fileName);
    }
    bool IsInSyncFile(const std::string& path) override { return inSync.contains(path); }
    void ReportDamagedFile(const std::string& fileName) override { reported.push_back(fileName); }
    void ReportUnavailableFile(const std::string& fileName) override { unavailable.push_back(fileName); }
    void ReportUnreadableFile(const std::string& fileName, int systemError) override
    {
        unreadable.emplace_back(fileName, systemError);
    }
    std::set<std::string> local;
    std::set<std::string> inSync;  // paths
    std::set<std::string> changed;
    std::set<std::string> differing;
    std::vector<std::string> reported;
    std::vector<std::string> unavailable;
    std::vector<std::pair<std::string, int>> unreadable;
    int questions = 0;
    int comparisons = 0;
};

class CellCacheTest : public testing::Test {
protected:
    void SetUp() override { store_.SetFolder(folder_.Path().string()); }

    TempFolder folder_;
    OecCellStore store_{MercatorProjection::DefaultInstance()};
};

TEST_F(CellCacheTest, HoldsAtMostTwentyCellsAndEvictsTheLeastRecentlyUsed)
{
    for (int i = 0; i <= 21; ++i) WriteTestCell(folder_.File(Name(i) + ".oec"));
    for (int i = 0; i < 20; ++i) ASSERT_NE(store_.GetCell(Name(i)), nullptr);
    EXPECT_EQ(store_.OpenCount(), 20u);
    ASSERT_NE(store_.GetCell(Name(20)), nullptr);  // the 21st closes the first
    EXPECT_EQ(store_.OpenCount(), 20u);
    EXPECT_FALSE(store_.Knows(Name(0)));
    ASSERT_NE(store_.GetCell(Name(0)), nullptr);  // reopened; now the second goes
    EXPECT_FALSE(store_.Knows(Name(1)));
    ASSERT_NE(store_.GetCell(Name(2)), nullptr);  // used again: the third is kept next time
    ASSERT_NE(store_.GetCell(Name(21)), nullptr);
    EXPECT_TRUE(store_.IsOpen(Name(2)));
    EXPECT_FALSE(store_.Knows(Name(3)));
    EXPECT_EQ(store_.OpenCount(), 20u);
}

TEST_F(CellCacheTest, ADamagedCellIsTriedOncePerResetOrClose)
{
    OecTestCell::Save({'n', 'o', 't', ' ', 'a', ' ', 'c', 'e', 'l', 'l'}, folder_.File("BAD.oec"));
    EXPECT_EQ(store_.GetCell("BAD"), nullptr);
    EXPECT_TRUE(store_.Knows("BAD"));
    EXPECT_EQ(store_.OpenCount(), 0u);
    WriteTestCell(folder_.File("BAD.oec"));  // repaired, but the failure is remembered
    EXPECT_EQ(store_.GetCell("BAD"), nullptr);
    EXPECT_TRUE(store_.CloseCell("BAD"));
    EXPECT_NE(store_.GetCell("BAD"), nullptr);
    OecTestCell::Save({'x'}, folder_.File("BAD.oec"));
    store_.Reset(false, false);
    EXPECT_EQ(store_.GetCell("BAD"), nullptr);
    WriteTestCell(folder_.File("BAD.oec"));
    store_.Reset(false, false);
    EXPECT_NE(store_.GetCell("BAD"), nullptr);
}

TEST_F(CellCacheTest, ACellAWalkFoundDamagedIsNoLongerHandedOut)
{
    WriteTestCell(folder_.File("D.oec"));
    WriteTestCell(folder_.File("G.oec"));
    OECFile* damaged = store_.GetCell("D");
    OECFile* good = store_.GetCell("G");
    ASSERT_NE(damaged, nullptr);
    ASSERT_NE(good, nullptr);
    // The layer's index root states more entries than a node holds, as a flipped count would.
    OecDescriptor& layer = damaged->Descriptors()[0];
    layer.rootKind = kOecKindNode;
    layer.rootCount = kOecMaxNodeEntries + 1;
    layer.box = {0, 0, 1000, 1000};
    const IntRect everywhere{-100000, -100000, 100000, 100000};
    OECFile::HitList hits;
    damaged->HitTestRect(hits, everywhere);
    good->HitTestRect(hits, everywhere);
    ASSERT_TRUE(damaged->IsDamaged());
    EXPECT_FALSE(good->IsDamaged());

    EXPECT_EQ(store_.GetCell("D"), nullptr);
    EXPECT_TRUE(store_.Knows("D"));  // remembered as failed: not opened again
    EXPECT_FALSE(store_.IsOpen("D"));
    EXPECT_EQ(store_.GetCell("D"), nullptr);
    EXPECT_EQ(store_.GetCell("G"), good);
    EXPECT_EQ(store_.OpenCount(), 1u);

    // A changed file closes the cell by name, and the fresh copy opens as good.
    EXPECT_TRUE(store_.CloseCell("D"));
    OECFile* reopened = store_.GetCell("D");
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->IsDamaged());
}

TEST_F(CellCacheTest, OnlyFilesTheWorkspaceHasLocallyAreOpened)
{
    WriteTestCell(folder_.File("A.oec"));
    FakeWorkspace workspace;
    SetWorkspaceLink(&workspace);
    EXPECT_EQ(store_.GetCell("A"), nullptr);  // listed on the server, not downloaded yet
    EXPECT_FALSE(store_.Knows("A"));
    EXPECT_EQ(store_.GetCell("A"), nullptr);
    EXPECT_EQ(workspace.questions, 2);  // asked again each time
    workspace.local.insert("A.oec");
    EXPECT_NE(store_.GetCell("A"), nullptr);
    EXPECT_NE(store_.GetCell("A"), nullptr);
    EXPECT_EQ(workspace.questions, 3);  // an open cell needs no question
    MarkWorkspaceFileChanged("cells.cat");
    EXPECT_EQ(workspace.changed, std::set<std::string>{"cells.cat"});
    SetWorkspaceLink(nullptr);
    EXPECT_TRUE(IsWorkspaceFileLocal("anything.oec"));
}

// A cell that does not open, differs from the workspace's copy or is found damaged by a walk is
// not drawn and is reported to the workspace, once; a good cell is compared with the copy at its
// first opening, not again after an eviction, and again once its file changed.
TEST_F(CellCacheTest, DamagedCellsAreReportedToTheWorkspaceOnce)
{
    FakeWorkspace workspace;
    SetWorkspaceLink(&workspace);
    for (const char* name : {"CUT", "ZEROED", "WALKED", "GOOD", "GONE"}) workspace.local.insert(std::string(name) + ".oec");
    const auto bytes = test::TestCellBytes(TestCellSpec{});
    OecTestCell::Save(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 32), folder_.File("CUT.oec"));
    for (const char* name : {"ZEROED", "WALKED", "GOOD"}) WriteTestCell(folder_.File(std::string(name) + ".oec"));
    workspace.differing.insert("ZEROED.oec");

    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(store_.GetCell("CUT"), nullptr);
        EXPECT_EQ(store_.GetCell("ZEROED"), nullptr);
        EXPECT_EQ(store_.GetCell("GONE"), nullptr);
        EXPECT_NE(store_.GetCell("GOOD"), nullptr);
    }
    OECFile* walked = store_.GetCell("WALKED");
    ASSERT_NE(walked, nullptr);
    walked->MarkDamaged();
    EXPECT_EQ(store_.GetCell("WALKED"), nullptr);
    EXPECT_EQ(store_.GetCell("WALKED"), nullptr);
    EXPECT_EQ(workspace.reported, (std::vector<std::string>{"CUT.oec", "ZEROED.oec", "GONE.oec", "WALKED.oec"}));

    const int compared = workspace.comparisons;
    ASSERT_TRUE(store_.CloseCell("GOOD"));
    store_.GetCell("GOOD");
    EXPECT_EQ(workspace.comparisons, compared + 1) << "a changed file is compared again";
    for (int i = 0; i < 20; ++i) {
        WriteTestCell(folder_.File(Name(i) + ".oec"));
        workspace.local.insert(Name(i) + ".oec");
        store_.GetCell(Name(i));
    }
    EXPECT_FALSE(store_.IsOpen("GOOD")) << "evicted";
    const int beforeReopening = workspace.comparisons;
    EXPECT_NE(store_.GetCell("GOOD"), nullptr);
    EXPECT_EQ(workspace.comparisons, beforeReopening) << "an evicted cell is not read whole again";
    SetWorkspaceLink(nullptr);
}

// Holds the process at its open files: while it lives, no file descriptor can be opened.
class NoFreeFileDescriptor {
public:
    NoFreeFileDescriptor()
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        // An opening takes the lowest free descriptor; a limit at it leaves none.
        const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
        close(lowestFree);
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    ~NoFreeFileDescriptor() { setrlimit(RLIMIT_NOFILE, &saved_); }
    NoFreeFileDescriptor(const NoFreeFileDescriptor&) = delete;
    NoFreeFileDescriptor& operator=(const NoFreeFileDescriptor&) = delete;

private:
    rlimit saved_{};
};

// A cell or source that is there but cannot be read at the moment (another connection holds the
// source locked while it writes; the program has no file descriptor left) is not damaged: it is
// not reported as such, the failure is not remembered, and the next request opens it. A source
// that is no database still is damaged.
TEST_F(CellCacheTest, AFileThatCannotBeReadNowIsTriedAgainNotTakenForDamaged)
{
    FakeWorkspace workspace;
    SetWorkspaceLink(&workspace);
    workspace.local = {"A.oec", "S.ode", "JUNK.ode"};
    WriteTestCell(folder_.File("A.oec"));
    {
        DataSource source;
        ASSERT_TRUE(source.Create(folder_.File("S.ode")));
    }
    OecTestCell::Save({'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'o', 'r', 'e'}, folder_.File("JUNK.ode"));
    OdeSourceStore sources;
    sources.SetFolder(folder_.Path().string());

    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(folder_.File("S.ode").c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sources.GetSource("S"), nullptr);
    EXPECT_FALSE(sources.Knows("S")) << "not remembered as failed";
    {
        const NoFreeFileDescriptor exhausted;
        EXPECT_EQ(store_.GetCell("A"), nullptr);
    }
    EXPECT_FALSE(store_.Knows("A"));
    EXPECT_TRUE(workspace.reported.empty());
    EXPECT_EQ(workspace.unavailable, (std::vector<std::string>{"S.ode", "A.oec"}));

    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    EXPECT_NE(sources.GetSource("S"), nullptr);
    EXPECT_NE(store_.GetCell("A"), nullptr);
    EXPECT_EQ(sources.GetSource("JUNK"), nullptr);
    EXPECT_TRUE(sources.Knows("JUNK"));
    EXPECT_EQ(workspace.reported, (std::vector<std::string>{"JUNK.ode"}));
    EXPECT_EQ(workspace.unavailable.size(), 2U);
    SetWorkspaceLink(nullptr);
}

// A cell or source that the user may not read (mode 000) is not damaged, and asking again would
// only fail again, every time the charts are drawn: it is reported once as unreadable, with the
// system's reason, and remembered as failed until it is closed by name or the cache is emptied.
TEST_F(CellCacheTest, AFileTheUserMayNotReadIsRememberedAsFailedAndReportedOnce)
{
    FakeWorkspace workspace;
    SetWorkspaceLink(&workspace);
    workspace.local = {"A.oec", "S.ode"};
    WriteTestCell(folder_.File("A.oec"));
    {
        DataSource source;
        ASSERT_TRUE(source.Create(folder_.File("S.ode")));
    }
    OdeSourceStore sources;
    sources.SetFolder(folder_.Path().string());
    for (const char* name : {"A.oec", "S.ode"}) ASSERT_EQ(chmod(folder_.File(name).c_str(), 0), 0);
    {
        const test::OrdinaryUserThread ordinary;
        for (int pass = 0; pass < 3; ++pass) {
            EXPECT_EQ(store_.GetCell("A"), nullptr);
            EXPECT_EQ(sources.GetSource("S"), nullptr);
        }
        EXPECT_TRUE(store_.Knows("A")) << "remembered as failed";
        EXPECT_TRUE(sources.Knows("S"));
    }
    const std::vector<std::pair<std::string, int>> once = {{"A.oec", EACCES}, {"S.ode", EACCES}};
    EXPECT_EQ(workspace.unreadable, once);
    EXPECT_TRUE(workspace.reported.empty()) << "not damaged";
    EXPECT_TRUE(workspace.unavailable.empty()) << "not asked for again";

    // Mended, and the caches emptied: read again.
    for (const char* name : {"A.oec", "S.ode"}) ASSERT_EQ(chmod(folder_.File(name).c_str(), 0644), 0);
    ASSERT_TRUE(store_.CloseCell("A"));
    ASSERT_TRUE(sources.CloseSource("S"));
    EXPECT_NE(store_.GetCell("A"), nullptr);
    EXPECT_NE(sources.GetSource("S"), nullptr);
    SetWorkspaceLink(nullptr);
}

// A source in sync with the workspace is compared with the workspace's copy at its first opening,
// as a cell is: one that differs is not opened but reported damaged; one that matches is not read
// whole again until its file changes.
TEST_F(CellCacheTest, ASourceInSyncThatIsNoLongerTheWorkspacesCopyIsReportedNotOpened)
{
    FakeWorkspace workspace;
    SetWorkspaceLink(&workspace);
    for (const char* name : {"GOOD", "CHANGED", "MINE"}) {
        workspace.local.insert(std::string(name) + ".ode");
        DataSource source;
        ASSERT_TRUE(source.Create(folder_.File(std::string(name) + ".ode")));
    }
    workspace.inSync = {folder_.File("GOOD.ode"), folder_.File("CHANGED.ode")};
    workspace.differing = {"CHANGED.ode", "MINE.ode"};
    OdeSourceStore sources;
    sources.SetFolder(folder_.Path().string());
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_NE(sources.GetSource("GOOD"), nullptr);
        EXPECT_EQ(sources.GetSource("CHANGED"), nullptr);
        EXPECT_NE(sources.GetSource("MINE"), nullptr) << "changed here: nothing to compare it with";
    }
    EXPECT_EQ(workspace.reported, std::vector<std::string>{"CHANGED.ode"});
    EXPECT_EQ(workspace.comparisons, 2);
    ASSERT_TRUE(sources.CloseSource("GOOD"));
    EXPECT_NE(sources.GetSource("GOOD"), nullptr);
    EXPECT_EQ(workspace.comparisons, 3) << "a changed file is compared again";
    SetWorkspaceLink(nullptr);
}

TEST_F(CellCacheTest, OpenedCellsGetTheClassScalesAndHiddenFeatures)
{
    const FeatureKey point{10, 1, 550};
    const FeatureKey sounding{11, 1, 550};
    const FeatureKey line{12, 1, 550};
    const FeatureKey otherLine{13, 1, 550};
    const FeatureKey area{14, 1, 550};
    TestCellSpec spec;
    spec.extent[1] = -1000;  // centred on the equator: scale factor 1
    spec.layers = {{42, kOecPrimArea}, {30, kOecPrimLine}};
    spec.keys = {std::vector<std::uint64_t>{Packed(point)}, {Packed(sounding)}, {Packed(otherLine), Packed(line)}, {Packed(area)}};
    TestCellRecords records;
    WriteTestCell(folder_.File("H.oec"), spec, &records);
    const std::int32_t pointRecord = records[0][0];
    const std::int32_t soundingRecord = records[1][0];
    const std::int32_t otherLineRecord = records[2][0];
    const std::int32_t lineRecord = records[2][1];
    const std::int32_t areaRecord = records[3][0];
    TestCellSpec unrelated = spec;
    unrelated.keys = {std::vector<std::uint64_t>{}, {}, {Packed(otherLine)}, {}};
    WriteTestCell(folder_.File("U.oec"), unrelated);

    ObjectScaleTable scales;
    scales.values[{42, kOecPrimArea}] = 50000;
    scales.values[{30, kOecPrimLine}] = 20000;
    ASSERT_TRUE(scales.Save(folder_.File(ObjectScaleTable::kFileName)));
    HiddenObjectTable hidden;
    HiddenObjectTable::Entry(hidden.points, point) = {75, 0, 0};
    hidden.AddPoints(sounding, {{1000, 1000}});
    HiddenObjectTable::Entry(hidden.lines, line) = {30, 0, 0};
    ASSERT_TRUE(hidden.Save(folder_.File(kHiddenObjectFileName)));
    test::FakeChartSettings settings;
    settings.scales[{30, kOecPrimLine}] = 12000;  // the display settings win
    SetChartSettingsLink(&settings);
    store_.Reset(true, true);
    SetChartSettingsLink(nullptr);

    OECFile* cell = store_.GetCell("H");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Descriptors()[0].scamin, 50000);
    EXPECT_EQ(cell->Descriptors()[1].scamin, 12000);
    const HiddenFeatureSet* set = cell->HiddenFeatures();
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->Contains(kOecPrimPoint, pointRecord));
    EXPECT_TRUE(set->Contains(kOecPrimLine, lineRecord));
    EXPECT_FALSE(set->Contains(kOecPrimLine, otherLineRecord));
    EXPECT_FALSE(set->Contains(kOecPrimArea, areaRecord));
    EXPECT_FALSE(set->Contains(4, pointRecord));
    EXPECT_TRUE(set->MatchPoint(soundingRecord, {1100, 900}));
    EXPECT_FALSE(set->MatchPoint(soundingRecord, {1101, 1000}));
    EXPECT_FALSE(set->MatchPoint(pointRecord, {1000, 1000}));
    EXPECT_EQ(store_.GetCell("U")->HiddenFeatures(), nullptr);  // its only line is not hidden

    // A changed global.ftb reaches the cells only through a reset, which reopens them.
    hidden.Clear();
    ASSERT_TRUE(hidden.Save(folder_.File(kHiddenObjectFileName)));
    store_.Reset(false, true);
    EXPECT_FALSE(store_.Knows("H"));
    EXPECT_EQ(store_.GetCell("H")->HiddenFeatures(), nullptr);
    EXPECT_EQ(store_.GetCell("H")->Descriptors()[1].scamin, 12000);  // scales kept
}

TEST_F(CellCacheTest, DamagedKeyBlocksKeepTheCellClosed)
{
    HiddenObjectTable hidden;
    HiddenObjectTable::Entry(hidden.lines, FeatureKey{12, 1, 550}) = {30, 0, 0};
    ASSERT_TRUE(hidden.Save(folder_.File(kHiddenObjectFileName)));
    store_.Reset(false, true);
    for (const std::int32_t count : {-1, 0x7FFFFFFF}) {
        TestCellSpec spec;
        spec.keys[2] = {Packed(FeatureKey{12, 1, 550})};
        auto bytes = test::TestCellBytes(spec);
        OECFile probe;
        const std::string path = folder_.File("K.oec");
        OecTestCell::Save(bytes, path);
        ASSERT_TRUE(probe.Open(path));
        const std::size_t countAt = static_cast<std::size_t>(probe.KeyBlockOffset()) + kOecKeyCountsOffset + 8;
        probe.Close();
        for (int i = 0; i < 4; ++i) bytes[countAt + i] = static_cast<std::uint8_t>(count >> (8 * i));
        OecTestCell::Save(bytes, path);
        store_.CloseCell("K");
        // A key block that runs past the file is a damaged cell, which does not open.
        EXPECT_EQ(store_.GetCell("K"), nullptr) << count;
    }
}

TEST(SourceCache, TheEleventhSourceClosesTheLeastRecentlyUsed)
{
    TempFolder folder;
    for (int i = 0; i <= 10; ++i) {
        DataSource source;
        ASSERT_TRUE(source.Create(folder.File(Name(i) + ".ode")));
    }
    OdeSourceStore store;
    store.SetFolder(folder.Path().string());
    for (int i = 0; i < 10; ++i) ASSERT_NE(store.GetSource(Name(i)), nullptr);
    ASSERT_NE(store.GetSource(Name(0)), nullptr);  // used again: the second goes first
    ASSERT_NE(store.GetSource(Name(10)), nullptr);
    EXPECT_EQ(store.OpenCount(), 10u);
    EXPECT_TRUE(store.Knows(Name(0)));
    EXPECT_FALSE(store.Knows(Name(1)));
    EXPECT_EQ(store.GetSource("missing"), nullptr);
    EXPECT_TRUE(store.Knows("missing"));
    EXPECT_TRUE(store.CloseSource("missing"));
    store.CloseAll();
    EXPECT_EQ(store.KnownCount(), 0u);
}

}  // namespace
}  // namespace Tavrik
