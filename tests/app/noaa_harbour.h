// The NOAA cell US4MD81M in the window's data folder (converted with the stand-in's rules at
// first use), catalogued, and the chart window on the harbour of Annapolis at 1:20,000: buoys,
// soundings, names and depth areas. The caller skips when the shared data lacks the cell.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "app/chart_window/chart_view.h"
#include "portrayal/chart_projection.h"
#include "portrayal/update_and_redraw.h"
#include "store/chart_library.h"
#include "tests/editing/real_cells_fixture.h"

namespace Tavrik::test {

inline bool HasNoaaCell() { return std::filesystem::exists(TavrikTest::NoaaCell()); }

inline void ShowNoaaHarbour(CChartView& view)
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

}  // namespace Tavrik::test
