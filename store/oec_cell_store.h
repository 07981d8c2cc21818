// Tavrik::OecCellStore: the open chart cells of the collection, at most kMaxOpenCells, each
// prepared on opening with the user's class display scales and hidden objects; and
// Tavrik::OdeSourceStore: the open user-data sources, at most kMaxOpenSources.
//
// Both belong to the chart library and open a file only when the workspace has it locally, so a
// cell that is not downloaded yet is simply not drawn. A cell handed out stays valid until the
// next request of another name may evict it: callers use it within one drawing or query step.
// No lock: the render thread and the UI thread use the caches in turn, and whatever resets them
// runs with the render thread paused.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "store/data_source.h"
#include "store/hidden_object_table.h"
#include "store/object_scale_table.h"
#include "store/oec_file.h"
#include "store/recent_file_cache.h"

struct MercatorProjection;

namespace Tavrik {

class OecCellStore {
public:
    // Open cells keep their descriptor and rule tables in memory and one file handle each; the
    // cells of a view are far fewer.
    static constexpr std::size_t kMaxOpenCells = 20;

    // Class display scales are scaled by the factor of this projection (the chart library's).
    explicit OecCellStore(const MercatorProjection& projection) noexcept;

    // Stores the folder (with a trailing separator) and resets, reloading both tables.
    void SetFolder(const std::string& folder);
    // Closes every cell and reloads the requested drawing copies from the folder.
    void Reset(bool reloadScales, bool reloadHidden);
    // The open cell of that name (<folder><name>.oec), or null; null too, and closed, once a
    // read or walk has marked it damaged. A cell that does not open for its bytes, is gone,
    // differs from the workspace's copy (checked at its first opening) or is marked damaged is
    // reported to the workspace (ReportDamagedWorkspaceFile); one that is there but could not be
    // read now is reported as such (ReportUnavailableWorkspaceFile) and tried again at the next
    // request; one the system refuses for a lasting reason is reported as such
    // (ReportUnreadableWorkspaceFile) and remembered as failed, as a damaged one is.
    OECFile* GetCell(const std::string& name);
    // Closes the cell and forgets a failed open; false when the cache knew nothing of the name.
    bool CloseCell(const std::string& name);

    bool Knows(const std::string& name) const { return cells_.Knows(name); }
    bool IsOpen(const std::string& name) const { return cells_.IsOpen(name); }
    std::size_t KnownCount() const noexcept { return cells_.KnownCount(); }
    std::size_t OpenCount() const noexcept { return cells_.OpenCount(); }
    const ObjectScaleTable& Scales() const noexcept { return scales_; }
    const HiddenObjectIndex& Hidden() const noexcept { return hidden_; }

private:
    const MercatorProjection& projection_;
    std::string folder_;
    // Declared before the cells: the cells' hidden-feature sets point into the index.
    ObjectScaleTable scales_;
    HiddenObjectIndex hidden_;
    RecentFileCache<OECFile> cells_{kMaxOpenCells};
    // Cells found to be the workspace's copy since their file last changed: reopened after an
    // eviction, they are not read whole again.
    std::set<std::string> matched_;
};

class OdeSourceStore {
public:
    // Each open source holds an SQLite connection with its page cache.
    static constexpr std::size_t kMaxOpenSources = 10;

    // Closes every source, then stores the folder with a trailing separator.
    void SetFolder(const std::string& folder);
    void CloseAll() noexcept;
    // The open source of that name (<folder><name>.ode), or null. A source in sync with the
    // workspace is compared with the workspace's copy at its first opening, as a cell is. A
    // failed opening is reported to the workspace as the cell store reports one: damaged, gone or
    // different from the workspace's copy; unreadable for a lasting reason (remembered as
    // failed); or (locked by another connection) unavailable and tried again at the next request.
    DataSource* GetSource(const std::string& name);
    // Closes the source and forgets a failed open; false when the cache knew nothing of the name.
    bool CloseSource(const std::string& name);

    bool Knows(const std::string& name) const { return sources_.Knows(name); }
    std::size_t KnownCount() const noexcept { return sources_.KnownCount(); }
    std::size_t OpenCount() const noexcept { return sources_.OpenCount(); }

private:
    std::string folder_;
    RecentFileCache<DataSource> sources_{kMaxOpenSources};
    // Sources found to be the workspace's copy since their file last changed (see OecCellStore).
    std::set<std::string> matched_;
};

}  // namespace Tavrik
