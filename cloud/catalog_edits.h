// The chart module's changes of the chart catalogue and the data folder: deleting checked
// charts and adding or removing the world base map.
//
// Each runs on the UI thread with the render thread paused (inside UpdateAndRedrawAll). Each asks
// the workspace first: when the session refuses to record the change (not editing, or the file
// list is not current), nothing has changed in memory or on disk. A catalogue that cannot be
// saved afterwards is restored from the unchanged file, so the library never disagrees with
// cells.cat.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class WorkspaceSession;

namespace Tavrik {

class ChartLibrary;

// The name of the world base map's file and of its catalogue entry.
inline constexpr char kBaseMapFileName[] = "world.ode";
inline constexpr char kBaseMapEntryName[] = "world";
// The band and scale the base maps are catalogued with.
inline constexpr std::uint8_t kBaseMapBand = 1;
inline constexpr std::int32_t kBaseMapScale = 100000000;

// The workspace files of the named charts: each catalogued name with the extension of its
// entry's kind. Names the catalogue does not know have no file here.
std::vector<std::string> ChartFilesOfNames(const ChartLibrary& library, const std::set<std::string>& names);

// Removes the named charts' entries and their files from the workspace; false when the session
// refused, the catalogue could not be saved or the files could not be recorded as removed.
bool DeleteCharts(ChartLibrary& library, WorkspaceSession& session, const std::set<std::string>& names);

// True when the workspace lists the base map in any state but Removed and its file is present.
bool HasBaseMap(const WorkspaceSession& session);

// Writes `store` (an embedded feature store) as the base map file and catalogues it; false when
// the store is empty, the session refused, or writing, cataloguing or saving failed.
bool AddBaseMap(ChartLibrary& library, WorkspaceSession& session, const std::vector<std::uint8_t>& store);

// Drops the base map's entry and removes its file from the workspace.
bool RemoveBaseMap(ChartLibrary& library, WorkspaceSession& session);

}  // namespace Tavrik
