/*
 * Joins the catalogue with the session's file list to make the rows. Entries are filtered and
 * sorted as pointers and only then copied, so the finished rows hold no pointer into the library.
 */
#include "cloud/chart_list_rows.h"

#include <algorithm>

#include "cloud/workspace_session.h"
#include "store/chart_library.h"

namespace Tavrik {

bool IsBaseMapName(const std::string& name) { return name == "world" || name == "web"; }

namespace {

bool IsListed(const WorkspaceSession& session, const std::string& name)
{
    WorkspaceFileEntry file;
    // The .ode name is looked up only when the .oec name is not listed, so the state tested below
    // belongs to the first of the two that was found.
    const bool listed = session.LookupFile(name + ".oec", file) || session.LookupFile(name + ".ode", file);
    return listed && file.state != Removed;
}

}  // namespace

std::vector<ChartListRow> BuildChartListRows(const ChartLibrary& library, const WorkspaceSession& session)
{
    std::vector<const CellEntry*> kept;
    for (const auto& [name, entry] : library.Entries()) {
        if (entry && !IsBaseMapName(name) && IsListed(session, name)) kept.push_back(entry.get());
    }
    std::sort(kept.begin(), kept.end(), CompareCellsForDraw);
    std::vector<ChartListRow> rows;
    rows.reserve(kept.size());
    for (const CellEntry* entry : kept) {
        ChartListRow row;
        row.auxiliary = entry->kind == kCellKindOde;
        row.name = entry->name;
        row.scale = entry->scale;
        row.scaleMin = entry->scaleMin;
        row.scaleMax = entry->scaleMax;
        std::copy(std::begin(entry->extent), std::end(entry->extent), row.extent);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace Tavrik
