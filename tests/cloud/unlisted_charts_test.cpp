// Reconciling the catalogue with the chart files a workspace lists, and the synchronisation's
// messages.
#include "cloud/unlisted_charts.h"

#include "cloud/storage_client.h"
#include "tests/cloud/chart_catalog_fixture.h"
#include "tests/store/chart_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace Tavrik::test {
namespace {

TEST(UnlistedCharts, ChartFilesWithoutEntriesInListOrder)
{
    ChartCatalogFixture fixture;
    fixture.Build({{"KNOWN", kCellKindOec}},
                  {"new.OEC", "aux.ode", "notes.oec.bak", "route.lst", "WORLD.ode", "dropped.oec", ".oec"});
    ASSERT_TRUE(fixture.session.RemoveFile("dropped.oec"));
    EXPECT_EQ(FindUnlistedCharts(fixture.session, fixture.library),
              (std::vector<std::string>{"new.OEC", "aux.ode", "WORLD.ode"}));
}

// An import lists its cell before writing it; cut off before the rename, it leaves the entry, a
// temporary file and no cell. The entry is forgotten, so the chart is not offered (adding it
// would fail at every synchronisation); written files and other states are kept.
TEST(UnlistedCharts, AddedFilesNeverWrittenAreForgotten)
{
    ChartCatalogFixture fixture;
    fixture.Build({{"KNOWN", kCellKindOec}}, {"server.oec"});
    std::filesystem::remove(fixture.DataFile("server.oec"));  // in sync, its copy gone: kept
    ASSERT_TRUE(fixture.session.MarkFilesChanged({"half.oec", "done.oec"}));
    fixture.WriteDataFile("half.oec.tmp", "part of a cell");
    fixture.WriteDataFile("done.oec", "a whole cell");
    ASSERT_EQ(fixture.StateOf("half.oec"), Added);

    EXPECT_TRUE(ForgetUnwrittenFiles(fixture.session));
    EXPECT_EQ(fixture.StateOf("half.oec"), -1);
    EXPECT_EQ(fixture.StateOf("done.oec"), Added);
    EXPECT_EQ(fixture.StateOf("server.oec"), InSync);
    EXPECT_EQ(FindUnlistedCharts(fixture.session, fixture.library), (std::vector<std::string>{"server.oec", "done.oec"}));
    EXPECT_TRUE(fixture.HasDataFile("half.oec.tmp"));

    // The forgetting is stored with the list: a restart does not list the file again.
    fixture.session.Load();
    EXPECT_EQ(fixture.StateOf("half.oec"), -1);
}

// Before the workspace's catalogue is here and loads, every chart of the workspace looks
// unlisted, and the question's no would delete them all from it: the synchronisation waits.
TEST(UnlistedCharts, TheWorkspacesCatalogueIsAwaitedUntilItIsHereAndLoads)
{
    ChartCatalogFixture fixture;
    fixture.Build({{"KNOWN", kCellKindOec}, {"OTHER", kCellKindOec}});
    EXPECT_FALSE(CatalogueAwaited(fixture.session, fixture.library));

    // Listed and not fetched yet.
    std::vector<WorkspaceFileEntry> files = fixture.session.files;
    for (WorkspaceFileEntry& entry : files)
        if (entry.name == ChartLibrary::kCatalogFileName) entry.state = NotDownloaded;
    std::filesystem::remove(fixture.DataFile(ChartLibrary::kCatalogFileName));
    fixture.Seed("demo", files, WorkspaceEditData{true, 7, "editor", 1});
    fixture.session.refreshPending = false;
    fixture.library.Reset();
    EXPECT_EQ(FindUnlistedCharts(fixture.session, fixture.library).size(), 2U);
    EXPECT_TRUE(CatalogueAwaited(fixture.session, fixture.library));

    // Here, and it does not load.
    for (WorkspaceFileEntry& entry : files)
        if (entry.name == ChartLibrary::kCatalogFileName) entry.state = InSync;
    fixture.Seed("demo", files, WorkspaceEditData{true, 7, "editor", 1});
    fixture.session.refreshPending = false;
    fixture.WriteDataFile(ChartLibrary::kCatalogFileName, "not a catalogue");
    EXPECT_FALSE(fixture.library.LoadCatalog());
    EXPECT_TRUE(CatalogueAwaited(fixture.session, fixture.library));

    // A workspace without a catalogue has none to wait for.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const WorkspaceFileEntry& entry) { return entry.name == ChartLibrary::kCatalogFileName; }),
                files.end());
    std::filesystem::remove(fixture.DataFile(ChartLibrary::kCatalogFileName));
    fixture.Seed("demo", files, WorkspaceEditData{true, 7, "editor", 1});
    fixture.library.Reset();
    EXPECT_FALSE(CatalogueAwaited(fixture.session, fixture.library));
}

TEST(UnlistedCharts, TheQuestionShowsAtMostFiveNames)
{
    const std::string head =
        "以下 [6] 个文件没有显示，要添加到海图中去吗？点击[否] 按钮则删除文件，点击[取消] 按钮则取消同步\r\n";
    EXPECT_EQ(UnlistedChartsQuestion({"a.oec", "b.oec", "c.oec", "d.oec", "e.oec", "f.oec"}),
              head + "a.oec\r\nb.oec\r\nc.oec\r\nd.oec\r\ne.oec\r\n...");
    const std::string five = UnlistedChartsQuestion({"a.oec", "b.oec", "c.oec", "d.oec", "e.oec"});
    EXPECT_EQ(five.substr(five.size() - 10), "e.oec\r\n...");
    EXPECT_EQ(UnlistedChartsQuestion({"a.oec"}).substr(head.size()), "a.oec\r\n");
}

TEST(UnlistedCharts, DeletingRemovesExactlyTheUnlistedFiles)
{
    ChartCatalogFixture fixture;
    fixture.Build({{"KNOWN", kCellKindOec}}, {"stray.oec", "stray.ode"});
    const auto unlisted = FindUnlistedCharts(fixture.session, fixture.library);
    ASSERT_EQ(unlisted.size(), 2U);
    EXPECT_EQ(DeleteUnlistedCharts(fixture.library, fixture.session, unlisted), "");
    EXPECT_FALSE(fixture.HasDataFile("stray.oec"));
    EXPECT_FALSE(fixture.HasDataFile("stray.ode"));
    EXPECT_EQ(fixture.StateOf("stray.oec"), Removed);
    EXPECT_TRUE(fixture.HasDataFile("KNOWN.oec"));
    EXPECT_TRUE(fixture.library.HasCell("KNOWN"));
}

TEST(UnlistedCharts, AFileThatDoesNotCatalogueStopsWithoutSaving)
{
    ChartCatalogFixture fixture;
    fixture.Build({{"KNOWN", kCellKindOec}}, {"broken.oec"});
    const auto catalog = fixture.ReadDataFile("cells.cat");
    EXPECT_EQ(AddUnlistedCharts(fixture.library, fixture.session, {"broken.oec"}), "添加海图失败！");
    EXPECT_EQ(fixture.ReadDataFile("cells.cat"), catalog);
    EXPECT_EQ(fixture.StateOf("cells.cat"), InSync);

    // Outside edit mode every file is skipped and nothing is saved.
    fixture.session.editMode = false;
    EXPECT_EQ(AddUnlistedCharts(fixture.library, fixture.session, {"broken.oec"}), "");
    EXPECT_EQ(fixture.ReadDataFile("cells.cat"), catalog);
}

// Charts the workspace lists that this copy has not fetched (the views did not need them) are
// no charts here that the catalogue fails to show: the question leaves them out; a yes given for
// them anyway marks none of them changed, which would leave nothing to upload and fail every later
// synchronisation, and catalogues the chart here; a no cannot delete them from the workspace.
TEST(UnlistedCharts, ChartsNotFetchedAreNeitherOfferedNorMarkedNorDeleted)
{
    ChartCatalogFixture fixture;
    fixture.Build({{"KNOWN", kCellKindOec}}, {"here.oec", "there.oec", "there.ode"});
    WriteTestCell(fixture.DataFile("here.oec"));
    std::vector<WorkspaceFileEntry> files = fixture.session.files;
    for (WorkspaceFileEntry& entry : files) {
        if (!entry.name.starts_with("there.")) continue;
        entry.state = NotDownloaded;
        std::filesystem::remove(fixture.DataFile(entry.name));
    }
    fixture.Seed("demo", files, WorkspaceEditData{true, 7, "editor", 1});
    fixture.session.refreshPending = false;
    const std::vector<std::string> notHere{"there.oec", "there.ode"};

    EXPECT_EQ(FindUnlistedCharts(fixture.session, fixture.library), std::vector<std::string>{"here.oec"});
    EXPECT_EQ(AddUnlistedCharts(fixture.library, fixture.session, {"there.oec", "here.oec", "there.ode"}), "");
    EXPECT_TRUE(fixture.library.HasCell("here"));
    EXPECT_EQ(fixture.StateOf("here.oec"), Modified);
    EXPECT_EQ(fixture.StateOf("cells.cat"), Modified);
    EXPECT_EQ(DeleteUnlistedCharts(fixture.library, fixture.session, notHere), "");
    for (const std::string& name : notHere) {
        EXPECT_FALSE(fixture.library.HasCell("there")) << name;
        EXPECT_EQ(fixture.StateOf(name), NotDownloaded) << name;
    }
}

TEST(UnlistedCharts, EveryResultCodeHasItsMessage)
{
    const std::vector<std::pair<int, std::string>> cases{
        {0, "同步成功！"},
        {13, "网络错误！"},
        {2, "用户名或密码错误！"},
        {3, "非法的参数！"},
        {7, "空间已被别人锁定，请结束当前编辑再重新开始！"},
        {10, "空间容量不足！"},
        {8, "要同步文件太大，建议分成多个小文件导入后再上传！"},
        {1, "未知错误！"},
        // The commit refused again after the staged uploads were sent anew: the edits stay for
        // the next synchronisation, and the result is one of those without a message of its own.
        {kStorageCommitRefused, "未知错误！"},
        {17, "未知错误！"},
    };
    for (const auto& [code, message] : cases) EXPECT_EQ(SynchroniseMessage(code), message) << code;
}

}  // namespace
}  // namespace Tavrik::test
