// The real main window over the NOAA cell US4MD81M in its data folder (converted with the
// stand-in's rules at first use), catalogued, with the chart window settled on the harbour of
// Annapolis at 1:20,000: buoys, soundings, names and depth areas. Skips when the shared data
// lacks the cell.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "app/chart_window/chart_view.h"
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

private:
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
