// The real main window over the NOAA cell US4MD81M in its data folder (converted with the
// stand-in's rules at first use), catalogued, with the chart window settled on the harbour of
// Annapolis at 1:20,000: buoys, soundings, names and depth areas. Skips when the shared data
// lacks the cell. Tests that edit can put the workspace into edit mode around them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/chart_window/chart_view.h"
#include "cloud/local_file.h"
#include "cloud/workspace_session.h"
#include "portrayal/view/chart_projection.h"
#include "portrayal/view/update_and_redraw.h"
#include "store/chart_library.h"
#include "tests/app/main_window_fixture.h"
#include "tests/editing/real_cells_fixture.h"

namespace Tavrik::test {

class NoaaHarbourWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        if (!std::filesystem::exists(TavrikTest::NoaaCell())) GTEST_SKIP() << "the NOAA cell is missing";
        ShowNoaaHarbour(View());
        if (HasFatalFailure()) return;
        Settle();
    }

    // A workspace in edit mode that holds the cell locally, as after signing in and downloading it.
    void EnterEditMode()
    {
        WorkspaceSession& session = WorkspaceSession::Instance();
        savedName_ = session.name;
        savedFiles_ = session.files;
        session.name = "workspace";
        session.editMode = true;
        session.refreshPending = false;
        std::vector<WorkspaceFileEntry> files = session.files;
        if (session.FindFile("US4MD81M.oec") == session.files.end()) {
            // Listed with the cell's own hash and size: the copy in sync is the workspace's.
            LocalFile cell;
            EXPECT_TRUE(cell.Open(session.LocalPath("US4MD81M.oec")));
            files.push_back(WorkspaceFileEntry{"US4MD81M.oec", cell.hash, static_cast<std::int32_t>(cell.mapped.size), 1,
                                               "0123456789ABCDEF", InSync});
        }
        session.ReplaceFiles(std::move(files));
    }
    void LeaveEditMode()
    {
        WorkspaceSession& session = WorkspaceSession::Instance();
        session.editMode = false;
        session.name = savedName_;
        session.ReplaceFiles(savedFiles_);
    }

    // Whether a client point shows the chart: no view of the side panel lies over it (the chart's
    // own gestures belong to the root view).
    bool OnChart(const QPoint& at)
    {
        const uiView* hit = View().host.HitTest(static_cast<float>(at.x()), static_cast<float>(at.y()),
                                                [](uiView& view) { return view.IsShown(); });
        return hit == &View().host.root;
    }

    // The middle of the widest stretch of chart, across the window's middle row, beside the side
    // panel.
    QPoint ChartCentre()
    {
        const int y = View().height() / 2;
        int bestStart = 0, bestLength = 0;
        for (int x = 0, start = -1; x <= View().width(); ++x) {
            const bool open = x < View().width() && OnChart({x, y});
            if (open && start < 0) start = x;
            if (!open && start >= 0) {
                if (x - start > bestLength) bestStart = start, bestLength = x - start;
                start = -1;
            }
        }
        return {bestStart + bestLength / 2, y};
    }

private:
    std::string savedName_;
    std::vector<WorkspaceFileEntry> savedFiles_;

    static void ShowNoaaHarbour(CChartView& view)
    {
        ChartLibrary& library = GetChartLibrary();
        if (!std::filesystem::exists(library.Folder() + "US4MD81M.oec")) {
            ASSERT_TRUE(TavrikTest::ConvertCellsWithStandin({{TavrikTest::NoaaCell(), "US4MD81M"}}, library.Folder()));
        }
        if (!library.HasCell("US4MD81M")) {
            UpdateAndRedrawAll([&] { ASSERT_NE(library.AddOecCell("US4MD81M"), nullptr); });
        }
        double x = 0, y = 0;
        GetProjection().Forward(-76.475, 38.975, x, y);
        view.chart.CenterOn(x, y, false);
        view.chart.SetScale(20000);
    }
};

}  // namespace Tavrik::test
