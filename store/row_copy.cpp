// Copying every row of one layer into another (imports, merges): fields are matched by name,
// geometry is fitted to the target's type, and the whole copy is one transaction.
#include "store/data_layer.h"

#include "store/data_source.h"
#include "store/query_cursor.h"

#include <utility>
#include <vector>

namespace Tavrik {

namespace {

// Whether a target layer of type `target` takes geometry from a source of type `source`.
bool AcceptsSourceType(std::uint8_t target, std::uint8_t source) noexcept
{
    switch (target) {
    case kLayerPoint:
    case kLayerMixed: return IsGeometryLayerType(source);
    case kLayerLine: return source == kLayerLine || source == kLayerArea || source == kLayerMixed;
    case kLayerArea: return source == kLayerArea || source == kLayerMixed;
    default: return false;
    }
}

// The source shape in the kind the target layer stores, or false when it takes none of it:
// areas become their rings as lines, and anything becomes points in a point layer.
bool FitShape(std::uint8_t target, ShapeRef& shape) noexcept
{
    switch (target) {
    case kLayerArea: return shape.kind == kShapeAreas;
    case kLayerLine:
        if (shape.kind == kShapeAreas)
            shape.kind = kShapeLines;
        return shape.kind == kShapeLines;
    case kLayerPoint: shape.kind = kShapePoints; return true;
    default: return true;
    }
}

}  // namespace

bool DataLayer::CopyRowsFrom(DataLayer* source)
{
    if (source == nullptr || source == this)
        return false;
    // Source position to target position, for the fields both layers name alike.
    std::vector<std::pair<std::int32_t, std::int32_t>> mapping;
    FieldSet* sourceFields = source->GetFields();
    FieldSet* targetFields = GetFields();
    for (std::int32_t i = 0; sourceFields != nullptr && targetFields != nullptr &&
                             i < sourceFields->Count();
         ++i) {
        const std::int32_t target = targetFields->IndexOf(sourceFields->At(i)->name);
        if (target >= 0)
            mapping.emplace_back(i, target);
    }
    QueryFilter filter;
    filter.tail = "ORDER BY TAVRIK_ID";
    QueryCursor cursor;
    if (!source->Select(filter, cursor, mapping.empty() ? nullptr : sourceFields, true, false))
        return false;
    const bool copyGeometry = IsGeometryLayer();
    if (copyGeometry && !AcceptsSourceType(type_, source->Type()))
        return false;
    if (!owner_->Begin())
        return false;
    TransactionGuard guard(owner_);
    sqlite3_stmt* statement = cursor.Statement();
    while (cursor.Next()) {
        BeginInsert();
        if (copyGeometry) {
            ShapeRef shape;
            if (!cursor.CurrentShape(shape) || !FitShape(type_, shape) ||
                (type_ != kLayerMixed && shape.kind != type_) || !shape.IsValid())
                continue;
            row_->geometry = shape;
        }
        for (const auto& [from, to] : mapping) {
            const int column = cursor.FirstFieldColumn() + from;
            if (sqlite3_column_bytes(statement, column) <= 0)
                continue;
            switch (sourceFields->At(from)->type) {
            case kFieldInt32: SetInt(to, sqlite3_column_int(statement, column)); break;
            case kFieldInt64: SetInt64(to, sqlite3_column_int64(statement, column)); break;
            case kFieldDouble: SetDouble(to, sqlite3_column_double(statement, column)); break;
            case kFieldBlob: SetBlob(to, ColumnBlobOf(statement, column)); break;
            case kFieldBool: SetBool(to, sqlite3_column_int(statement, column) != 0); break;
            default: SetText(to, ColumnTextOf(statement, column)); break;
            }
        }
        if (WriteRow() < 1)
            return false;
    }
    // Next() ends on errors as on the last row; a read that failed half-way must not be
    // committed as a complete copy.
    if (sqlite3_reset(statement) != SQLITE_OK)
        return false;
    guard.committed = true;
    if (!owner_->Commit()) {
        owner_->Rollback();
        return false;
    }
    return true;
}

}  // namespace Tavrik
