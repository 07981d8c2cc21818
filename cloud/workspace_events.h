// How the chart display follows the workspace: the handlers that the engine start registers on
// the session's callback lists before it loads the workspace, and the link through which the
// chart library asks the session what it needs.
//
// When the session becomes usable the charts are redrawn; when a stored list is loaded or the
// list is dropped the chart catalogue is loaded or dropped; when files arrive from the service
// the catalogue or the global tables are reloaded, the caches let go of what they held of an
// arrived chart (an earlier file, or a failure to open it), and a full redraw is scheduled; when
// local files are about to be deleted the chart library closes them first. All on the UI thread,
// with shared chart data changed only inside the render pause bracket.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class WorkspaceSession;

// Marks every chart view attached to the renderer as to be drawn again; supplied by the engine
// start, which owns the views.
using MarkAttachedChartsDirty = std::function<void()>;

// Installs the session as the chart library's workspace link and registers the four handlers on
// its state, list-loaded, list-cleared and files-changed callbacks, in that order. Each load of
// the catalogue that they run puts this copy's waiting chart changes back into it (a damaged
// catalogue that held them was set aside: KeepLocalCharts). For the program's session before
// LoadWorkspace; the registrations last as long as the session.
void RegisterWorkspaceCallbacks(WorkspaceSession& session, MarkAttachedChartsDirty markChartsDirty);

// Sets aside, through the session, every file the chart library reported damaged or gone since
// the last call (cells and sources that did not open, or differ from the workspace's copy); when
// it reported one that could not be read now, marks the chart set changed, so that the next
// full redraw tries it again. Files that cannot be read for good (the system refuses them for a
// lasting reason, or the damaged file is the workspace's copy itself) are left as they are, and
// the session's unreadableFilesCallbacks told of each once (the workspace's damaged copy once no
// list that may name another copy is on its way). On the UI thread, outside the render pause
// bracket; the engine pump calls it.
void SetAsideReportedDamage(WorkspaceSession& session);

// Marks the chart set changed now: the engine pump runs one full redraw a second after the last
// such mark.
void MarkChartSetChanged();

// Tells the chart library of each (base name, kind) that is about to change or has just arrived;
// schedules a redraw when any of them was open.
void ApplyChartFileChanges(const std::vector<std::pair<std::string, int>>& changes);
