// Reconciling the chart catalogue with the workspace before a synchronisation: chart files that
// the workspace lists but the catalogue does not know are either catalogued or removed from the
// workspace, as the user answers, and the synchronisation's result code becomes its message. And
// after a damaged catalogue was replaced by the workspace's: this copy's chart changes go back in.
//
// All on the UI thread; the add and delete steps run with the render thread paused.
#pragma once

#include <string>
#include <vector>

class WorkspaceSession;

namespace Tavrik {

class ChartLibrary;
struct CellEntry;

// Forgets the files listed as added whose local copy does not exist: a job lists a file before
// it writes it, so these are writes that were cut off (the program ended during an import, say).
// Nothing of them is here or on the server; left listed they would be offered as charts to add,
// which fails, and the synchronisation could never go on. False when the list cannot be stored.
bool ForgetUnwrittenFiles(WorkspaceSession& session);

// The listed files, in list order and not removed, whose extension is "oec" or "ode" in any
// letter case and whose stem the catalogue does not hold, fetched or not.
std::vector<std::string> FindUncataloguedCharts(const WorkspaceSession& session, const ChartLibrary& library);

// Those of them whose file this copy holds (listed as in sync, changed or added here): the charts
// here that the catalogue does not show. One not fetched yet is left out: a yes could not
// catalogue it, and a no would delete another editor's chart from the workspace unseen.
std::vector<std::string> FindUnlistedCharts(const WorkspaceSession& session, const ChartLibrary& library);

// Catalogues the chart file of the data folder (extension oec or ode in any letter case) under
// its stem: a cell from its header, the base maps and other auxiliary charts with their band and
// scale. Null when it does not catalogue (ChartLibrary::AddOecCell, AddOdeSource).
const CellEntry* CatalogueChartFile(ChartLibrary& library, const std::string& fileName);

// Whether the catalogue that FindUnlistedCharts compares with is not the workspace's yet: the
// workspace lists cells.cat, and it is not here (not fetched yet, or set aside and being fetched
// again), or it is here and does not load, or this copy's chart changes wait to go back into it,
// or it was rebuilt here in place of the workspace's damaged copy and still awaits charts
// (RebuiltCatalogueAwaitsCharts). Every chart of the workspace would then look unlisted, and
// deleting them as the question offers would delete them from the workspace, or uploading the
// catalogue would drop them from it: the synchronisation waits for the catalogue instead.
bool CatalogueAwaited(const WorkspaceSession& session, const ChartLibrary& library);

// The question put to the user about `unlisted` (at most five names are shown, then "...").
// Yes adds, no deletes, cancel ends the synchronisation with nothing changed.
std::string UnlistedChartsQuestion(const std::vector<std::string>& unlisted);

// Catalogues the files and saves the catalogue; the error text for the user, empty on success.
// A file this copy does not hold, or that the session refuses to record, is skipped; a file that
// does not catalogue stops the walk, leaving the ones before it catalogued and the catalogue file
// unsaved.
std::string AddUnlistedCharts(ChartLibrary& library, WorkspaceSession& session,
                              const std::vector<std::string>& unlisted);

// Removes the files this copy holds from the workspace (one not fetched is left alone); the
// error text for the user, empty on success.
std::string DeleteUnlistedCharts(ChartLibrary& library, WorkspaceSession& session,
                                 const std::vector<std::string>& unlisted);

// This copy's chart changes that no synchronisation has taken yet, as the file list records
// them: the chart files (extension oec or ode in any letter case) changed or added here, and
// those removed here, each in list order.
struct LocalChartChanges {
    std::vector<std::string> imported;
    std::vector<std::string> removed;
};
LocalChartChanges FindLocalChartChanges(const WorkspaceSession& session);

// Brings the workspace's catalogue, fetched in place of a damaged one that held this copy's
// chart changes, in line with them while they wait (WorkspaceSession::ChartChangesWaiting), in
// or out of edit mode: the chart files changed or added here that it does not hold are
// catalogued, the entries of those removed here are dropped, the catalogue is recorded as
// changed here (RecordRecoveredChange) and saved, and the changes no longer wait. Nothing while
// they do not wait or the catalogue is not here; `changed` tells whether the library changed.
// A chart that does not catalogue is left to the synchronisation's question. On a failure the
// library is loaded again from the unchanged file and the changes go on waiting, for the next
// load to try again; the error text for the user, empty on success.
std::string KeepLocalCharts(ChartLibrary& library, WorkspaceSession& session, bool& changed);

// The message shown for a synchronisation's result code.
std::string SynchroniseMessage(int code);

}  // namespace Tavrik
