// Filling a catalogue rebuilt in place of the workspace's damaged copy with the workspace's charts.
#include "cloud/rebuilt_catalogue.h"

#include "cloud/unlisted_charts.h"
#include "cloud/workspace_session.h"
#include "cloud/workspace_tasks.h"
#include "core/task_manager.h"
#include "portrayal/view/update_and_redraw.h"
#include "store/chart_library.h"

#include <string>
#include <vector>

namespace Tavrik {
namespace {

// Downloads of a chart that did not match the file list before it is left out: a copy spoiled on
// the way comes whole at the next try, the same mismatch three times over is the workspace's copy.
constexpr int kMismatchesBeforeLeftOut = 3;
// Downloads asked for at once: enough to keep every download slot busy until the next pass, few
// enough that a chart a view asks for meanwhile waits behind no more than these.
constexpr std::size_t kFetchBatch = 4 * kMaxRunningDownloads;

// Whether the catalogue is still this copy's change. Synchronised, or replaced by the workspace's
// copy after another editor's, it is the workspace's again, and nothing is to be filled into it.
bool CatalogueChangedHere(const WorkspaceSession& session)
{
    WorkspaceFileEntry catalogue;
    return session.LookupFile(ChartLibrary::kCatalogFileName, catalogue) && catalogue.state == Modified;
}

// Catalogues the charts and saves the catalogue, which is this copy's change already; the names of
// those that did not catalogue. When it cannot be saved, the library is loaded again from the
// unchanged file, and none did: like a chart that does not catalogue, they are left to the
// synchronisation's question.
std::vector<std::string> CatalogueCharts(ChartLibrary& library, const std::vector<std::string>& charts)
{
    std::vector<std::string> failed;
    for (const std::string& name : charts)
        if (CatalogueChartFile(library, name) == nullptr) failed.push_back(name);
    if (failed.size() == charts.size()) return failed;
    library.RebuildIndex();
    if (!library.SaveCatalog()) {
        library.LoadCatalog();
        return charts;
    }
    if (library.onCatalogLoaded) library.onCatalogLoaded();
    return failed;
}

}  // namespace

bool RebuiltCatalogueAwaitsCharts(const WorkspaceSession& session, const ChartLibrary& library)
{
    return session.RebuiltCatalogueFilling() && CatalogueChangedHere(session) && !library.CatalogDamaged() &&
           !FindUncataloguedCharts(session, library).empty();
}

void RebuiltCatalogueFill::Pass(WorkspaceSession& session, ChartLibrary& library)
{
    if (session.state != kSessionUsable || !session.RebuiltCatalogueFilling()) return;
    if (!CatalogueChangedHere(session)) {
        session.ForgetRebuiltCatalogueFilling();
        return;
    }
    // One that does not load is set aside first, and fetched or rebuilt again.
    if (library.CatalogDamaged()) return;
    std::vector<std::string> here;
    std::vector<std::string> wanted;
    std::vector<UnreadableFile> damaged;
    for (const std::string& name : FindUncataloguedCharts(session, library)) {
        if (session.IsFileLocal(name)) {
            if (!notCatalogued_.contains(UpperName(name))) here.push_back(name);
        } else if (session.MismatchedDownloads(name) >= kMismatchesBeforeLeftOut) {
            damaged.push_back(UnreadableFile{name, 0, true});
        } else {
            wanted.push_back(name);
        }
    }
    // A chart here that does not catalogue is left to the synchronisation's question.
    if (!here.empty()) {
        UpdateAndRedrawAll([&] {
            for (const std::string& name : CatalogueCharts(library, here)) notCatalogued_.insert(UpperName(name));
        });
    }
    if (wanted.empty()) {
        if (session.ForgetRebuiltCatalogueFilling() && !damaged.empty()) session.unreadableFilesCallbacks.Notify(damaged);
        return;
    }
    if (TaskManager::Instance().HasTask(kWorkspaceDownloadTaskType, kRebuiltCatalogueFetchKey)) return;
    std::size_t asked = 0;
    for (auto name = wanted.begin(); name != wanted.end() && asked < kFetchBatch; ++name)
        if (session.StartDownload(*name, kRebuiltCatalogueFetchKey)) ++asked;
}

}  // namespace Tavrik
