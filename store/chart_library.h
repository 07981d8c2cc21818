// Tavrik::ChartLibrary: the program's one chart collection. It holds the catalogue of every chart
// cell (.oec) and user-data source (.ode) of the data folder, persisted in cells.cat; the
// projection and geodesy the collection is drawn in; the spatial index over the entries and the
// choice of entries for a view; and the two caches of open files.
//
// No lock: the catalogue is changed on the UI thread with the render thread paused, and read by
// the render thread between such changes. Every change marks the index stale; the next choice
// of cells rebuilds it. Callers follow each change of the catalogue with SaveCatalog and mark
// "cells.cat" changed in the workspace.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/geodesy.h"
#include "core/mercator_projection.h"
#include "core/view_transform.h"
#include "store/cell_entry.h"
#include "store/cell_quadtree.h"

namespace Tavrik {

class DataSource;
class OecCellStore;

// What became of a cells.cat that did not load (ChartLibrary::RecoverDamagedCatalog).
struct CatalogRecovery {
    bool rebuilt = false;
    // The damaged file's new name in the data folder; empty when it could not be moved.
    std::string keptAs;
    // Entries taken over from the damaged file, and cells and sources found in the folder.
    std::int32_t salvaged = 0;
    std::int32_t added = 0;
    // The damaged file was the workspace's own copy, in sync: the rebuilt catalogue is recorded as
    // this copy's change (WorkspaceLink::RecordRebuiltFile) before it is saved.
    bool workspaceCopy = false;
    // What the window shows the user (UTF-8).
    std::string message;
};
class OdeSourceStore;

inline constexpr std::int32_t kProjectionEllipsoid = 0;
inline constexpr std::int32_t kProjectionSphere = 1;

class ChartLibrary {
public:
    static constexpr char kCatalogFileName[] = "cells.cat";
    static constexpr std::int32_t kCatalogVersion = 20170331;

    // An empty catalogue on the WGS-84 ellipsoid over the program's "data" folder.
    ChartLibrary();
    ~ChartLibrary();
    ChartLibrary(const ChartLibrary&) = delete;
    ChartLibrary& operator=(const ChartLibrary&) = delete;

    bool HasCell(const std::string& name) const { return entries_.count(name) != 0; }
    // The entry of that name, or null. Its display values (hidden, scale limits, draw order) may
    // be changed in place; its extent may not.
    CellEntry* FindEntry(const std::string& name);
    const std::map<std::string, std::unique_ptr<CellEntry>>& Entries() const noexcept { return entries_; }
    // True when the file (name with its extension, ".oec" or ".ode") is catalogued and present in
    // the local data folder.
    bool HasLoadedCell(const std::string& fileName) const;

    // Catalogues <folder><name>.oec from its header; null when the name is taken, the cell does
    // not open, its projection is not the collection's, or the name is too long for cells.cat.
    const CellEntry* AddOecCell(const std::string& name);
    // Catalogues <folder><name>.ode with the given band and scale; null when the name is taken,
    // the store does not open or the name is too long for cells.cat.
    const CellEntry* AddOdeSource(const std::string& name, std::uint8_t band, std::int32_t scale);
    // Closes the entry's file in its cache and forgets the entry; false when unknown.
    bool RemoveCell(const std::string& name);

    // Replaces the catalogue with <folder>cells.cat. Any failure leaves an empty catalogue on
    // the WGS-84 ellipsoid. A cells.cat in sync with the workspace that is no longer its copy
    // (MatchesWorkspaceCopy) fails as a damaged one does.
    bool LoadCatalog();
    // True after a LoadCatalog that found cells.cat but could not read it, until a load succeeds
    // or the file is set aside: saving then would replace every entry the file still holds with
    // the few added since, so SaveCatalog refuses meanwhile.
    bool CatalogDamaged() const noexcept { return catalogDamaged_; }
    // Sets a damaged cells.cat aside (KeepDamagedDataFile) and rebuilds the catalogue: the
    // entries of the damaged file that still read and whose files are there, then every cell
    // and source of the data folder not among them, catalogued as the top module adds unlisted
    // charts; then saves it. A damaged file that is the workspace's copy in sync is recorded as
    // changed here first (RecordRebuiltWorkspaceFile); when that record cannot be stored, it is
    // put back and nothing is rebuilt. Does nothing unless CatalogDamaged.
    CatalogRecovery RecoverDamagedCatalog();
    // Writes the catalogue to <folder>cells.cat, replacing the old file atomically; false
    // without writing while CatalogDamaged.
    bool SaveCatalog() const;
    // The catalogue file's bytes; LoadCatalogBytes takes them back (as LoadCatalog).
    std::vector<std::uint8_t> CatalogBytes() const;
    bool LoadCatalogBytes(const std::vector<std::uint8_t>& bytes);

    // Switches the collection between the ellipsoid (0) and the sphere (any other value);
    // ignored while the catalogue has entries.
    void SetSpherical(std::int32_t flag);
    // Empties the catalogue and the index, closes both caches and returns to the ellipsoid.
    void Reset();

    std::int32_t ProjectionFlag() const noexcept { return projectionFlag_; }
    const MercatorProjection& Projection() const noexcept { return projection_; }
    const Geodesy& GetGeodesy() const noexcept { return geodesy_; }

    // The data folder, ending with a separator. Setting it resets the library (an application
    // keeps its data elsewhere than beside the program, and tests use their own folder).
    const std::string& Folder() const noexcept { return folder_; }
    void SetFolder(const std::string& folder);

    // The choice of entries to draw for a view, in draw order (Tavrik::CompareCellsForDraw),
    // without the detailed cells that a coarser chart covers while they are small on screen.
    // `pixelSizeMm` is the display's pixel size. The pointers stay valid until the catalogue
    // changes.
    void CellsForView(const ViewTransform& view, float pixelSizeMm, std::vector<const CellEntry*>& out);
    void QueryCells(const ViewTransform& view, float pixelSizeMm, const WorldRect& rect,
                    std::vector<const CellEntry*>& out);
    void RebuildIndex();
    // The index root, rebuilt first when stale; null before the first build.
    const CellQuadtree* Index();

    // The display scale denominator at the centre of the entry, and the projection's scale
    // factor there.
    double ScaleAtEntry(const ViewTransform& view, float pixelSizeMm, const CellEntry& entry,
                        double& factor) const noexcept;

    // The open-cell cache, created on first need over the library's folder.
    OecCellStore& CellStore();
    OecCellStore* CellStoreIfCreated() noexcept { return cellStore_.get(); }
    OdeSourceStore* SourceStoreIfCreated() noexcept { return sourceStore_.get(); }
    // The open user-data source of that name through the source cache, or null.
    DataSource* OpenOdeSource(const std::string& name);
    // Close every file of the cache and delete the cache.
    void CloseOecStore();
    void CloseOdeStore();

    // Called after a successful reload by the workspace, and before the workspace drops the
    // catalogue; either may be empty.
    std::function<void()> onCatalogLoaded;
    std::function<void()> onCatalogReset;
    // Called by ReloadChartCatalog after it rebuilt a damaged catalogue, with what to tell the
    // user; may be empty.
    std::function<void(const CatalogRecovery&)> onCatalogRecovered;

private:
    const CellEntry* Insert(std::unique_ptr<CellEntry> entry);
    void SetProjectionFlag(std::int32_t flag);
    void MarkIndexDirty();
    // With indexMutex_ held.
    void RebuildIndexLocked();
    bool FailLoad();
    // The entries of a damaged catalogue image that still decode, in file order, up to the
    // first whose length does not frame it (one that is framed but does not decode is left
    // out alone); sets the projection when the header reads.
    std::vector<std::unique_ptr<CellEntry>> SalvageEntries(const std::vector<std::uint8_t>& bytes);
    void AddUnlistedFiles(CatalogRecovery& recovery);

    std::map<std::string, std::unique_ptr<CellEntry>> entries_;
    // The index is rebuilt lazily by whichever thread asks for it first once the entries changed:
    // the UI thread's housekeeping and the render thread may both ask at once.
    std::mutex indexMutex_;
    std::unique_ptr<CellQuadtree> index_;
    bool indexDirty_ = false;
    std::int32_t projectionFlag_ = kProjectionEllipsoid;
    MercatorProjection projection_;
    Geodesy geodesy_;
    std::string folder_;
    std::unique_ptr<OecCellStore> cellStore_;
    std::unique_ptr<OdeSourceStore> sourceStore_;
    bool catalogDamaged_ = false;
};

// The library, built on first use; torn down at exit.
ChartLibrary& GetChartLibrary();

// Kinds of data-folder files for ClassifyChartFile and NotifyChartFileChanged.
inline constexpr int kChartFileOther = 0;
inline constexpr int kChartFileCatalog = 1;
inline constexpr int kChartFileCell = 2;
inline constexpr int kChartFileScales = 3;
inline constexpr int kChartFileSource = 4;
inline constexpr int kChartFileHidden = 5;

// The kind of a data-folder file by its exact (case-sensitive) name; for a cell or a source,
// `baseName` receives the name without folder and extension.
int ClassifyChartFile(const std::string& fileName, std::string& baseName);
// The library's reaction to a file of the data folder that the workspace replaced or removed;
// true when what is drawn changed, so that the caller redraws everything.
bool NotifyChartFileChanged(int kind, const std::string& baseName);

// The draw-order predicate: explicit draw orders, then coarser scales, then band, kind and name.
bool CompareCellsForDraw(const CellEntry* a, const CellEntry* b) noexcept;
// True when the entry is not to be drawn at the view's display scale.
bool IsCellOutOfScale(const ChartLibrary& library, const ViewTransform& view, float pixelSizeMm,
                      const CellEntry& entry) noexcept;
// True when the user has hidden the entry (its own flag or the display settings' list).
bool IsCellHidden(const CellEntry* entry);

}  // namespace Tavrik
