// The overlay store form of correct.lst, announce.lst and route.lst: a feature store whose
// first layer is an attribute table (type 100) with the eight fields OrderNumber, Name, PRIM,
// GEOM, Last, Json, Reserved1 and Reserved2, one row per overlay record. GEOM holds the record's
// vertices as bare little-endian int32 x, y pairs. The overlay code opens a store for each
// operation, reads or writes the layer and closes it again.
#pragma once

#include "store/data_source.h"
#include "store/store_condition.h"

#include <array>
#include <string>
#include <string_view>

namespace Tavrik {

class LstFile : public DataSource {
public:
    LstFile() = default;
    ~LstFile() override;

    // Replaces any file at the path with a new overlay store; on failure no file is left.
    bool Create(const std::string& path);
    // Opens an existing store and accepts it when its first layer has the overlay form. A store
    // in sync with the workspace is read as it stands (DataSource::OpenToRead): the overlay code
    // marks a store changed before it opens it to write.
    bool Open(const std::string& path) override;
    // Forgets the layer, then closes the store.
    void Close() override;

    // The record layer while the store is open and accepted; null otherwise. Owned by the store.
    DataLayer* Layer() const noexcept { return layer_; }

    static constexpr std::string_view kLayerName = "Default";
    // The eight fields in the order a new store declares them.
    static constexpr std::array<std::string_view, 8> kFieldNames = {
        "OrderNumber", "Name", "PRIM", "GEOM", "Last", "Json", "Reserved1", "Reserved2"};

private:
    DataLayer* layer_ = nullptr;
};

// Whether the store at `path` can be loaded: CheckSqliteFile (with the errno behind a failure to
// read it in `systemError`, when given), and a file that SQLite finds intact but that has not the
// overlay form (another database written over it) counts as damaged.
FileCondition CheckLstFile(const std::string& path, int* systemError = nullptr);

}  // namespace Tavrik
