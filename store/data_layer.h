// One layer of a feature store: a row of the TAVRIK_REGISTRY table, the table named after the
// layer and, for geometry layers, its rtree_i32 index. The store owns its layers; a layer keeps
// a pointer back to it for the connection. The registry members are what was last loaded or
// computed; COUNT and the extent are recomputed lazily (when the layer dies or its extent is
// needed), never after every row.
#pragma once

#include "core/int_geometry.h"
#include "store/field_set.h"
#include "store/row_buffer.h"
#include "store/sqlite_statement.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Tavrik {

class DataSource;
class QueryCursor;
struct IndexEntry;
struct QueryFilter;

// Layer type codes of the registry's TYPE column.
inline constexpr std::uint8_t kLayerPoint = 1;
inline constexpr std::uint8_t kLayerLine = 2;
inline constexpr std::uint8_t kLayerArea = 3;
inline constexpr std::uint8_t kLayerOverlayTable = 100;
inline constexpr std::uint8_t kLayerMixed = 101;
inline constexpr std::uint8_t kLayerMeta = 255;

// Point, line, area and mixed layers have an R*Tree index; every other type is an attribute
// table without geometry of its own.
constexpr bool IsGeometryLayerType(std::uint8_t type) noexcept
{
    return type == kLayerPoint || type == kLayerLine || type == kLayerArea || type == kLayerMixed;
}

// Line, area and mixed layers keep their geometry blob in a TAVRIK_GE column; point layers keep
// their point in the R*Tree row alone.
constexpr bool HasGeometryColumn(std::uint8_t type) noexcept
{
    return type == kLayerLine || type == kLayerArea || type == kLayerMixed;
}

class DataLayer {
public:
    DataLayer(DataSource* owner, std::string name, std::uint8_t type);
    // Writes COUNT and the extent first when they are out of date.
    ~DataLayer();

    DataLayer(const DataLayer&) = delete;
    DataLayer& operator=(const DataLayer&) = delete;

    DataSource* Owner() const noexcept { return owner_; }
    const std::string& Name() const noexcept { return name_; }
    std::uint8_t Type() const noexcept { return type_; }
    bool IsGeometryLayer() const noexcept { return IsGeometryLayerType(type_); }
    std::int32_t Count() const noexcept { return count_; }
    const IntRect& Extent() const noexcept { return extent_; }
    std::int32_t MinScale() const noexcept { return minScale_; }
    std::int32_t MaxScale() const noexcept { return maxScale_; }
    bool IsHidden() const noexcept { return hidden_; }
    bool StatsDirty() const noexcept { return statsDirty_; }

    // The layer's fields, loaded from the registry on first use; null when the registry has no
    // row for the layer. Owned by the layer.
    FieldSet* GetFields();

    // Row writing: BeginInsert or BeginUpdate, the setters and the geometry, WriteRow.
    bool BeginInsert();
    bool BeginUpdate(std::int32_t rowId);
    bool SetInt(std::int32_t position, std::int32_t value);
    bool SetInt64(std::int32_t position, std::int64_t value);
    bool SetDouble(std::int32_t position, double value);
    bool SetText(std::int32_t position, std::string_view value);
    bool SetBlob(std::int32_t position, std::span<const std::uint8_t> value);
    bool SetBool(std::int32_t position, bool value);
    // Views `shape` as the row's geometry; its arrays must live until WriteRow returns.
    bool SetGeometry(const ShapeRef& shape);
    RowBuffer* GetRowBuffer() noexcept { return row_.get(); }
    // Inserts or rewrites the buffered row with its R*Tree row; the row id, or 0 on failure.
    // Runs inside the writer's transaction and has none of its own.
    std::int32_t WriteRow();
    // Inserts `count` new rows: for i from 0 up, BeginInsert, then `fill(i)` sets row i through
    // the setters, then the row is written as by WriteRow. The rows' R*Tree rows follow all
    // together at the end, packed into one tree when the index was empty (far cheaper than
    // growing it row by row), one by one otherwise. Runs inside the writer's transaction and
    // has none of its own; false at the first row that `fill` or the store refuses.
    bool InsertRows(std::size_t count, const std::function<bool(std::size_t)>& fill);
    // Deletes the row and its R*Tree row; true also when no row had that id.
    bool DeleteRow(std::int32_t rowId);
    // Recomputes COUNT and, for geometry layers, the extent, and writes them to the registry.
    bool UpdateStats();

    // Finalizes the statements kept from row to row, before the layer's tables are renamed or
    // dropped.
    void ForgetStatements() noexcept;
    // Registry attributes.
    bool Rename(const std::string& newName);
    bool SetMinScale(std::int32_t scale);
    bool SetMaxScale(std::int32_t scale);
    bool SetHidden(bool hidden);
    // The STYLE blob holds a stored instruction list (int32 byte count n, then n bytes), kept as
    // opaque bytes here. SetStyle takes that whole form and refuses a count that does not match
    // the bytes; GetStyle gives it back, false for NULL, a blob under 4 bytes or a count that
    // runs past the blob.
    bool SetStyle(std::span<const std::uint8_t> storedList);
    bool GetStyle(std::vector<std::uint8_t>& storedList);

    // Queries and copies.
    bool Select(const QueryFilter& filter, QueryCursor& cursor, const FieldSet* fields,
                bool withGeometry, bool withBox);
    bool CopyRowsFrom(DataLayer* source);

private:
    friend class DataSource;  // fills the registry members when it loads the store

    bool SetValue(std::int32_t position, const auto& assign);
    bool SetRegistryInt(const char* column, std::int32_t value);
    // With `deferredIndex`, the row's R*Tree row is added there instead of being written.
    std::int32_t WriteRow(std::vector<IndexEntry>* deferredIndex);
    std::int32_t InsertRow(bool writeGeometry, std::vector<IndexEntry>* deferredIndex);
    bool WriteIndexRows(const std::vector<IndexEntry>& entries);
    std::int32_t UpdateRow(bool writeGeometry);
    bool AppendValueColumns(std::string& sql, bool forUpdate, bool hasAssignment) const;
    bool BindRow(SqliteStatement& statement, bool writeGeometry);
    bool InsertIndexRow(std::int32_t rowId, const IntRect& box);

    DataSource* owner_;
    std::string name_;
    std::uint8_t type_;
    std::int32_t count_ = 0;
    IntRect extent_{};
    std::int32_t minScale_ = 0;
    std::int32_t maxScale_ = 0;
    bool hidden_ = false;
    std::unique_ptr<FieldSet> fields_;
    bool statsDirty_ = false;
    std::unique_ptr<RowBuffer> row_;
    // The serialized geometry of the row being written, reused from row to row.
    std::vector<std::uint8_t> geometryBlob_;
    // Statements kept from row to row: preparing them again for every row of an import costs
    // more than the insert itself. They are reset after every use and finalized with the layer,
    // which the store closes before its connection.
    // The row insert, and the shape of row it was made for: the geometry flag, then position
    // * 2 + 1 for a NULL value, position * 2 for any other, in field order.
    SqliteStatement rowStatement_;
    std::vector<std::int32_t> rowSqlShape_;
    std::vector<std::int32_t> rowShape_;
    SqliteStatement indexInsert_;
};

}  // namespace Tavrik
