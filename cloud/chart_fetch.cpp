// Deciding which workspace files the chart views need, and asking for them.
#include "cloud/chart_fetch.h"

#include "cloud/workspace_session.h"
#include "cloud/workspace_tasks.h"
#include "core/task_manager.h"
#include "store/chart_library.h"

#include <cmath>

// Keyed by ChartFetchView::chart. An entry is dropped once its view is no longer attached with a
// positive size; a pass that returns early leaves the map untouched.
std::unordered_map<const void*, WorldRect> g_chartFetchRects;

namespace {

constexpr const char* kGlobalFiles[] = {"cells.cat", "global.smc", "global.ftb"};

bool SameRect(const WorldRect& a, const WorldRect& b)
{
    return std::fabs(a.minX - b.minX) <= kSameRectTolerance && std::fabs(a.minY - b.minY) <= kSameRectTolerance &&
           std::fabs(a.maxX - b.maxX) <= kSameRectTolerance && std::fabs(a.maxY - b.maxY) <= kSameRectTolerance;
}

void RequestCells(WorkspaceSession& session, const ChartFetchView& view, const WorldRect& rect, float pixelSizeMm)
{
    // The view's earlier downloads go first, so that cells which have left the rectangle do not
    // hold up those now in it. The key is the view's id, which leaves the downloads of other views
    // and of the global tables alone.
    TaskManager::Instance().CancelTasks(kWorkspaceDownloadTaskType, true, view.id);
    std::vector<const Tavrik::CellEntry*> cells;
    Tavrik::GetChartLibrary().QueryCells(view.transform, pixelSizeMm, rect, cells);
    for (const Tavrik::CellEntry* cell : cells) {
        if (Tavrik::IsCellHidden(cell)) continue;
        if (cell->kind == Tavrik::kCellKindOde) session.StartDownload(cell->name + ".ode", view.id);
        else if (cell->kind == Tavrik::kCellKindOec) session.StartDownload(cell->name + ".oec", view.id);
    }
}

}  // namespace

void FetchWorkspaceCharts(WorkspaceSession& session, const AttachedChartViews& views, float pixelSizeMm)
{
    TaskManager& tasks = TaskManager::Instance();
    if (tasks.HasTask(kWorkspaceDownloadTaskType, kChartFetchGlobalKey) || session.refreshPending) return;
    // The first download that starts ends the pass, and the check above holds back later passes
    // while its task exists. So global.smc gets its turn only after cells.cat, and cells are
    // requested only in a pass where none of the three starts.
    for (const char* name : kGlobalFiles)
        if (session.StartDownload(name, kChartFetchGlobalKey)) return;

    Tavrik::ChartLibrary& library = Tavrik::GetChartLibrary();
    std::unordered_map<const void*, std::pair<const ChartFetchView*, WorldRect>> wanted;
    // The map above keeps pointers to this vector's elements, so the vector must stay alive and
    // unchanged until the last loop.
    const std::vector<ChartFetchView> attached = views ? views() : std::vector<ChartFetchView>{};
    for (const ChartFetchView& view : attached) {
        if (view.transform.width <= 0 || view.transform.height <= 0) continue;
        const ViewTransform& t = view.transform;
        WorldRect rect = t.ScreenRectToWorld(ScreenRect{double(t.left), double(t.top), double(t.left + t.width),
                                                        double(t.top + t.height)},
                                             false);
        const Tavrik::CellQuadtree* index = library.Index();
        WorldRect bounds;
        if (index != nullptr) bounds = WorldRect{index->extent[0], index->extent[1], index->extent[2], index->extent[3]};
        // Clipping keeps movement outside the charts from counting as a change: with an extent of
        // 0 to 1000, views spanning -50 to 1200 and -80 to 1100 both give 0 to 1000.
        rect.Intersect(bounds);
        wanted[view.chart] = {&view, rect};
    }
    for (auto known = g_chartFetchRects.begin(); known != g_chartFetchRects.end();) {
        const auto found = wanted.find(known->first);
        if (found == wanted.end()) {
            known = g_chartFetchRects.erase(known);
            continue;
        }
        const auto& [view, rect] = found->second;
        // An unmoved view is requested again only when it has no download task left, which gives
        // files that are still not local another try. Doing it earlier would cancel its own
        // running requests.
        if (!SameRect(rect, known->second) || !tasks.HasTask(kWorkspaceDownloadTaskType, view->id)) {
            RequestCells(session, *view, rect, pixelSizeMm);
            known->second = rect;
        }
        // What stays in the map after this loop are the views without a remembered rectangle. The
        // erase comes last because view and rect refer into the erased element.
        wanted.erase(found);
        ++known;
    }
    for (const auto& [chart, request] : wanted) {
        RequestCells(session, *request.first, request.second, pixelSizeMm);
        g_chartFetchRects[chart] = request.second;
    }
}
