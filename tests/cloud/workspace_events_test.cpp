// The chart display following the workspace: a catalogue that arrives is loaded, one that goes
// stale is dropped before its file is deleted, arriving cells are opened afresh and schedule one
// redraw, the session becoming usable marks the views dirty, and the chart library asks the
// session through its link (damaged files set aside, locked ones tried again, a damaged catalogue
// fetched again).
#include "cloud/storage_client.h"
#include "cloud/unlisted_charts.h"
#include "cloud/workspace_events.h"
#include "portrayal/view/render_thread.h"
#include "store/chart_library.h"
#include "store/data_source.h"
#include "store/lst_file.h"
#include "store/oec_cell_store.h"
#include "store/oec_layout.h"
#include "store/workspace_link.h"
#include "tests/cloud/workspace_client.h"
#include "tests/store/chart_test_support.h"
#include "tests/support/ordinary_user.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using Tavrik::test::Client;
using Tavrik::test::DrainTasks;
using Tavrik::test::kDeviceA;
using Tavrik::test::kDeviceB;
using Tavrik::test::StandinWorkspace;

std::string CatalogText()
{
    const auto image = Tavrik::test::CatalogImage({Tavrik::test::MakeEntry("C1", 4, 80000, 0, 0, 1000, 1000),
                                                   Tavrik::test::MakeEntry("C2", 5, 20000, 100, 100, 400, 400)});
    return std::string(image.begin(), image.end());
}

class WorkspaceEvents : public ::testing::Test {
protected:
    WorkspaceEvents()
    {
        a.Lock();
        a.Edit("cells.cat", CatalogText());
        a.Edit("C1.oec", "cell bytes");
        EXPECT_EQ(a.session.UploadChanges(), 0);
        Tavrik::GetChartLibrary().SetFolder(b.folder.File("data"));
        RegisterWorkspaceCallbacks(b.session, [this] { ++dirtyMarks; });
    }
    ~WorkspaceEvents() override
    {
        Tavrik::SetWorkspaceLink(nullptr);
        Tavrik::GetChartLibrary().SetFolder(Tavrik::GetChartLibrary().Folder());
    }

    StandinWorkspace service;
    Client a{kDeviceA};
    Client b{kDeviceB};
    int dirtyMarks = 0;
};

TEST_F(WorkspaceEvents, ArrivingFilesReachTheChartLibrary)
{
    // Loading makes the session usable: the views are marked once, however often it is told.
    b.session.Load();
    EXPECT_EQ(dirtyMarks, 1);
    b.session.stateCallbacks.Notify();
    EXPECT_EQ(dirtyMarks, 1);
    ASSERT_TRUE(DrainTasks());
    EXPECT_FALSE(Tavrik::IsWorkspaceFileLocal("cells.cat"));

    ASSERT_TRUE(b.session.StartDownload("cells.cat", 10000));
    ASSERT_TRUE(DrainTasks());
    EXPECT_TRUE(Tavrik::IsWorkspaceFileLocal("cells.cat"));
    EXPECT_EQ(Tavrik::GetChartLibrary().Entries().size(), 2U);

    Tavrik::g_chartSetChanged = false;
    ASSERT_TRUE(b.session.StartDownload("C1.oec", 10001));
    ASSERT_TRUE(DrainTasks());
    EXPECT_TRUE(Tavrik::g_chartSetChanged);

    // A stale catalogue is dropped from the library before its file goes.
    int resets = 0;
    Tavrik::GetChartLibrary().onCatalogReset = [&] {
        ++resets;
        EXPECT_TRUE(b.HasDataFile("cells.cat"));
    };
    ASSERT_TRUE(a.session.RemoveFile("cells.cat"));
    ASSERT_EQ(a.session.UploadChanges(), 0);
    b.Refresh();
    Tavrik::GetChartLibrary().onCatalogReset = nullptr;
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(Tavrik::GetChartLibrary().Entries().empty());
    EXPECT_FALSE(b.HasDataFile("cells.cat"));
}

TEST_F(WorkspaceEvents, AStoredListWithALocalCatalogueLoadsItAndEditsAreMarkedThroughTheLink)
{
    b.Refresh();
    ASSERT_TRUE(b.session.StartDownload("cells.cat", 0));
    ASSERT_TRUE(DrainTasks());
    Tavrik::GetChartLibrary().Reset();
    b.session.Load();
    EXPECT_EQ(Tavrik::GetChartLibrary().Entries().size(), 2U);
    ASSERT_TRUE(DrainTasks());

    // Outside edit mode a change is recorded nowhere; in edit mode it is the session's.
    Tavrik::MarkWorkspaceFileChanged("cells.cat");
    EXPECT_EQ(b.State("cells.cat"), InSync);
    ASSERT_EQ(b.session.BeginEdit(Tavrik::test::kSecondUser, Tavrik::test::kSecondPassword, 1), 0);
    ASSERT_TRUE(DrainTasks());
    Tavrik::MarkWorkspaceFileChanged("cells.cat");
    EXPECT_EQ(b.State("cells.cat"), Modified);

    // Dropping the list drops the catalogue.
    b.session.Reset();
    EXPECT_TRUE(Tavrik::GetChartLibrary().Entries().empty());
}

// A cell in sync that is no longer the workspace's copy (cut, or a byte changed where the cell's
// own checks cannot see it) fails the chart library's check at opening; the library reports it,
// and the engine pump has the session set it aside and fetch the copy again, told once.
TEST_F(WorkspaceEvents, ACellThatIsNoLongerTheWorkspacesCopyIsSetAsideAndFetchedAgain)
{
    b.Refresh();
    ASSERT_TRUE(b.session.StartDownload("C1.oec", 10001));
    ASSERT_TRUE(DrainTasks());
    const std::string path = b.DataFile("C1.oec");
    // The chart library hands the cell's bytes as it mapped them.
    const auto matches = [&](const std::string& fileName) {
        const std::string bytes = b.ReadDataFile("C1.oec");
        return Tavrik::MatchesWorkspaceCopy(fileName, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    };
    EXPECT_TRUE(matches("C1.oec"));
    for (const char* damaged : {"cell bytez", "cell", ""}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
        EXPECT_FALSE(matches("C1.oec")) << damaged;
    }
    EXPECT_TRUE(matches("cells.cat")) << "nothing to compare a file not in sync with";

    std::vector<LocalDamage> told;
    b.session.localDamageCallbacks.Add([&](const LocalDamage& damage) { told.push_back(damage); });
    Tavrik::ReportDamagedWorkspaceFile("C1.oec");
    Tavrik::ReportDamagedWorkspaceFile("C1.oec");
    Tavrik::ReportDamagedWorkspaceFile("unlisted.oec");
    SetAsideReportedDamage(b.session);
    ASSERT_EQ(told.size(), 1U);
    ASSERT_EQ(told[0].files.size(), 1U);
    EXPECT_EQ(told[0].files[0].name, "C1.oec");
    EXPECT_EQ(told[0].files[0].keptAs, "C1.oec.damaged");
    EXPECT_TRUE(told[0].files[0].fetchedAgain);
    EXPECT_EQ(b.ReadDataFile("C1.oec.damaged"), "");
    EXPECT_EQ(b.State("C1.oec"), NotDownloaded);
    SetAsideReportedDamage(b.session);
    EXPECT_EQ(told.size(), 1U) << "told once";

    ASSERT_TRUE(b.session.StartDownload("C1.oec", 10001));
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(b.ReadDataFile("C1.oec"), "cell bytes");
    EXPECT_TRUE(matches("C1.oec"));

    // A draw that read the damaged copy before it was set aside reports it only now: the copy
    // fetched again stays, and nobody is told.
    Tavrik::ReportDamagedWorkspaceFile("C1.oec");
    SetAsideReportedDamage(b.session);
    EXPECT_EQ(told.size(), 1U);
    EXPECT_EQ(b.State("C1.oec"), InSync);
    EXPECT_EQ(b.ReadDataFile("C1.oec"), "cell bytes");
    EXPECT_FALSE(b.HasDataFile("C1.oec.damaged.1"));
}

// An auxiliary chart that only this copy holds, locked by another connection that writes to it:
// the chart library cannot open it now, and that is no damage. It is neither set aside nor
// dropped from the list and nobody is told of damage; the charts are drawn again later, and the
// chart opens once the lock is gone.
TEST_F(WorkspaceEvents, ALockedAuxiliaryChartIsTriedAgainNotSetAside)
{
    ASSERT_EQ(b.session.BeginEdit(Tavrik::test::kSecondUser, Tavrik::test::kSecondPassword, 1), 0);
    ASSERT_TRUE(DrainTasks());
    ASSERT_TRUE(b.session.MarkFileChanged("MINE.ode"));
    {
        Tavrik::DataSource source;
        ASSERT_TRUE(source.Create(b.DataFile("MINE.ode")));
    }
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(b.DataFile("MINE.ode").c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::vector<LocalDamage> told;
    b.session.localDamageCallbacks.Add([&](const LocalDamage& damage) { told.push_back(damage); });
    Tavrik::g_chartSetChanged = false;

    EXPECT_EQ(Tavrik::GetChartLibrary().OpenOdeSource("MINE"), nullptr);
    SetAsideReportedDamage(b.session);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(b.State("MINE.ode"), Added);
    EXPECT_TRUE(b.HasDataFile("MINE.ode"));
    EXPECT_FALSE(b.HasDataFile("MINE.ode.damaged"));
    EXPECT_TRUE(Tavrik::g_chartSetChanged) << "drawn again later";

    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    EXPECT_NE(Tavrik::GetChartLibrary().OpenOdeSource("MINE"), nullptr);
    Tavrik::GetChartLibrary().CloseOdeStore();
}

// The workspace with a third chart: a catalogue of C1, C2 and C3 with each cell's file.
void PublishThreeCharts(Client& a)
{
    const auto image = Tavrik::test::CatalogImage({Tavrik::test::MakeEntry("C1", 4, 80000, 0, 0, 1000, 1000),
                                                   Tavrik::test::MakeEntry("C2", 5, 20000, 100, 100, 400, 400),
                                                   Tavrik::test::MakeEntry("C3", 5, 20000, 500, 500, 900, 900)});
    a.Edit("cells.cat", std::string(image.begin(), image.end()));
    a.Edit("C2.oec", "cell two");
    a.Edit("C3.oec", "cell three");
    ASSERT_EQ(a.session.UploadChanges(), 0);
}

// B's catalogue cut to half while the program was closed, then a start: the damaged file is
// reported, not rebuilt from the few cells of the folder (which would leave out the workspace's
// other charts, for the next synchronisation to offer for deletion); the engine pump sets it
// aside, and the workspace's copy is fetched again. What was cut is returned.
std::string CutCatalogueAndStart(Client& b, std::vector<LocalDamage>& told)
{
    const std::string catalog = b.ReadDataFile("cells.cat");
    std::filesystem::resize_file(b.DataFile("cells.cat"), catalog.size() / 2);
    const std::string damaged = b.ReadDataFile("cells.cat");
    b.session.localDamageCallbacks.Add([&told](const LocalDamage& damage) { told.push_back(damage); });
    b.session.Load();
    EXPECT_TRUE(Tavrik::GetChartLibrary().Entries().empty()) << "rebuilt from the folder";
    EXPECT_EQ(b.ReadDataFile("cells.cat"), damaged) << "never saved over";
    SetAsideReportedDamage(b.session);
    EXPECT_EQ(b.ReadDataFile("cells.cat.damaged"), damaged);
    EXPECT_EQ(b.State("cells.cat"), NotDownloaded);
    EXPECT_TRUE(DrainTasks());
    EXPECT_TRUE(b.session.StartDownload("cells.cat", 10000));
    EXPECT_TRUE(DrainTasks());
    return catalog;
}

std::vector<std::string> CatalogueNames()
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : Tavrik::GetChartLibrary().Entries()) names.push_back(name);
    return names;
}

TEST_F(WorkspaceEvents, ADamagedCatalogueTheWorkspaceHoldsIsFetchedAgainNotRebuiltFromTheFolder)
{
    PublishThreeCharts(a);
    b.Refresh();
    for (const char* name : {"cells.cat", "C1.oec"}) {
        ASSERT_TRUE(b.session.StartDownload(name, 10000)) << name;
        ASSERT_TRUE(DrainTasks());
    }
    std::vector<LocalDamage> told;
    const std::string catalog = CutCatalogueAndStart(b, told);

    ASSERT_EQ(told.size(), 1U);
    ASSERT_EQ(told[0].files.size(), 1U);
    EXPECT_EQ(told[0].files[0].name, "cells.cat");
    EXPECT_TRUE(told[0].files[0].fetchedAgain);
    EXPECT_FALSE(told[0].files[0].changesLost);
    EXPECT_EQ(b.ReadDataFile("cells.cat"), catalog);
    EXPECT_EQ(b.State("cells.cat"), InSync);
    EXPECT_EQ(CatalogueNames(), (std::vector<std::string>{"C1", "C2", "C3"}));
    EXPECT_TRUE(Tavrik::FindUnlistedCharts(b.session, Tavrik::GetChartLibrary()).empty());
}

// A workspace catalogue that does not read even as the workspace keeps it is rebuilt from the
// folder when it arrives, as before: fetching it again would bring the same bytes back, and set
// another copy aside, every second.
TEST_F(WorkspaceEvents, AWorkspaceCatalogueThatDoesNotReadItselfIsRebuiltNotFetchedAgainAndAgain)
{
    const std::string catalog = CatalogText();
    a.Edit("cells.cat", catalog.substr(0, catalog.size() / 2));
    ASSERT_EQ(a.session.UploadChanges(), 0);
    b.Refresh();
    std::vector<LocalDamage> told;
    b.session.localDamageCallbacks.Add([&](const LocalDamage& damage) { told.push_back(damage); });
    ASSERT_TRUE(b.session.StartDownload("cells.cat", 10000));
    ASSERT_TRUE(DrainTasks());
    SetAsideReportedDamage(b.session);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(b.State("cells.cat"), InSync);
    EXPECT_TRUE(b.HasDataFile("cells.cat.damaged"));
    EXPECT_FALSE(b.HasDataFile("cells.cat.damaged.2"));
}

// B, editing on a lock forced from A, imports chart D and removes C2 without synchronising.
void ChangeChartsWhileEditing(Client& b)
{
    ASSERT_EQ(b.session.BeginEdit(Tavrik::test::kSecondUser, Tavrik::test::kSecondPassword, 1), 0);
    ASSERT_TRUE(DrainTasks());
    ASSERT_TRUE(b.session.StartDownload("cells.cat", 10000));
    ASSERT_TRUE(DrainTasks());
    Tavrik::ChartLibrary& library = Tavrik::GetChartLibrary();
    ASSERT_TRUE(b.session.MarkFileChanged("D.oec"));
    Tavrik::test::WriteTestCell(b.DataFile("D.oec"));
    ASSERT_NE(library.AddOecCell("D"), nullptr);
    ASSERT_TRUE(b.session.RemoveFile("C2.oec"));
    ASSERT_TRUE(library.RemoveCell("C2"));
    ASSERT_TRUE(b.session.MarkFileChanged("cells.cat"));
    ASSERT_TRUE(library.SaveCatalog());
}

// The damaged catalogue held this copy's own chart changes, not synchronised yet: a chart added
// and one removed. The workspace's copy comes back with them applied, to be synchronised.
TEST_F(WorkspaceEvents, ChartsChangedHereGoBackIntoTheWorkspacesCatalogueFetchedInPlaceOfADamagedOne)
{
    PublishThreeCharts(a);
    ChangeChartsWhileEditing(b);
    Tavrik::ChartLibrary& library = Tavrik::GetChartLibrary();

    std::vector<LocalDamage> told;
    CutCatalogueAndStart(b, told);

    ASSERT_EQ(told.size(), 1U);
    EXPECT_TRUE(told[0].files[0].changesLost);
    EXPECT_EQ(CatalogueNames(), (std::vector<std::string>{"C1", "C3", "D"}));
    EXPECT_EQ(b.State("cells.cat"), Modified);
    EXPECT_TRUE(Tavrik::FindUnlistedCharts(b.session, library).empty());
    library.Reset();
    ASSERT_TRUE(library.LoadCatalog()) << "saved";
    EXPECT_EQ(CatalogueNames(), (std::vector<std::string>{"C1", "C3", "D"}));
}

// The way points of the route store's one route, as its GEOM keeps them: int32 x, y pairs.
constexpr std::int32_t kWayPoints[] = {1320000000, 450000000, 1321000000, 451000000};

std::vector<std::uint8_t> WayPointBytes()
{
    std::vector<std::uint8_t> bytes(sizeof kWayPoints);
    std::memcpy(bytes.data(), kWayPoints, sizeof kWayPoints);
    return bytes;
}

// Writes a route store at `path`: the route, and `padding` more rows of a kilobyte each.
void WriteRouteStore(const std::string& path, int padding = 0)
{
    Tavrik::LstFile store;
    ASSERT_TRUE(store.Create(path));
    ASSERT_TRUE(store.Begin());
    Tavrik::DataLayer& layer = *store.Layer();
    const Tavrik::FieldSet& fields = *layer.GetFields();
    for (int row = 0; row <= padding; ++row) {
        ASSERT_TRUE(layer.BeginInsert());
        ASSERT_TRUE(layer.SetText(fields.IndexOf("Name"), row == 0 ? "HARBOUR ENTRY" : std::string(1000, 'p')));
        ASSERT_TRUE(layer.SetBlob(fields.IndexOf("GEOM"), WayPointBytes()));
        ASSERT_GT(layer.WriteRow(), 0);
    }
    ASSERT_TRUE(store.Commit());
}

// Changes one byte of a file in place.
void FlipByte(const std::string& path, std::size_t at)
{
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(static_cast<std::streamoff>(at));
    const char byte = static_cast<char>(file.get());
    file.seekp(static_cast<std::streamoff>(at));
    file.put(static_cast<char>(byte ^ 0x40));
}

// One byte of an in-sync route store's way point (SQLite still finds the store whole) and one of a
// chart's box in an in-sync cells.cat (the catalogue still reads) are changed while the program is
// closed. The start compares both with the file list's size and hash: each is set aside, told,
// and the workspace's copy fetched again; the next synchronisation sends neither.
TEST_F(WorkspaceEvents, AStoreAndACatalogueInSyncWhoseBytesChangedAreSetAsideFetchedAgainAndNeverUploaded)
{
    ASSERT_TRUE(a.session.MarkFileChanged("route.lst"));
    WriteRouteStore(a.DataFile("route.lst"));
    ASSERT_EQ(a.session.UploadChanges(), 0);
    b.Refresh();
    for (const char* name : {"cells.cat", "route.lst"}) {
        ASSERT_TRUE(b.session.StartDownload(name, 0)) << name;
        ASSERT_TRUE(DrainTasks());
    }
    const std::string routes = b.ReadDataFile("route.lst");
    const std::string catalog = b.ReadDataFile("cells.cat");
    const std::string wayPoints(reinterpret_cast<const char*>(kWayPoints), sizeof kWayPoints);
    ASSERT_NE(routes.find(wayPoints), std::string::npos);
    FlipByte(b.DataFile("route.lst"), routes.find(wayPoints) + 3);
    FlipByte(b.DataFile("cells.cat"), 12 + 4 + 4 + 6);  // the first chart's minimum x
    ASSERT_EQ(Tavrik::CheckLstFile(b.DataFile("route.lst")), Tavrik::FileCondition::kIntact);
    {
        Tavrik::ChartLibrary scratch;
        const std::string flipped = b.ReadDataFile("cells.cat");
        ASSERT_TRUE(scratch.LoadCatalogBytes({flipped.begin(), flipped.end()})) << "the catalogue still reads";
    }
    const std::string damagedRoutes = b.ReadDataFile("route.lst");
    const std::string damagedCatalog = b.ReadDataFile("cells.cat");

    std::vector<LocalDamage> told;
    b.session.localDamageCallbacks.Add([&](const LocalDamage& damage) { told.push_back(damage); });
    b.session.Load();
    EXPECT_TRUE(Tavrik::GetChartLibrary().Entries().empty()) << "the changed catalogue is not used";
    EXPECT_FALSE(b.session.CheckLocalStore("route.lst"));
    SetAsideReportedDamage(b.session);
    ASSERT_TRUE(DrainTasks());
    ASSERT_EQ(told.size(), 2U);
    for (std::size_t i = 0; i < told.size(); ++i) {
        ASSERT_EQ(told[i].files.size(), 1U);
        const DamagedFile& file = told[i].files[0];
        EXPECT_EQ(file.name, i == 0 ? "route.lst" : "cells.cat");
        EXPECT_EQ(file.keptAs, file.name + ".damaged");
        EXPECT_TRUE(file.fetchedAgain);
        EXPECT_FALSE(file.changesLost);
    }
    EXPECT_EQ(b.ReadDataFile("route.lst.damaged"), damagedRoutes);
    EXPECT_EQ(b.ReadDataFile("cells.cat.damaged"), damagedCatalog);

    for (const char* name : {"cells.cat", "route.lst"}) {
        ASSERT_TRUE(b.session.StartDownload(name, 0)) << name;
        ASSERT_TRUE(DrainTasks());
    }
    EXPECT_EQ(b.ReadDataFile("route.lst"), routes);
    EXPECT_EQ(b.ReadDataFile("cells.cat"), catalog);
    EXPECT_TRUE(b.session.CheckLocalStore("route.lst"));
    EXPECT_EQ(Tavrik::GetChartLibrary().Entries().size(), 2U);
    SetAsideReportedDamage(b.session);
    EXPECT_EQ(told.size(), 2U);

    ASSERT_EQ(b.session.BeginEdit(Tavrik::test::kSecondUser, Tavrik::test::kSecondPassword, 1), 0);
    ASSERT_TRUE(DrainTasks());
    ASSERT_EQ(b.session.UploadChanges(), 0);
    a.Refresh();
    for (const auto& [name, bytes] : {std::pair{"route.lst", routes}, std::pair{"cells.cat", catalog}}) {
        WorkspaceFileEntry listed;
        ASSERT_TRUE(a.session.LookupFile(name, listed));
        EXPECT_EQ(listed.hash, StorageHash(bytes.data(), bytes.size())) << name << ": the workspace keeps its copy";
    }
}

// Files that cannot be read for good: another editor committed a cell whose layer descriptors are
// damaged and a route store whose second page was overwritten, so that this copy fetches them as
// the file list describes them; and a cell this copy holds in sync has lost its read permission.
// Nothing the program does would mend them: each is told once, by name, and left as it is. No
// copy is set aside or fetched again, and the charts are not drawn again and again, however often
// they are asked for.
TEST_F(WorkspaceEvents, FilesThatCannotBeReadForGoodAreToldOnceByNameAndLeftAsTheyAre)
{
    std::vector<std::uint8_t> cell = Tavrik::test::TestCellBytes(Tavrik::test::TestCellSpec{});
    cell[Tavrik::kOecHeaderSize] ^= 0x40;
    a.Edit("C2.oec", std::string(cell.begin(), cell.end()));
    ASSERT_TRUE(a.session.MarkFileChanged("route.lst"));
    WriteRouteStore(a.DataFile("route.lst"), 40);
    {
        std::fstream file(a.DataFile("route.lst"), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(4096);
        file << std::string(4096, '\x5A');
    }
    ASSERT_TRUE(a.session.MarkFileChanged("C1.oec"));
    Tavrik::test::WriteTestCell(a.DataFile("C1.oec"));
    ASSERT_EQ(a.session.UploadChanges(), 0);
    b.Refresh();
    for (const char* name : {"C1.oec", "C2.oec", "route.lst"}) {
        ASSERT_TRUE(b.session.StartDownload(name, 10001)) << name;
        ASSERT_TRUE(DrainTasks());
    }
    ASSERT_EQ(chmod(b.DataFile("C1.oec").c_str(), 0), 0);
    std::vector<std::vector<UnreadableFile>> told;
    b.session.unreadableFilesCallbacks.Add([&](const std::vector<UnreadableFile>& files) { told.push_back(files); });
    std::vector<LocalDamage> setAside;
    b.session.localDamageCallbacks.Add([&](const LocalDamage& damage) { setAside.push_back(damage); });
    Tavrik::g_chartSetChanged = false;

    Tavrik::OecCellStore& cells = Tavrik::GetChartLibrary().CellStore();
    for (int pass = 0; pass < 3; ++pass) {
        {
            const Tavrik::test::OrdinaryUserThread ordinary;
            EXPECT_EQ(cells.GetCell("C1"), nullptr);
            EXPECT_EQ(cells.GetCell("C2"), nullptr);
        }
        EXPECT_FALSE(b.session.CheckLocalStore("route.lst"));
        SetAsideReportedDamage(b.session);
        // As a global table's arrival empties the cache: every cell is asked for again.
        cells.Reset(false, false);
    }
    ASSERT_EQ(told.size(), 1U);
    std::vector<UnreadableFile> files = told[0];
    std::sort(files.begin(), files.end(), [](const auto& x, const auto& y) { return x.name < y.name; });
    ASSERT_EQ(files.size(), 3U);
    EXPECT_EQ(files[0].name, "C1.oec");
    EXPECT_EQ(files[0].systemError, EACCES);
    EXPECT_FALSE(files[0].workspaceCopy);
    EXPECT_EQ(files[1].name, "C2.oec");
    EXPECT_TRUE(files[1].workspaceCopy);
    EXPECT_EQ(files[2].name, "route.lst");
    EXPECT_TRUE(files[2].workspaceCopy);
    EXPECT_EQ(UnreadableFilesMessage(files),
              "数据文件 C1.oec 无法读取（没有读取它的权限），将不会显示；排除问题后请重新启动程序。\n"
              "工作空间中的海图文件 C2.oec 已损坏，无法读取，需要重新导入该海图。\n"
              "工作空间中的数据文件 route.lst 已损坏，无法读取。");
    EXPECT_TRUE(setAside.empty());
    EXPECT_FALSE(Tavrik::g_chartSetChanged) << "no redraw would mend them";
    for (const char* name : {"C1.oec", "C2.oec", "route.lst"}) {
        EXPECT_EQ(b.State(name), InSync) << name;
        EXPECT_FALSE(b.HasDataFile(std::string(name) + ".damaged")) << name;
    }
    ASSERT_EQ(chmod(b.DataFile("C1.oec").c_str(), 0644), 0);
}

// The chart library lets a cell go when the session says its file is about to be replaced, a
// moment before the list says so; the render thread does not wait for the list, and a draw in
// that moment opens the file once more: a damaged copy already moved aside is remembered as
// failed, an old copy that another editor's commit made stale is kept open. Whatever the draw
// made of the old file, the copy that arrives in its place is the one opened: the cell fetched
// again is drawn, and the workspace's own damaged copy is told once.
TEST_F(WorkspaceEvents, ACellThatArrivesIsOpenedAfreshWhateverADrawMadeOfTheFileItReplaced)
{
    const std::vector<std::uint8_t> good = Tavrik::test::TestCellBytes(Tavrik::test::TestCellSpec{});
    a.Edit("C2.oec", std::string(good.begin(), good.end()));
    ASSERT_EQ(a.session.UploadChanges(), 0);
    b.Refresh();
    ASSERT_TRUE(b.session.StartDownload("C2.oec", 10001));
    ASSERT_TRUE(DrainTasks());
    Tavrik::OecCellStore& cells = Tavrik::GetChartLibrary().CellStore();
    // The render thread's draw, forced into the moment after the chart library let the file go.
    bool openAsItWent = false;
    b.session.filesChangedCallbacks.Add([&](const std::set<std::string>& names, bool downloaded) {
        if (!downloaded && names.contains("C2.oec")) openAsItWent = cells.GetCell("C2") != nullptr;
    });
    std::vector<LocalDamage> setAside;
    b.session.localDamageCallbacks.Add([&](const LocalDamage& damage) { setAside.push_back(damage); });
    std::vector<std::vector<UnreadableFile>> told;
    b.session.unreadableFilesCallbacks.Add([&](const std::vector<UnreadableFile>& files) { told.push_back(files); });

    FlipByte(b.DataFile("C2.oec"), Tavrik::kOecHeaderSize);
    EXPECT_EQ(cells.GetCell("C2"), nullptr);
    SetAsideReportedDamage(b.session);
    ASSERT_EQ(setAside.size(), 1U);
    EXPECT_FALSE(openAsItWent) << "the damaged copy was moved aside before the draw";
    ASSERT_TRUE(b.session.StartDownload("C2.oec", 10001));
    ASSERT_TRUE(DrainTasks());
    EXPECT_NE(cells.GetCell("C2"), nullptr) << "the cell fetched again is drawn";
    SetAsideReportedDamage(b.session);

    std::vector<std::uint8_t> broken = good;
    broken[Tavrik::kOecHeaderSize] ^= 0x40;
    a.Edit("C2.oec", std::string(broken.begin(), broken.end()));
    ASSERT_EQ(a.session.UploadChanges(), 0);
    b.Refresh();
    EXPECT_TRUE(openAsItWent) << "the stale copy was still there and listed";
    ASSERT_TRUE(b.session.StartDownload("C2.oec", 10001));
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(cells.GetCell("C2"), nullptr);
    SetAsideReportedDamage(b.session);
    ASSERT_EQ(told.size(), 1U);
    ASSERT_EQ(told[0].size(), 1U);
    EXPECT_EQ(told[0][0].name, "C2.oec");
    EXPECT_TRUE(told[0][0].workspaceCopy);
    EXPECT_EQ(setAside.size(), 1U) << "the workspace's copy is not set aside";
    EXPECT_EQ(b.State("C2.oec"), InSync);
    EXPECT_EQ(b.ReadDataFile("C2.oec"), std::string(broken.begin(), broken.end()));
}

// A start with a damaged cell that is the workspace's copy as the stored list names it: the first
// draw finds it damaged before the start's list has come. Another editor has since committed it
// whole: nobody is told, and the whole copy is fetched and drawn. Without the service the stored
// list is all there is: once the list has failed, the damaged copy is told.
TEST_F(WorkspaceEvents, ADamagedWorkspaceCopyIsJudgedByTheListAStartAsksFor)
{
    const std::vector<std::uint8_t> good = Tavrik::test::TestCellBytes(Tavrik::test::TestCellSpec{});
    std::vector<std::uint8_t> broken = good;
    broken[Tavrik::kOecHeaderSize] ^= 0x40;
    const auto commit = [this](const std::vector<std::uint8_t>& bytes) {
        a.Edit("C2.oec", std::string(bytes.begin(), bytes.end()));
        ASSERT_EQ(a.session.UploadChanges(), 0);
    };
    const auto fetch = [this] {
        ASSERT_TRUE(b.session.StartDownload("C2.oec", 10001));
        ASSERT_TRUE(DrainTasks());
    };
    std::vector<std::vector<UnreadableFile>> told;
    b.session.unreadableFilesCallbacks.Add([&](const std::vector<UnreadableFile>& files) { told.push_back(files); });
    commit(broken);
    b.Refresh();
    fetch();
    commit(good);

    b.session.Load();
    EXPECT_EQ(Tavrik::GetChartLibrary().CellStore().GetCell("C2"), nullptr);
    SetAsideReportedDamage(b.session);
    ASSERT_TRUE(DrainTasks());
    SetAsideReportedDamage(b.session);
    fetch();
    EXPECT_NE(Tavrik::GetChartLibrary().CellStore().GetCell("C2"), nullptr);
    SetAsideReportedDamage(b.session);
    EXPECT_TRUE(told.empty());

    commit(broken);
    b.Refresh();
    fetch();
    service.Kill();
    b.session.Load();
    EXPECT_EQ(Tavrik::GetChartLibrary().CellStore().GetCell("C2"), nullptr);
    SetAsideReportedDamage(b.session);
    EXPECT_TRUE(told.empty()) << "while the list is on its way";
    ASSERT_TRUE(DrainTasks());
    ASSERT_TRUE(b.session.refreshPending);
    SetAsideReportedDamage(b.session);
    ASSERT_EQ(told.size(), 1U);
    ASSERT_EQ(told[0].size(), 1U);
    EXPECT_EQ(told[0][0].name, "C2.oec");
    EXPECT_TRUE(told[0][0].workspaceCopy);
}

// The same in a copy that is not editing: its lock was forced away and ending the edit kept its
// changes. The user is told which charts wait rather than that the changes are lost; a start
// before the workspace's copy has come keeps them waiting; they go back into that copy outside
// edit mode, and the next edit synchronises them without asking about unlisted charts. The
// workspace then holds the catalogue this copy saved, with D and without C2.
TEST_F(WorkspaceEvents, ChartsChangedHereGoBackIntoTheWorkspacesCatalogueAlsoOutsideEditing)
{
    PublishThreeCharts(a);
    ChangeChartsWhileEditing(b);
    ASSERT_TRUE(a.session.EndEdit());
    ASSERT_EQ(a.session.BeginEdit(Tavrik::test::kUser, Tavrik::test::kPassword, 1), 0);
    ASSERT_TRUE(DrainTasks());
    ASSERT_EQ(b.session.UploadChanges(), kStorageLockedByOther);
    ASSERT_TRUE(b.session.EndEdit());
    ASSERT_FALSE(b.session.editMode);
    ASSERT_EQ(b.State("D.oec"), Added);

    const std::string catalog = b.ReadDataFile("cells.cat");
    std::filesystem::resize_file(b.DataFile("cells.cat"), catalog.size() / 2);
    std::vector<LocalDamage> told;
    b.session.localDamageCallbacks.Add([&told](const LocalDamage& damage) { told.push_back(damage); });
    b.session.Load();
    SetAsideReportedDamage(b.session);
    ASSERT_TRUE(DrainTasks());
    ASSERT_EQ(told.size(), 1U);
    ASSERT_EQ(told[0].files.size(), 1U);
    EXPECT_EQ(told[0].files[0].chartsImported, (std::vector<std::string>{"D.oec"}));
    EXPECT_EQ(told[0].files[0].chartsRemoved, (std::vector<std::string>{"C2.oec"}));
    const std::string message = LocalDamageMessage(told[0]);
    EXPECT_EQ(message.find("已无法使用"), std::string::npos) << message;
    EXPECT_NE(message.find("本地未同步的海图修改将放回其中，等待同步。\n导入的海图：\nD.oec\n删除的海图：\nC2.oec"),
              std::string::npos)
        << message;

    // Closed before the workspace's copy came: the next start still puts the charts back.
    b.session.Load();
    ASSERT_TRUE(DrainTasks());
    EXPECT_TRUE(b.session.ChartChangesWaiting());
    ASSERT_TRUE(b.session.StartDownload("cells.cat", 10000));
    ASSERT_TRUE(DrainTasks());
    Tavrik::ChartLibrary& library = Tavrik::GetChartLibrary();
    EXPECT_FALSE(b.session.editMode);
    EXPECT_EQ(CatalogueNames(), (std::vector<std::string>{"C1", "C3", "D"}));
    EXPECT_EQ(b.State("cells.cat"), Modified);
    EXPECT_FALSE(b.session.ChartChangesWaiting());
    b.session.Load();
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(CatalogueNames(), (std::vector<std::string>{"C1", "C3", "D"})) << "saved, and kept at a start";

    ASSERT_EQ(b.session.BeginEdit(Tavrik::test::kSecondUser, Tavrik::test::kSecondPassword, 1), 0);
    ASSERT_TRUE(DrainTasks());
    EXPECT_TRUE(Tavrik::FindUnlistedCharts(b.session, library).empty());
    ASSERT_EQ(b.session.UploadChanges(), kStorageOk);
    a.Refresh();
    EXPECT_EQ(a.State("C2.oec"), -1);
    ASSERT_TRUE(a.session.StartDownload("cells.cat", 0));
    ASSERT_TRUE(a.session.StartDownload("D.oec", 0));
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(a.ReadDataFile("cells.cat"), b.ReadDataFile("cells.cat"));
    EXPECT_EQ(a.ReadDataFile("D.oec"), b.ReadDataFile("D.oec"));
}

}  // namespace
