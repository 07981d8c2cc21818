/*
 * Each edit here first has the session record the catalogue as changed, then alters the library's
 * entries, rebuilds its index and saves the catalogue. Deletions hand their files to the session
 * only after that save has succeeded, so a failed save leaves no catalogue entry without its file.
 * Adding the base map goes the other way round and writes the file before its entry exists.
 */
#include "cloud/catalog_edits.h"

#include "cloud/workspace_session.h"
#include "core/file_system.h"
#include "store/chart_library.h"
#include "store/data_file.h"

namespace Tavrik {

namespace {

// Saves the catalogue; when that fails, takes the library back to the file, which the failed
// atomic write left as it was.
bool SaveOrRestoreCatalog(ChartLibrary& library)
{
    if (library.SaveCatalog()) return true;
    library.LoadCatalog();
    return false;
}

}  // namespace

std::vector<std::string> ChartFilesOfNames(const ChartLibrary& library, const std::set<std::string>& names)
{
    std::vector<std::string> files;
    for (const std::string& name : names) {
        const auto found = library.Entries().find(name);
        if (found == library.Entries().end() || !found->second) continue;
        files.push_back(name + (found->second->kind == kCellKindOde ? ".ode" : ".oec"));
    }
    return files;
}

bool DeleteCharts(ChartLibrary& library, WorkspaceSession& session, const std::set<std::string>& names)
{
    // The names become file names before RemoveCell runs, because the extension comes from the
    // entry's kind and ChartFilesOfNames skips a name that has no entry.
    const std::vector<std::string> files = ChartFilesOfNames(library, names);
    if (!session.MarkFileChanged(ChartLibrary::kCatalogFileName)) return false;
    library.CloseOecStore();
    for (const std::string& name : names) library.RemoveCell(name);
    library.RebuildIndex();
    if (!SaveOrRestoreCatalog(library)) return false;
    return session.RemoveFiles(files);
}

bool HasBaseMap(const WorkspaceSession& session)
{
    WorkspaceFileEntry file;
    // LookupFile has to come first in this chain, since it fills the entry whose state is tested
    // next.
    return session.LookupFile(kBaseMapFileName, file) && file.state != Removed &&
           FileExists(session.LocalPath(kBaseMapFileName));
}

bool AddBaseMap(ChartLibrary& library, WorkspaceSession& session, const std::vector<std::uint8_t>& store)
{
    if (store.empty()) return false;
    library.CloseOdeStore();
    if (!session.MarkFilesChanged({kBaseMapFileName, ChartLibrary::kCatalogFileName})) return false;
    if (!ReplaceDataFile(session.LocalPath(kBaseMapFileName), store)) return false;
    if (library.AddOdeSource(kBaseMapEntryName, kBaseMapBand, kBaseMapScale) == nullptr) return false;
    library.RebuildIndex();
    if (library.SaveCatalog()) return true;
    // The save failed, so the entry added above is taken out of memory again and the index rebuilt
    // without it.
    library.RemoveCell(kBaseMapEntryName);
    library.RebuildIndex();
    return false;
}

bool RemoveBaseMap(ChartLibrary& library, WorkspaceSession& session)
{
    if (!session.MarkFileChanged(ChartLibrary::kCatalogFileName)) return false;
    library.CloseOdeStore();
    library.RemoveCell(kBaseMapEntryName);
    library.RebuildIndex();
    if (!SaveOrRestoreCatalog(library)) return false;
    return session.RemoveFiles({kBaseMapFileName});
}

}  // namespace Tavrik
