// Filling a catalogue rebuilt in place of the workspace's own copy, which does not read (another
// editor synchronised it so). Rebuilt from the data folder, it holds only the charts this copy
// had fetched, and charts are fetched as the views need them: uploaded so, it would drop every
// other chart from the workspace's catalogue, for the next editor's question about unlisted
// charts to offer for deletion. While the session says the catalogue is filling
// (WorkspaceSession::RebuiltCatalogueFilling), the engine pump fetches the workspace's charts it
// lacks and catalogues each once it is here (a cell's entry needs its header), and the
// synchronisation waits (CatalogueAwaited).
//
// A chart whose every download brings bytes that do not match the file list (the workspace's
// copy itself is damaged) would hold the synchronisation back for good: after a few tries it is
// left out, and the user told once, by name, that it must be imported again; the catalogue goes
// up without it, and the workspace keeps its file. A chart that comes but does not catalogue (its
// header damaged) is here: the question asks about it as about any chart here that the catalogue
// does not show.
//
// On the UI thread.
#pragma once

#include <cstdint>
#include <set>
#include <string>

class WorkspaceSession;

namespace Tavrik {

class ChartLibrary;

// The key of the downloads that the filling asks for, beside the main window's 0, the global
// files' 10000 and the views' 10001 and up.
inline constexpr std::int32_t kRebuiltCatalogueFetchKey = 9999;

// Whether the catalogue is filling, is still this copy's change (cells.cat changed here), loads,
// and lacks charts that the workspace lists: the synchronisation waits.
bool RebuiltCatalogueAwaitsCharts(const WorkspaceSession& session, const ChartLibrary& library);

// The engine pump's filling, one pass a housekeeping round. It remembers, for the program's run,
// the charts here that did not catalogue, so that no later pass tries them again (each try
// pauses the render thread and redraws every chart).
class RebuiltCatalogueFill {
public:
    // While the catalogue is filling: catalogues the listed charts that are here and that it
    // lacks, saving it, and asks for the others; once none is left to wait for, forgets that it is
    // filling and tells the session's unreadableFilesCallbacks of the charts left out as damaged.
    // A mark left from a catalogue that is no longer this copy's change (synchronised, or replaced
    // by the workspace's) is forgotten. The library changes with the render thread paused,
    // followed by a redraw of every chart and the catalogue-loaded listener.
    void Pass(WorkspaceSession& session, ChartLibrary& library);

private:
    // Upper-cased names of the charts here that did not catalogue.
    std::set<std::string> notCatalogued_;
};

}  // namespace Tavrik
