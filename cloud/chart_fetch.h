// On-demand fetch of what the chart views need from the workspace: first the catalogue and the
// two global tables, one a pass, then the chart cells and user-data sources that the attached
// views show. It only submits downloads; a view that moved drops its queued downloads.
#pragma once

#include "core/view_transform.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class WorkspaceSession;

// One attached map view with a size, as the fetch reads it: the view's identity, its id (the
// key of its downloads, 10001 and up) and its transform, read after the render barrier.
struct ChartFetchView {
    const void* chart = nullptr;
    std::int32_t id = 0;
    ViewTransform transform;
};

// The attached views in chart-list order; supplied by the engine pump, which owns them.
using AttachedChartViews = std::function<std::vector<ChartFetchView>()>;

// The key of the downloads of the catalogue and the global tables.
inline constexpr std::int32_t kChartFetchGlobalKey = 10000;
// Two rectangles closer than this in every coordinate are the same view.
inline constexpr double kSameRectTolerance = 1e-6;

// For each view, the world rectangle whose cells were last requested.
extern std::unordered_map<const void*, WorldRect> g_chartFetchRects;

// One pass of the engine pump: submits what the views need and is not local.
void FetchWorkspaceCharts(WorkspaceSession& session, const AttachedChartViews& views, float pixelSizeMm);
