// The chart library: catalogue changes, the collection's projection, the caches of open files,
// and the reactions to files that the workspace replaced.
#include "store/chart_library.h"

#include "core/path.h"
#include "store/data_folder_name.h"
#include "store/data_source.h"
#include "store/hidden_object_table.h"
#include "store/object_scale_table.h"
#include "store/oec_cell_store.h"
#include "store/oec_file.h"
#include "store/workspace_link.h"

namespace Tavrik {
namespace {

constexpr double kSemiMajorAxis = 6378137.0;
// Extents of user-data sources are stored in hundredths of a metre.
constexpr double kFixedPerMetre = 100.0;

}  // namespace

ChartLibrary::ChartLibrary() : folder_(WithTrailingSlash(GetModuleDirectoryUtf8("") + "data"))
{
    SetProjectionFlag(kProjectionEllipsoid);
}

// The caches close their files before the entries go.
ChartLibrary::~ChartLibrary() { Reset(); }

CellEntry* ChartLibrary::FindEntry(const std::string& name)
{
    const auto found = entries_.find(name);
    return found == entries_.end() ? nullptr : found->second.get();
}

bool ChartLibrary::HasLoadedCell(const std::string& fileName) const
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return false;
    return HasCell(fileName.substr(0, dot)) && IsWorkspaceFileLocal(fileName);
}

const CellEntry* ChartLibrary::Insert(std::unique_ptr<CellEntry> entry)
{
    const CellEntry* inserted = entry.get();
    entries_.emplace(entry->name, std::move(entry));
    MarkIndexDirty();
    return inserted;
}

const CellEntry* ChartLibrary::AddOecCell(const std::string& name)
{
    // A longer name would make an entry that cells.cat cannot hold, and one that is not a
    // data-folder name an entry that no catalogue loads again.
    if (HasCell(name) || name.size() > kCellNameMaxBytes || !IsDataFolderName(name)) return nullptr;
    OECFile cell;
    if (!cell.Open(folder_ + name + ".oec") || cell.Header().projection != projectionFlag_) return nullptr;
    auto entry = std::make_unique<CellEntry>();
    entry->kind = kCellKindOec;
    entry->band = cell.Header().usage;
    for (int i = 0; i < 4; ++i) entry->extent[i] = cell.Header().extent[i];
    entry->name = name;
    entry->scale = cell.Header().scale;
    return Insert(std::move(entry));
}

const CellEntry* ChartLibrary::AddOdeSource(const std::string& name, std::uint8_t band, std::int32_t scale)
{
    if (HasCell(name) || name.size() > kCellNameMaxBytes || !IsDataFolderName(name)) return nullptr;
    DataSource source;
    if (!source.Open(folder_ + name + ".ode")) return nullptr;
    const IntRect extent = source.GetMetaExtent();
    auto entry = std::make_unique<CellEntry>();
    entry->kind = kCellKindOde;
    entry->band = band;
    entry->overlay = 1;
    entry->extent[0] = extent.minX / kFixedPerMetre;
    entry->extent[1] = extent.minY / kFixedPerMetre;
    entry->extent[2] = extent.maxX / kFixedPerMetre;
    entry->extent[3] = extent.maxY / kFixedPerMetre;
    entry->name = name;
    entry->scale = scale;
    return Insert(std::move(entry));
}

bool ChartLibrary::RemoveCell(const std::string& name)
{
    const auto found = entries_.find(name);
    if (found == entries_.end()) return false;
    if (found->second->kind != kCellKindOec) {
        if (sourceStore_) sourceStore_->CloseSource(name);
    } else if (cellStore_) {
        cellStore_->CloseCell(name);
    }
    entries_.erase(found);
    MarkIndexDirty();
    return true;
}

void ChartLibrary::SetProjectionFlag(std::int32_t flag)
{
    projectionFlag_ = flag;
    if (flag == kProjectionEllipsoid) {
        projection_.SetWgs84();
        geodesy_.SetEllipsoid(kSemiMajorAxis, Geodesy::kWgs84F);
    } else {
        projection_.SetSphere();
        geodesy_.SetEllipsoid(kSemiMajorAxis, 0.0);
    }
}

void ChartLibrary::SetSpherical(std::int32_t flag)
{
    if (entries_.empty()) SetProjectionFlag(flag);
}

void ChartLibrary::Reset()
{
    SetProjectionFlag(kProjectionEllipsoid);
    CloseOecStore();
    CloseOdeStore();
    {
        const std::lock_guard lock(indexMutex_);
        if (index_) index_->Clear();
        indexDirty_ = false;
    }
    entries_.clear();
}

void ChartLibrary::SetFolder(const std::string& folder)
{
    Reset();
    catalogDamaged_ = false;
    folder_ = WithTrailingSlash(folder);
}

OecCellStore& ChartLibrary::CellStore()
{
    if (!cellStore_) {
        cellStore_ = std::make_unique<OecCellStore>(projection_);
        cellStore_->SetFolder(folder_);
    }
    return *cellStore_;
}

DataSource* ChartLibrary::OpenOdeSource(const std::string& name)
{
    if (!sourceStore_) {
        sourceStore_ = std::make_unique<OdeSourceStore>();
        sourceStore_->SetFolder(folder_);
    }
    return sourceStore_->GetSource(name);
}

void ChartLibrary::CloseOecStore() { cellStore_.reset(); }

void ChartLibrary::CloseOdeStore() { sourceStore_.reset(); }

ChartLibrary& GetChartLibrary()
{
    static ChartLibrary library;
    return library;
}

int ClassifyChartFile(const std::string& fileName, std::string& baseName)
{
    baseName.clear();
    if (fileName == ChartLibrary::kCatalogFileName) return kChartFileCatalog;
    if (fileName == ObjectScaleTable::kFileName) return kChartFileScales;
    if (fileName == kHiddenObjectFileName) return kChartFileHidden;
    const std::string extension = PathExtension(fileName);
    const int kind = extension == "oec" ? kChartFileCell : extension == "ode" ? kChartFileSource : kChartFileOther;
    if (kind != kChartFileOther) baseName = PathBaseName(fileName);
    return kind;
}

bool NotifyChartFileChanged(int kind, const std::string& baseName)
{
    ChartLibrary& library = GetChartLibrary();
    OecCellStore* cells = library.CellStoreIfCreated();
    OdeSourceStore* sources = library.SourceStoreIfCreated();
    switch (kind) {
    case kChartFileCatalog: {
        const bool drawn = (cells && cells->KnownCount() > 0) || (sources && sources->OpenCount() > 0);
        if (library.onCatalogReset) library.onCatalogReset();
        library.Reset();
        return drawn;
    }
    case kChartFileCell: return cells && cells->CloseCell(baseName);
    case kChartFileSource: return sources && sources->CloseSource(baseName);
    case kChartFileScales:
    case kChartFileHidden:
        if (!cells) return false;
        cells->Reset(kind == kChartFileScales, kind == kChartFileHidden);
        return true;
    default: return false;
    }
}

bool ReloadChartCatalog()
{
    ChartLibrary& library = GetChartLibrary();
    if (!library.LoadCatalog()) {
        if (!library.CatalogDamaged()) return false;
        if (WorkspaceHoldsOtherCopy(ChartLibrary::kCatalogFileName, library.Folder() + ChartLibrary::kCatalogFileName)) {
            ReportDamagedWorkspaceFile(ChartLibrary::kCatalogFileName);
            return false;
        }
        const CatalogRecovery recovery = library.RecoverDamagedCatalog();
        if (library.onCatalogRecovered) library.onCatalogRecovered(recovery);
        if (!recovery.rebuilt) return false;
    }
    if (library.onCatalogLoaded) library.onCatalogLoaded();
    return true;
}

void DropChartCatalog()
{
    ChartLibrary& library = GetChartLibrary();
    if (library.onCatalogReset) library.onCatalogReset();
    library.Reset();
}

}  // namespace Tavrik
