// A feature store: one SQLite file of named layers, listed in the TAVRIK_REGISTRY table. The
// store owns its layer objects (in registry order, indexed by lower-cased name); pointers to
// them stay valid until Close, DeleteLayer or destruction. A registry row named TAVRIK_META
// (type 255) holds the store's own extent and an optional coverage outline; it is not a layer.
#pragma once

#include "core/geometry_buffer.h"
#include "core/int_geometry.h"
#include "store/data_layer.h"
#include "store/field_set.h"
#include "store/sqlite_base.h"
#include "store/store_condition.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tavrik {

class DataSource : public SqliteBase {
public:
    DataSource() = default;
    ~DataSource() override;

    // Replaces any file at the path with a new store holding an empty registry.
    bool Create(const std::string& path);
    // Opens an existing store and loads its layers; never creates a file.
    bool Open(const std::string& path) override;
    // The same for a caller that only reads the store: a workspace file in sync with the
    // workspace (IsInSyncWorkspaceFile) is read as it stands (SqliteBase::OpenAsItStands), so
    // that reading it changes none of its bytes. A writer opens with Open.
    bool OpenToRead(const std::string& path);
    // What the last Open found: kIntact when it opened; kDamaged when SQLite read the file and it
    // is no store (not a database, malformed, no registry or a bad one); kUnavailable when it is
    // missing, locked by another connection or not readable now, and kUnreadable when the system
    // refuses to read it for a lasting reason (SqliteFailureCondition), so nothing is known of it.
    FileCondition OpenCondition() const noexcept { return openCondition_; }
    // The errno behind a failed Open, 0 when no system call failed.
    int OpenError() const noexcept { return openError_; }
    // Destroys the layers (each writes its out-of-date statistics first), then the connection.
    void Close() override;

    std::int32_t LayerCount() const noexcept { return static_cast<std::int32_t>(layers_.size()); }
    // The layer at a registry position, or null outside the list.
    DataLayer* LayerAt(std::int32_t position) const noexcept;
    // The layer of that name, ASCII case ignored, or null.
    DataLayer* FindLayer(std::string_view name) const;

    // Creates a layer with its table and, for geometry types, its R*Tree index, in one
    // transaction; null when the name is empty, taken, reserved or cannot be quoted.
    DataLayer* CreateLayer(const std::string& name, const FieldSet& fields, std::uint8_t type);
    // Drops the layer at a registry position with its tables, in one transaction.
    bool DeleteLayer(std::int32_t position);

    // The store extent of the META row; runs inside the caller's transaction.
    bool SetMetaExtent(const IntRect& extent);
    // The META extent united with the layers' extent; without a META row, the layers' extent
    // widened by one nautical mile.
    IntRect GetMetaExtent();
    // The union of the extents of the geometry layers; all zero when there is none.
    IntRect ComputeExtent();
    // Reads the coverage outline kept in the META row into `outline`; false when there is none.
    bool LoadCoverageGeometry(GeometryI& outline);

private:
    friend class DataLayer;  // Rename moves the layer's index entry

    bool OpenStore(const std::string& path, bool asItStands);
    bool LoadLayers();
    void MoveIndexEntry(const std::string& oldName, const std::string& newName, DataLayer* layer);

    std::vector<std::unique_ptr<DataLayer>> layers_;
    std::map<std::string, DataLayer*, std::less<>> index_;
    FileCondition openCondition_ = FileCondition::kIntact;
    int openError_ = 0;
};

}  // namespace Tavrik
