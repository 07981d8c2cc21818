// The chart display following the workspace: a catalogue that arrives is loaded, one that goes
// stale is dropped before its file is deleted, arriving cells are opened afresh and schedule one
// redraw, the session becoming usable marks the views dirty, and the chart library asks the
// session through its link (damaged files set aside, locked ones tried again, a damaged catalogue
// fetched again).
#include "cloud/rebuilt_catalogue.h"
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

// A start of the program as the cloud tests make it: the stored list loaded (and the catalogue
// with it), the fresh list merged, then twice what the engine pump does: fetch the catalogue when
// it is wanted, and hand what the chart library reported to the session.
void StartAsTheProgramDoes(Client& b)
{
    b.session.Load();
    ASSERT_TRUE(DrainTasks());
    for (int pass = 0; pass < 2; ++pass) {
        if (b.State("cells.cat") == NotDownloaded) {
            ASSERT_TRUE(b.session.StartDownload("cells.cat", 10000));
            ASSERT_TRUE(DrainTasks());
        }
        SetAsideReportedDamage(b.session);
        ASSERT_TRUE(DrainTasks());
    }
}

// The copies of a data file kept aside as damaged, by name.
std::vector<std::string> KeptAside(const Client& client, const std::string& name)
{
    std::vector<std::string> kept;
    for (const auto& file : std::filesystem::directory_iterator(client.DataFile("")))
        if (file.path().filename().string().starts_with(name + ".damaged")) kept.push_back(file.path().filename().string());
    std::sort(kept.begin(), kept.end());
    return kept;
}

// What the chart library tells of catalogues it rebuilt, while the test looks.
struct RecoveredCatalogues {
    RecoveredCatalogues()
    {
        Tavrik::GetChartLibrary().onCatalogRecovered = [this](const Tavrik::CatalogRecovery& recovery) {
            told.push_back(recovery);
        };
    }
    ~RecoveredCatalogues() { Tavrik::GetChartLibrary().onCatalogRecovered = nullptr; }
    std::vector<Tavrik::CatalogRecovery> told;
};

// Another editor synchronises a catalogue whose first entry says it is 0x7fffffff bytes long, in
// a workspace of the cells C1 and C2, which this copy has fetched, and of the charts `notFetched`
// (cells, or auxiliary charts by their extension), which the views here have not needed yet. The
// damaged catalogue is returned.
std::string DamageTheWorkspacesCatalogue(Client& a, Client& b, const std::vector<std::string>& notFetched = {})
{
    const std::vector<std::uint8_t> cell = Tavrik::test::TestCellBytes(Tavrik::test::TestCellSpec{});
    std::vector<std::string> charts{"C1.oec", "C2.oec"};
    charts.insert(charts.end(), notFetched.begin(), notFetched.end());
    for (const std::string& name : charts) {
        if (name.ends_with(".ode")) {
            EXPECT_TRUE(a.session.MarkFileChanged(name));
            EXPECT_TRUE(Tavrik::DataSource().Create(a.DataFile(name)));
        } else {
            a.Edit(name, std::string(cell.begin(), cell.end()));
        }
    }
    EXPECT_EQ(a.session.UploadChanges(), 0);
    b.Refresh();
    for (const char* name : {"cells.cat", "C1.oec", "C2.oec"}) {
        EXPECT_TRUE(b.session.StartDownload(name, 10000)) << name;
        EXPECT_TRUE(DrainTasks());
    }
    std::string damaged = CatalogText();
    damaged.replace(12, 4, "\xff\xff\xff\x7f");
    a.Edit("cells.cat", damaged);
    EXPECT_EQ(a.session.UploadChanges(), 0);
    return damaged;
}

// Another editor synchronises a catalogue whose first entry says it is 0x7fffffff bytes long, in
// place of one of the two charts this copy holds. Fetching it again would only bring the same
// bytes back: over several starts this copy says once, by name, that the workspace's catalogue
// does not read, keeps that copy aside once, and rebuilds the catalogue from its charts as its own
// change, which later starts load as it stands. The next synchronisation puts it in the place of
// the workspace's copy.
TEST_F(WorkspaceEvents, AWorkspaceCatalogueThatDoesNotReadItselfIsRebuiltOnceAsThisCopysChange)
{
    const std::string damaged = DamageTheWorkspacesCatalogue(a, b);
    RecoveredCatalogues recovered;
    std::vector<LocalDamage> setAside;
    b.session.localDamageCallbacks.Add([&](const LocalDamage& damage) { setAside.push_back(damage); });
    for (int start = 0; start < 4; ++start) {
        StartAsTheProgramDoes(b);
        EXPECT_EQ(KeptAside(b, "cells.cat"), (std::vector<std::string>{"cells.cat.damaged"})) << "start " << start;
    }
    ASSERT_EQ(recovered.told.size(), 1U);
    EXPECT_EQ(recovered.told[0].message,
              "工作空间中的海图索引文件 cells.cat 已损坏，无法读取，已另存为cells.cat.damaged，"
              "并按数据文件夹中的海图重建了索引（保留0项，补充2项），下次同步时将以它替换工作空间中的索引。");
    EXPECT_TRUE(setAside.empty()) << LocalDamageMessage(setAside.front());
    EXPECT_EQ(b.ReadDataFile("cells.cat.damaged"), damaged);
    EXPECT_EQ(b.State("cells.cat"), Modified);
    EXPECT_EQ(CatalogueNames(), (std::vector<std::string>{"C1", "C2"}));
    const std::string rebuilt = b.ReadDataFile("cells.cat");

    ASSERT_EQ(b.session.BeginEdit(Tavrik::test::kSecondUser, Tavrik::test::kSecondPassword, 1), 0);
    ASSERT_TRUE(DrainTasks());
    EXPECT_FALSE(Tavrik::CatalogueAwaited(b.session, Tavrik::GetChartLibrary()));
    EXPECT_TRUE(Tavrik::FindUnlistedCharts(b.session, Tavrik::GetChartLibrary()).empty());
    ASSERT_EQ(b.session.UploadChanges(), 0);
    a.Refresh();
    WorkspaceFileEntry listed;
    ASSERT_TRUE(a.session.LookupFile("cells.cat", listed));
    EXPECT_EQ(listed.hash, StorageHash(rebuilt.data(), rebuilt.size())) << "the workspace's damaged copy replaced";
    StartAsTheProgramDoes(b);
    EXPECT_EQ(b.State("cells.cat"), InSync);
    EXPECT_EQ(b.ReadDataFile("cells.cat"), rebuilt);
    EXPECT_EQ(recovered.told.size(), 1U);
    EXPECT_EQ(KeptAside(b, "cells.cat"), (std::vector<std::string>{"cells.cat.damaged"}));
}

// Passes of the engine pump's filling until the synchronisation no longer waits for the
// catalogue, at most `passes`; how many it took.
int PumpUntilTheCatalogueIsNotAwaited(Tavrik::RebuiltCatalogueFill& fill, Client& b, int passes)
{
    int pass = 0;
    for (; pass < passes && Tavrik::CatalogueAwaited(b.session, Tavrik::GetChartLibrary()); ++pass) {
        fill.Pass(b.session, Tavrik::GetChartLibrary());
        EXPECT_TRUE(DrainTasks());
    }
    return pass;
}

// Synchronises B's changes as 开始编辑 and 同步 do once the synchronisation no longer waits: the
// question about unlisted charts finds none (it would otherwise offer charts only not fetched
// here, for deletion from the workspace). The workspace's file list as A then sees it.
std::vector<std::string> SynchroniseAndListTheWorkspace(Client& a, Client& b)
{
    EXPECT_EQ(b.session.BeginEdit(Tavrik::test::kSecondUser, Tavrik::test::kSecondPassword, 1), 0);
    EXPECT_TRUE(DrainTasks());
    EXPECT_FALSE(Tavrik::CatalogueAwaited(b.session, Tavrik::GetChartLibrary()));
    EXPECT_EQ(Tavrik::FindUnlistedCharts(b.session, Tavrik::GetChartLibrary()), std::vector<std::string>{});
    EXPECT_EQ(b.session.UploadChanges(), 0);
    a.Refresh();
    std::vector<std::string> listed;
    for (const WorkspaceFileEntry& entry : a.session.files) listed.push_back(entry.name);
    std::sort(listed.begin(), listed.end());
    WorkspaceFileEntry catalogue;
    EXPECT_TRUE(a.session.LookupFile("cells.cat", catalogue));
    const std::string uploaded = b.ReadDataFile("cells.cat");
    EXPECT_EQ(catalogue.hash, StorageHash(uploaded.data(), uploaded.size())) << "the workspace's damaged copy replaced";
    return listed;
}

const std::vector<std::string> kChartsOfTheWorkspace{"AUX", "C1", "C2", "C3", "C4"};
const std::vector<std::string> kFilesOfTheWorkspace{"AUX.ode", "C1.oec", "C2.oec", "C3.oec", "C4.oec", "cells.cat"};

// The catalogue rebuilt from the two cells here would, uploaded, drop the workspace's other three
// charts from it. The synchronisation waits while they are fetched and catalogued, also across a
// start in the middle (C3 came, and the program closed before it was catalogued); then the
// question lists nothing, and the catalogue that goes up holds all five.
TEST_F(WorkspaceEvents, ACatalogueRebuiltFromTheChartsHereTakesTheWorkspacesOthersBeforeItGoesUp)
{
    DamageTheWorkspacesCatalogue(a, b, {"C3.oec", "C4.oec", "AUX.ode"});
    RecoveredCatalogues recovered;
    StartAsTheProgramDoes(b);
    ASSERT_EQ(recovered.told.size(), 1U);
    EXPECT_EQ(CatalogueNames(), (std::vector<std::string>{"C1", "C2"}));
    EXPECT_TRUE(Tavrik::CatalogueAwaited(b.session, Tavrik::GetChartLibrary())) << "同步 waits";
    EXPECT_EQ(Tavrik::FindUnlistedCharts(b.session, Tavrik::GetChartLibrary()), std::vector<std::string>{});

    ASSERT_TRUE(b.session.StartDownload("C3.oec", 10001));
    ASSERT_TRUE(DrainTasks());
    StartAsTheProgramDoes(b);
    EXPECT_TRUE(Tavrik::CatalogueAwaited(b.session, Tavrik::GetChartLibrary())) << "still, after a start";
    EXPECT_EQ(CatalogueNames(), (std::vector<std::string>{"C1", "C2"}));
    Tavrik::RebuiltCatalogueFill fill;
    EXPECT_LT(PumpUntilTheCatalogueIsNotAwaited(fill, b, 5), 5);
    EXPECT_EQ(CatalogueNames(), kChartsOfTheWorkspace);
    EXPECT_EQ(b.State("cells.cat"), Modified);
    EXPECT_EQ(recovered.told.size(), 1U);

    EXPECT_EQ(SynchroniseAndListTheWorkspace(a, b), kFilesOfTheWorkspace);
    Tavrik::GetChartLibrary().Reset();
    ASSERT_TRUE(Tavrik::GetChartLibrary().LoadCatalog());
    EXPECT_EQ(CatalogueNames(), kChartsOfTheWorkspace) << "in the catalogue that went up";
}

// The three charts not here come damaged from the workspace, time after time. They do not hold the
// synchronisation back for good: after a few tries the user is told once, by name, that they must
// be imported again, and the catalogue goes up without them; the workspace keeps their files.
TEST_F(WorkspaceEvents, ChartsThatComeDamagedTimeAfterTimeAreNamedAndLeftOutOfTheRebuiltCatalogue)
{
    DamageTheWorkspacesCatalogue(a, b, {"C3.oec", "C4.oec", "AUX.ode"});
    StartAsTheProgramDoes(b);
    service.SetFaults(nlohmann::json::array({{{"path", "/storage/2"}, {"corrupt", true}}}));
    std::vector<std::vector<UnreadableFile>> told;
    b.session.unreadableFilesCallbacks.Add([&](const std::vector<UnreadableFile>& files) { told.push_back(files); });
    Tavrik::RebuiltCatalogueFill fill;
    const int passes = PumpUntilTheCatalogueIsNotAwaited(fill, b, 8);
    EXPECT_GE(passes, 3) << "tried again";
    EXPECT_LT(passes, 8);
    for (int pass = 0; pass < 2; ++pass) fill.Pass(b.session, Tavrik::GetChartLibrary());
    ASSERT_EQ(told.size(), 1U);
    std::vector<std::string> named;
    for (const UnreadableFile& file : told[0]) {
        EXPECT_TRUE(file.workspaceCopy) << file.name;
        named.push_back(file.name);
    }
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{"AUX.ode", "C3.oec", "C4.oec"}));
    EXPECT_EQ(CatalogueNames(), (std::vector<std::string>{"C1", "C2"}));

    service.SetFaults(nlohmann::json::array());
    EXPECT_EQ(SynchroniseAndListTheWorkspace(a, b), kFilesOfTheWorkspace);
}

// Of the charts not here, another editor has since removed C4 from the workspace and synchronised
// C3 damaged (its bytes are no cell). Neither holds the synchronisation back: C4's download finds
// it gone, and the list that follows drops it; C3 comes but does not catalogue, and is asked about
// as any chart here that the catalogue does not show.
TEST_F(WorkspaceEvents, ChartsGoneOrDamagedInTheWorkspaceDoNotHoldTheRebuiltCatalogueBack)
{
    DamageTheWorkspacesCatalogue(a, b, {"C3.oec", "C4.oec", "AUX.ode"});
    StartAsTheProgramDoes(b);
    a.Edit("C3.oec", "no cell");
    ASSERT_TRUE(a.session.RemoveFile("C4.oec"));
    ASSERT_EQ(a.session.UploadChanges(), 0);

    Tavrik::RebuiltCatalogueFill fill;
    EXPECT_LT(PumpUntilTheCatalogueIsNotAwaited(fill, b, 6), 6);
    EXPECT_EQ(CatalogueNames(), (std::vector<std::string>{"AUX", "C1", "C2"}));
    EXPECT_EQ(b.State("C4.oec"), -1);
    EXPECT_EQ(b.ReadDataFile("C3.oec"), "no cell");
    EXPECT_EQ(Tavrik::FindUnlistedCharts(b.session, Tavrik::GetChartLibrary()), std::vector<std::string>{"C3.oec"});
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

// A chart that another editor replaced, when this copy starts: a draw between the list's change
// and the deletion it brings opens the earlier file once more. When the new copy has come, it is
// the one drawn, not the earlier file still held open.
TEST_F(WorkspaceEvents, AChartReplacedInTheWorkspaceIsDrawnFromItsNewCopy)
{
    const auto edit = [this](std::int32_t scale) {
        Tavrik::test::TestCellSpec spec;
        spec.scale = scale;
        const std::vector<std::uint8_t> cell = Tavrik::test::TestCellBytes(spec);
        a.Edit("C1.oec", std::string(cell.begin(), cell.end()));
        ASSERT_EQ(a.session.UploadChanges(), 0);
    };
    edit(50000);
    b.Refresh();
    ASSERT_TRUE(b.session.StartDownload("C1.oec", 10001));
    ASSERT_TRUE(DrainTasks());
    Tavrik::OecCellStore& cells = Tavrik::GetChartLibrary().CellStore();
    ASSERT_NE(cells.GetCell("C1"), nullptr);

    edit(25000);
    b.session.filesChangedCallbacks.Add([&cells](const std::set<std::string>& names, bool downloaded) {
        if (!downloaded && names.contains("C1.oec")) cells.GetCell("C1");
    });
    b.Refresh();
    ASSERT_EQ(b.State("C1.oec"), NotDownloaded);
    ASSERT_TRUE(b.session.StartDownload("C1.oec", 10001));
    ASSERT_TRUE(DrainTasks());
    const Tavrik::OECFile* cell = cells.GetCell("C1");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Header().scale, 25000);
}

// A damaged cell that another editor synchronised is read and found to be the workspace's copy;
// before the user is told, another editor has replaced it, and this copy's list has moved on. That
// report is no word on the copy the workspace holds now: nobody is told, and the new copy is drawn.
TEST_F(WorkspaceEvents, AWorkspaceCopyFoundDamagedIsNotToldOnceTheListHasMovedOn)
{
    std::vector<std::uint8_t> cell = Tavrik::test::TestCellBytes(Tavrik::test::TestCellSpec{});
    const std::string good(cell.begin(), cell.end());
    cell[Tavrik::kOecHeaderSize] ^= 0x40;
    a.Edit("C2.oec", std::string(cell.begin(), cell.end()));
    ASSERT_EQ(a.session.UploadChanges(), 0);
    b.Refresh();
    ASSERT_TRUE(b.session.StartDownload("C2.oec", 10001));
    ASSERT_TRUE(DrainTasks());
    std::vector<std::vector<UnreadableFile>> told;
    b.session.unreadableFilesCallbacks.Add([&](const std::vector<UnreadableFile>& files) { told.push_back(files); });
    Tavrik::OecCellStore& cells = Tavrik::GetChartLibrary().CellStore();
    EXPECT_EQ(cells.GetCell("C2"), nullptr);

    a.Edit("C2.oec", good);
    ASSERT_EQ(a.session.UploadChanges(), 0);
    b.Refresh();
    SetAsideReportedDamage(b.session);
    EXPECT_TRUE(told.empty()) << UnreadableFilesMessage(told.front());
    ASSERT_TRUE(b.session.StartDownload("C2.oec", 10001));
    ASSERT_TRUE(DrainTasks());
    EXPECT_NE(cells.GetCell("C2"), nullptr);
    SetAsideReportedDamage(b.session);
    EXPECT_TRUE(told.empty());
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
