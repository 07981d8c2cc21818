// Two clients of one stand-in for the chart-fetch tests: A publishes, B fetches for one attached
// view, with B's session wired to the program's chart library over B's data folder.
#pragma once

#include "cloud/chart_fetch.h"
#include "cloud/workspace_events.h"
#include "store/chart_library.h"
#include "store/workspace_link.h"
#include "tests/cloud/workspace_client.h"

#include <gtest/gtest.h>

namespace Tavrik::test {

class FetchFixture : public ::testing::Test {
protected:
    static constexpr float kPixelMm = 0.28f;
    static constexpr std::int32_t kChartId = 10001;

    ~FetchFixture() override
    {
        SetWorkspaceLink(nullptr);
        GetChartLibrary().Reset();
        g_chartFetchRects.clear();
    }

    // B takes the published list and becomes the chart library's workspace.
    void ConnectFetcher()
    {
        b.Refresh();
        GetChartLibrary().SetFolder(b.folder.File("data"));
        RegisterWorkspaceCallbacks(b.session, {});
        g_chartFetchRects.clear();
    }

    // One pass of the engine pump's fetch for B's view.
    void Pass() { FetchWorkspaceCharts(b.session, [this] { return std::vector<ChartFetchView>{view}; }, kPixelMm); }

    StandinWorkspace service;
    Client a{kDeviceA};
    Client b{kDeviceB};
    int token = 0;
    ChartFetchView view{&token, kChartId, ViewTransform()};
};

}  // namespace Tavrik::test
