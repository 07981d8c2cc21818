// Opening cells and sources on demand, preparing each cell with the drawing copies of the global
// tables.
#include "store/oec_cell_store.h"

#include "core/file_system.h"
#include "core/mapped_file.h"
#include "core/path.h"
#include "store/chart_settings_link.h"
#include "store/workspace_link.h"

namespace Tavrik {
namespace {

// Tells the workspace of a file that did not open. One that is there but could not be read now
// (another program holds it locked, the system refused it for the moment) is not damaged: it is
// left as it is and asked for again later; true then. One the system refuses for a lasting reason
// (no read permission, a read error) is left as it is too, but remembered as failed, as a damaged
// one is: asking again would fail again, every time the charts are drawn. One that read as
// damaged, or is gone, is set aside by the workspace and its copy fetched.
bool ReportFailedOpening(const std::string& fileName, const std::string& path, FileCondition condition,
                         int systemError)
{
    if (condition == FileCondition::kUnavailable && FileExists(path)) {
        ReportUnavailableWorkspaceFile(fileName);
        return true;
    }
    if (condition == FileCondition::kUnreadable) {
        ReportUnreadableWorkspaceFile(fileName, systemError);
        return false;
    }
    ReportDamagedWorkspaceFile(fileName);
    return false;
}

// True unless the file at `path` is a workspace file in sync whose bytes are no longer the
// workspace's copy. Read whole only when it is in sync; one that cannot be mapped is left to its
// opening to judge.
bool InSyncFileMatches(const std::string& fileName, const std::string& path)
{
    if (!IsInSyncWorkspaceFile(path)) return true;
    MappedFile file;
    if (!file.Open(path) || !file.Map()) return true;
    return MatchesWorkspaceCopy(fileName, {file.data, static_cast<std::size_t>(file.size)});
}

}  // namespace

OecCellStore::OecCellStore(const MercatorProjection& projection) noexcept : projection_(projection) {}

void OecCellStore::SetFolder(const std::string& folder)
{
    folder_ = WithTrailingSlash(folder);
    Reset(true, true);
}

void OecCellStore::Reset(bool reloadScales, bool reloadHidden)
{
    cells_.CloseAll();
    matched_.clear();
    if (reloadScales) {
        scales_.values.clear();
        if (IsWorkspaceFileLocal(ObjectScaleTable::kFileName)) scales_.Load(folder_ + ObjectScaleTable::kFileName);
        // The display settings' own class scales win over the collection's file.
        if (ChartSettingsLink* settings = GetChartSettingsLink()) {
            for (const auto& [key, value] : settings->ObjectScales()) scales_.values[key] = value;
        }
    }
    if (reloadHidden) {
        hidden_.Clear();
        if (IsWorkspaceFileLocal(kHiddenObjectFileName)) hidden_.Load(folder_ + kHiddenObjectFileName);
    }
}

OECFile* OecCellStore::GetCell(const std::string& name)
{
    const std::string fileName = name + ".oec";
    OECFile* cell = cells_.Get(
        name, [&] { return IsWorkspaceFileLocal(fileName); },
        [&](bool& later) -> std::unique_ptr<OECFile> {
            const std::string path = folder_ + fileName;
            auto cell = std::make_unique<OECFile>();
            if (!cell->Open(path)) {
                later = ReportFailedOpening(fileName, path, cell->OpenCondition(), cell->OpenError());
                return nullptr;
            }
            // A cell that is no longer the workspace's copy (cut or overwritten where the
            // reader's checks cannot see it) would be drawn in part or not at all: the workspace
            // sets it aside and fetches its copy.
            if (!matched_.contains(name) && !MatchesWorkspaceCopy(fileName, cell->Stream().Bytes())) {
                ReportDamagedWorkspaceFile(fileName);
                return nullptr;
            }
            matched_.insert(name);
            scales_.ApplyToCell(*cell, projection_);
            // A cell whose key block cannot be read is drawn with nothing hidden.
            OECFile::ResolveHiddenFeatures(*cell, hidden_);
            return cell;
        });
    // A read or walk that met a damaged record marked the cell: its features are no longer all
    // there, so it is not handed out again until it is closed by name or the cache is reset.
    if (cell != nullptr && cell->IsDamaged()) {
        cells_.Refuse(name);
        ReportDamagedWorkspaceFile(fileName);
        return nullptr;
    }
    return cell;
}

bool OecCellStore::CloseCell(const std::string& name)
{
    matched_.erase(name);
    return cells_.Close(name);
}

void OdeSourceStore::SetFolder(const std::string& folder)
{
    CloseAll();
    folder_ = WithTrailingSlash(folder);
}

void OdeSourceStore::CloseAll() noexcept
{
    sources_.CloseAll();
    matched_.clear();
}

bool OdeSourceStore::CloseSource(const std::string& name)
{
    matched_.erase(name);
    return sources_.Close(name);
}

DataSource* OdeSourceStore::GetSource(const std::string& name)
{
    const std::string fileName = name + ".ode";
    return sources_.Get(
        name, [&] { return IsWorkspaceFileLocal(fileName); },
        [&](bool& later) -> std::unique_ptr<DataSource> {
            const std::string path = folder_ + fileName;
            // A source in sync that is no longer the workspace's copy would be drawn with what
            // the damage made of it: the workspace sets it aside and fetches its copy.
            if (!matched_.contains(name) && !InSyncFileMatches(fileName, path)) {
                ReportDamagedWorkspaceFile(fileName);
                return nullptr;
            }
            auto source = std::make_unique<DataSource>();
            if (!source->OpenToRead(path)) {
                later = ReportFailedOpening(fileName, path, source->OpenCondition(), source->OpenError());
                return nullptr;
            }
            matched_.insert(name);
            return source;
        });
}

}  // namespace Tavrik
