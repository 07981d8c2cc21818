// The on-demand fetch against the stand-in: the catalogue and the global tables first, one a
// pass; then the cells a view shows, keyed by the view; a view that moves drops its queued
// downloads; a view without size is forgotten; nothing while the list is being refreshed.
#include "cloud/workspace_tasks.h"
#include "tests/cloud/fetch_fixture.h"
#include "tests/store/chart_test_support.h"

#include <gtest/gtest.h>

namespace {

using Tavrik::test::DrainTasks;
using nlohmann::json;

constexpr double kCellSize = 10000;  // metres

std::string Name(char side, int i)
{
    return std::string(1, side) + std::to_string(i);
}

// Six cells in three columns and two rows in the west, two side by side in the east, all of one
// band: large enough on screen for the views below to draw them.
std::vector<Tavrik::CellEntry> Cells()
{
    std::vector<Tavrik::CellEntry> cells;
    for (int i = 0; i < 6; ++i) {
        const double x = -100000 + (i % 3) * kCellSize;
        const double y = (i / 3) * kCellSize;
        cells.push_back(Tavrik::test::MakeEntry(Name('W', i), 5, 200000, x, y, x + kCellSize, y + kCellSize));
    }
    for (int i = 0; i < 2; ++i)
        cells.push_back(Tavrik::test::MakeEntry(Name('E', i), 5, 200000, 100000 + i * kCellSize, 0,
                                                100000 + (i + 1) * kCellSize, kCellSize));
    return cells;
}

class ChartFetch : public Tavrik::test::FetchFixture {
protected:
    ChartFetch()
    {
        a.Lock();
        const auto catalog = Tavrik::test::CatalogImage(Cells());
        a.Edit("cells.cat", std::string(catalog.begin(), catalog.end()));
        a.Edit("global.smc", "scales");
        for (const auto& cell : Cells()) a.Edit(cell.name + ".oec", "cell " + cell.name);
        EXPECT_EQ(a.session.UploadChanges(), 0);
        ConnectFetcher();
    }

    void ShowWorld(double minX, double maxX, double maxY)
    {
        view.transform = ViewTransform();
        view.transform.Fit(WorldRect{minX, 0, maxX, maxY}, 1.0);
    }
};

TEST_F(ChartFetch, GlobalFilesFirstThenTheCellsOfTheView)
{
    ShowWorld(-100000, -70000, 2 * kCellSize);
    Pass();
    EXPECT_TRUE(TaskManager::Instance().HasTask(kWorkspaceDownloadTaskType, kChartFetchGlobalKey));
    Pass();  // nothing more while the catalogue downloads
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(b.State("cells.cat"), InSync);
    EXPECT_EQ(Tavrik::GetChartLibrary().Entries().size(), 8U);
    EXPECT_EQ(b.State("W0.oec"), NotDownloaded);

    Pass();
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(b.State("global.smc"), InSync);
    EXPECT_EQ(b.State("W0.oec"), NotDownloaded);

    Pass();
    EXPECT_TRUE(TaskManager::Instance().HasTask(kWorkspaceDownloadTaskType, kChartId));
    ASSERT_TRUE(DrainTasks());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.State(Name('W', i) + ".oec"), InSync) << i;
    EXPECT_EQ(b.State("E0.oec"), NotDownloaded);
    EXPECT_EQ(b.ReadDataFile("W3.oec"), "cell W3");
    ASSERT_EQ(g_chartFetchRects.count(&token), 1U);

    // A view without size asks for nothing and is forgotten.
    view.transform.width = 0;
    Pass();
    EXPECT_TRUE(TaskManager::Instance().IsIdle());
    EXPECT_EQ(g_chartFetchRects.count(&token), 0U);
}

TEST_F(ChartFetch, AMovedViewDropsItsQueuedDownloads)
{
    for (int pass = 0; pass < 2; ++pass) {
        Pass();
        ASSERT_TRUE(DrainTasks());
    }
    service.SetFaults(json::array({{{"path", "/storage/2"}, {"delayMs", 800}}}));
    ShowWorld(-100000, -70000, 2 * kCellSize);
    Pass();  // four downloads run, two wait
    ShowWorld(100000, 120000, kCellSize);
    Pass();
    ASSERT_TRUE(DrainTasks());
    int westDownloaded = 0;
    for (int i = 0; i < 6; ++i) westDownloaded += b.State(Name('W', i) + ".oec") == InSync;
    EXPECT_EQ(westDownloaded, kMaxRunningDownloads);
    EXPECT_EQ(b.State("E0.oec"), InSync);
    EXPECT_EQ(b.State("E1.oec"), InSync);
}

TEST_F(ChartFetch, NothingWhileTheListIsRefreshed)
{
    ShowWorld(-100000, -70000, 2 * kCellSize);
    b.session.refreshPending = true;
    Pass();
    EXPECT_TRUE(TaskManager::Instance().IsIdle());
    EXPECT_TRUE(g_chartFetchRects.empty());
}

}  // namespace
