// Writing rows of a layer: the row buffer, its setters, and the one operation that turns the
// buffer into an INSERT or UPDATE of the layer table together with its R*Tree row. Values are
// bound by the declared type of their field, so a text written to an integer field is stored as
// an integer, the way every reader of the column expects it.
#include "store/data_layer.h"

#include "store/data_source.h"
#include "store/rtree_pack.h"
#include "store/sql_names.h"

#include <limits>

namespace Tavrik {

// Keeps one RowBuffer for the life of the layer and empties it, so nothing set for the previous
// row leaks into the next. WriteRow takes a rowId of 0 in the buffer to mean an insert.
bool DataLayer::BeginInsert()
{
    if (!row_)
        row_ = std::make_unique<RowBuffer>();
    row_->Clear();
    return true;
}

// Clears the buffer first and sets the id afterwards, because the clearing would otherwise drop
// it. A negative id turns into a large unsigned number (-1 becomes 4294967295), which WriteRow
// refuses.
bool DataLayer::BeginUpdate(std::int32_t rowId)
{
    BeginInsert();
    row_->rowId = static_cast<std::uint32_t>(rowId);
    return true;
}

// Common path of the typed setters: false when no row has been begun or the position is outside
// the field set. Indexing `values` creates the entry on first use, so a field that was not set has
// no entry and stays out of the SQL altogether.
bool DataLayer::SetValue(std::int32_t position, const auto& assign)
{
    const FieldSet* fields = row_ ? GetFields() : nullptr;
    if (fields == nullptr || position < 0 || position >= fields->Count())
        return false;
    assign(row_->values[position]);
    return true;
}

bool DataLayer::SetInt(std::int32_t position, std::int32_t value)
{
    return SetValue(position, [value](FieldValue& v) { v.SetInt(value); });
}

bool DataLayer::SetInt64(std::int32_t position, std::int64_t value)
{
    return SetValue(position, [value](FieldValue& v) { v.SetInt64(value); });
}

bool DataLayer::SetDouble(std::int32_t position, double value)
{
    return SetValue(position, [value](FieldValue& v) { v.SetDouble(value); });
}

bool DataLayer::SetText(std::int32_t position, std::string_view value)
{
    return SetValue(position, [value](FieldValue& v) { v.SetText(value); });
}

bool DataLayer::SetBlob(std::int32_t position, std::span<const std::uint8_t> value)
{
    return SetValue(position, [value](FieldValue& v) { v.SetBlob(value); });
}

bool DataLayer::SetBool(std::int32_t position, bool value)
{
    return SetValue(position, [value](FieldValue& v) { v.SetBool(value); });
}

// Accepts any shape as it is; its validity and whether the layer takes geometry are decided only
// in WriteRow.
bool DataLayer::SetGeometry(const ShapeRef& shape)
{
    if (!row_)
        return false;
    row_->geometry = shape;
    return true;
}

std::int32_t DataLayer::WriteRow()
{
    return WriteRow(nullptr);
}

// Returns the id of the written row, or 0 on failure. With `deferredIndex` an insert adds its box
// to that list instead of writing the R*Tree row; an update ignores the list and changes its index
// row at once.
std::int32_t DataLayer::WriteRow(std::vector<IndexEntry>* deferredIndex)
{
    if (!row_ || row_->rowId > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return 0;
    const bool hasGeometry = IsGeometryLayer() && row_->geometry.kind != 0;
    // A shape that breaks its own counts would be read out of bounds when serialized; such a
    // row is refused instead of being stored.
    if (hasGeometry && !row_->geometry.IsValid())
        return 0;
    // A point layer writes no TAVRIK_GE; its position goes only into the R*Tree row, as the bounds
    // of the shape.
    const bool writeGeometry = hasGeometry && type_ != kLayerPoint;
    return row_->rowId == 0 ? InsertRow(writeGeometry, deferredIndex) : UpdateRow(writeGeometry);
}

// Calls `fill` with each index after the buffer has been cleared, so it has to set every value of
// its row through the setters. The first failure ends the batch before the collected boxes are
// written, and rows already inserted are not undone here: undoing them is up to the caller.
bool DataLayer::InsertRows(std::size_t count, const std::function<bool(std::size_t)>& fill)
{
    std::vector<IndexEntry> index;
    std::vector<IndexEntry>* deferred = IsGeometryLayer() ? &index : nullptr;
    if (deferred != nullptr)
        index.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!BeginInsert() || !fill(i) || WriteRow(deferred) <= 0)
            return false;
    }
    return deferred == nullptr || WriteIndexRows(index);
}

bool DataLayer::WriteIndexRows(const std::vector<IndexEntry>& entries)
{
    const std::string rtree = name_ + std::string(kRtreeSuffix);
    // Packing is tried only on an empty tree; a tree that already has rows, or a pack that returns
    // false, gets its entries one by one.
    if (RtreeIsEmpty(*owner_, rtree) && PackRtree(*owner_, rtree, entries))
        return true;
    for (const IndexEntry& entry : entries) {
        if (!InsertIndexRow(static_cast<std::int32_t>(entry.rowId), entry.box))
            return false;
    }
    return true;
}

// Appends the set fields in the order of `values`, which BindRow follows too. For an insert each
// name gets a leading comma, as TAVRIK_ID comes first. For an update with field A set and field C
// null the text is SET A=?,C=NULL; `hasAssignment` is true when TAVRIK_GE=? has already opened the
// SET clause.
bool DataLayer::AppendValueColumns(std::string& sql, bool forUpdate, bool hasAssignment) const
{
    for (const auto& [position, value] : row_->values) {
        const std::shared_ptr<FieldInfo> field = fields_ ? fields_->At(position) : nullptr;
        if (!field)
            return false;
        if (forUpdate) {
            sql += hasAssignment ? "," : " SET ";
            hasAssignment = true;
        } else {
            sql += ',';
        }
        if (!AppendQuotedName(sql, field->name))
            return false;
        if (forUpdate)
            sql += value.Type() == kFieldNone ? "=NULL" : "=?";
    }
    return true;
}

// Binds in the order in which the SQL text places its question marks: geometry first, then the
// values. Any change to that order in InsertRow, UpdateRow or AppendValueColumns has to be made
// here as well.
bool DataLayer::BindRow(SqliteStatement& statement, bool writeGeometry)
{
    int parameter = 1;
    if (writeGeometry) {
        // The buffer is a member, so its bytes outlive this function and are still there when the
        // caller steps the statement.
        geometryBlob_.clear();
        row_->geometry.Serialize(geometryBlob_);
        if (!statement.BindBlobReferenced(parameter++, geometryBlob_))
            return false;
    }
    for (const auto& [position, value] : row_->values) {
        // A null is written into the SQL as the word NULL and has no question mark, so the
        // parameter number must not advance.
        if (value.Type() == kFieldNone)
            continue;
        bool bound = false;
        switch (fields_->At(position)->type) {
        case kFieldInt32:
        case kFieldBool: bound = statement.BindInt(parameter, value.AsInt()); break;
        case kFieldInt64: bound = statement.BindInt64(parameter, value.AsInt64()); break;
        case kFieldDouble: bound = statement.BindDouble(parameter, value.AsDouble()); break;
        case kFieldBlob: bound = statement.BindBlobReferenced(parameter, value.RawBytes()); break;
        default: bound = statement.BindText(parameter, value.AsText()); break;
        }
        if (!bound)
            return false;
        ++parameter;
    }
    return true;
}

std::int32_t DataLayer::InsertRow(bool writeGeometry, std::vector<IndexEntry>* deferredIndex)
{
    const bool hasGeometry = IsGeometryLayer() && row_->geometry.kind != 0;
    if (IsGeometryLayer() && !hasGeometry)
        return 0;
    // The statement depends only on which fields are set and which of them are NULL: a row of
    // the same shape as the last runs the last one's statement without its text being made.
    rowShape_.clear();
    rowShape_.push_back(writeGeometry ? 1 : 0);
    // Each field adds twice its position, plus 1 when it is null: a row with written geometry,
    // field 0 set and field 3 null has the shape 1, 0, 7.
    for (const auto& [position, value] : row_->values)
        rowShape_.push_back(position * 2 + (value.Type() == kFieldNone ? 1 : 0));
    if (!rowStatement_ || rowShape_ != rowSqlShape_) {
        std::string sql = "INSERT INTO ";
        if (!AppendQuotedName(sql, name_))
            return 0;
        sql += " (TAVRIK_ID";
        if (writeGeometry)
            sql += ",TAVRIK_GE";
        if (!AppendValueColumns(sql, false, false))
            return 0;
        // The id is left to SQLite: TAVRIK_ID gets NULL and the new rowid is read back after the
        // step.
        sql += ") VALUES (NULL";
        if (writeGeometry)
            sql += ",?";
        for (const auto& entry : row_->values)
            sql += entry.second.Type() == kFieldNone ? ",NULL" : ",?";
        sql += ')';
        rowStatement_ = owner_->PrepareStatement(sql);
        // The shape is kept only for a statement that was prepared. An empty shape matches no row,
        // since each row's shape has at least the geometry flag.
        rowSqlShape_ = rowStatement_ ? rowShape_ : std::vector<std::int32_t>();
    }
    SqliteStatement& insert = rowStatement_;
    if (!insert || !BindRow(insert, writeGeometry))
        return 0;
    const bool done = insert.StepDone();
    // The reset comes before the result is judged, so the kept statement is ready for the next row
    // even after a failed step.
    if (!insert.Reset() || !done)
        return 0;
    // Read before the index row is inserted, because that is another INSERT on the same connection
    // and could change the value.
    const sqlite3_int64 lastId = sqlite3_last_insert_rowid(owner_->Connection());
    const auto rowId = static_cast<std::int32_t>(lastId);
    if (rowId < 1)
        return 0;
    if (IsGeometryLayer()) {
        if (deferredIndex != nullptr)
            deferredIndex->push_back({rowId, row_->geometry.Bounds()});
        else if (!InsertIndexRow(rowId, row_->geometry.Bounds()))
            return 0;
    }
    statsDirty_ = true;
    return rowId;
}

// The kept statements belong to the connection and have the layer's name in their text, so they
// must be dropped before the connection closes or the name changes.
void DataLayer::ForgetStatements() noexcept
{
    rowStatement_.Finalize();
    rowSqlShape_.clear();
    indexInsert_.Finalize();
}

bool DataLayer::InsertIndexRow(std::int32_t rowId, const IntRect& box)
{
    if (!indexInsert_) {
        std::string sql = "INSERT INTO ";
        if (!AppendQuotedRtreeName(sql, name_))
            return false;
        indexInsert_ = owner_->PrepareStatement(sql + " VALUES (?,?,?,?,?)");
    }
    // The R*Tree lists its bounds as minimum x, maximum x, minimum y, maximum y.
    const bool bound = indexInsert_ && indexInsert_.BindInt(1, rowId) && indexInsert_.BindInt(2, box.minX) &&
                       indexInsert_.BindInt(3, box.maxX) && indexInsert_.BindInt(4, box.minY) &&
                       indexInsert_.BindInt(5, box.maxY);
    const bool done = bound && indexInsert_.StepDone();
    // Reset stands first so that it runs even when binding or stepping failed.
    return indexInsert_.Reset() && done;
}

// Returns the row's id, or 0 when there is nothing to write, a statement fails or no row has that
// id.
std::int32_t DataLayer::UpdateRow(bool writeGeometry)
{
    const bool hasGeometry = IsGeometryLayer() && row_->geometry.kind != 0;
    const auto rowId = static_cast<std::int32_t>(row_->rowId);
    const std::string id = std::to_string(rowId);
    if (row_->values.empty() && !hasGeometry)
        return 0;
    // A point layer given only a new position has nothing to change in the layer table and goes
    // straight to its index row.
    if (!row_->values.empty() || writeGeometry) {
        std::string sql = "UPDATE ";
        if (!AppendQuotedName(sql, name_))
            return 0;
        if (writeGeometry)
            sql += " SET TAVRIK_GE=?";
        if (!AppendValueColumns(sql, true, writeGeometry))
            return 0;
        sql += " WHERE TAVRIK_ID=" + id;
        SqliteStatement update = owner_->PrepareStatement(sql);
        if (!update || !BindRow(update, writeGeometry))
            return 0;
        const bool done = update.StepDone();
        // An UPDATE that matches no row still succeeds in SQLite, so the change count is what
        // reveals an unknown id.
        if (!update.Finalize() || !done || sqlite3_changes(owner_->Connection()) != 1)
            return 0;
    }
    // Without new geometry the bounds stand, so neither the index row nor `statsDirty_` is
    // touched.
    if (!hasGeometry)
        return rowId;
    const IntRect box = row_->geometry.Bounds();
    std::string index = "UPDATE ";
    AppendQuotedRtreeName(index, name_);
    index += " SET TAVRIK_X1=" + std::to_string(box.minX) + ",TAVRIK_X2=" +
             std::to_string(box.maxX) + ",TAVRIK_Y1=" + std::to_string(box.minY) +
             ",TAVRIK_Y2=" + std::to_string(box.maxY) + " WHERE TAVRIK_RD=" + id;
    if (!owner_->Exec(index) || sqlite3_changes(owner_->Connection()) != 1)
        return 0;
    statsDirty_ = true;
    return rowId;
}

}  // namespace Tavrik
