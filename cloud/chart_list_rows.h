// The charts of the workspace as the side panel lists them: one row per catalogue entry whose
// file the workspace lists and has not removed, without the two base maps, in draw order.
//
// The chart list shows these rows, and a tap or box on the chart selects among the same rows,
// so that a row index means the same chart in both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WorkspaceSession;

namespace Tavrik {

class ChartLibrary;

struct ChartListRow {
    bool auxiliary = false;  // an .ode auxiliary chart; else an .oec cell
    std::string name;        // the catalogue name, without extension
    std::int32_t scale = 0;
    std::int32_t scaleMin = 0;  // 0 when not set
    std::int32_t scaleMax = 0;  // 0 when not set
    double extent[4] = {0, 0, 0, 0};  // the entry's extent in world metres

    // The workspace file of the row: its name with the extension of its kind.
    std::string FileName() const { return name + (auxiliary ? ".ode" : ".oec"); }
};

// The names the base maps are catalogued under; never listed as charts.
bool IsBaseMapName(const std::string& name);

// The rows of the catalogue's entries that `session` lists (as name.oec, else name.ode) in any
// state but Removed, sorted with CompareCellsForDraw.
std::vector<ChartListRow> BuildChartListRows(const ChartLibrary& library, const WorkspaceSession& session);

}  // namespace Tavrik
