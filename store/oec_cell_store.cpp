// Opening cells and sources on demand, preparing each cell with the drawing copies of the global
// tables.
#include "store/oec_cell_store.h"

#include "core/file_system.h"
#include "core/path.h"
#include "store/chart_settings_link.h"
#include "store/workspace_link.h"

namespace Tavrik {
namespace {

// Tells the workspace of a file that did not open. One that is there but could not be read now
// (another program holds it locked, the system refused it for the moment) is not damaged: it is
// left as it is and asked for again later; true then. One that read as damaged, or is gone, is
// set aside by the workspace and its copy fetched.
bool ReportFailedOpening(const std::string& fileName, const std::string& path, FileCondition condition)
{
    if (condition == FileCondition::kUnavailable && FileExists(path)) {
        ReportUnavailableWorkspaceFile(fileName);
        return true;
    }
    ReportDamagedWorkspaceFile(fileName);
    return false;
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
                later = ReportFailedOpening(fileName, path, cell->OpenCondition());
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

DataSource* OdeSourceStore::GetSource(const std::string& name)
{
    const std::string fileName = name + ".ode";
    return sources_.Get(
        name, [&] { return IsWorkspaceFileLocal(fileName); },
        [&](bool& later) -> std::unique_ptr<DataSource> {
            const std::string path = folder_ + fileName;
            auto source = std::make_unique<DataSource>();
            if (!source->Open(path)) {
                later = ReportFailedOpening(fileName, path, source->OpenCondition());
                return nullptr;
            }
            return source;
        });
}

}  // namespace Tavrik
