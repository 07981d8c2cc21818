// Reads back the rows of an imported store: geometry and attribute values of the one layer.
#pragma once

#include "core/int_geometry.h"
#include "core/shape_ref.h"
#include "store/data_source.h"
#include "store/query_cursor.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace Tavrik::test {

// A NULL value is monostate.
using StoredValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// A copy of one row that stays valid after the cursor has moved on and the store is closed.
struct StoredRow {
    std::vector<IntPoint> points;
    std::vector<std::int32_t> partSizes;  // empty for a single part
    // In the order of StoredLayer::fieldNames: values[i] belongs to fieldNames[i].
    std::vector<StoredValue> values;
};

// opened stays false when the store does not open or has no layer. It is true with no rows when
// the query fails.
struct StoredLayer {
    bool opened = false;
    std::string name;
    std::uint8_t type = 0;
    std::vector<std::string> fieldNames;
    std::vector<std::uint8_t> fieldTypes;
    std::vector<StoredRow> rows;
};

// Goes by the storage class of the value itself, not by the column's declared type. A blob falls
// to the default and reads like NULL. SQLite's text pointer does not outlast the row, hence the
// copy, which ends at the first zero byte.
inline StoredValue ColumnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
    default: return std::monostate{};
    }
}

// The first layer of the store at `path`, rows in insertion order.
inline StoredLayer ReadStore(const std::string& path) {
    StoredLayer out;
    DataSource store;
    if (!store.Open(path) || store.LayerCount() < 1) return out;
    DataLayer* layer = store.LayerAt(0);
    out.opened = true;
    out.name = layer->Name();
    out.type = layer->Type();
    FieldSet* fields = layer->GetFields();
    for (std::int32_t i = 0; fields && i < fields->Count(); ++i) {
        out.fieldNames.push_back(fields->At(i)->name);
        out.fieldTypes.push_back(fields->At(i)->type);
    }
    QueryFilter filter;
    // Insertion order lets a test pair row r with record r of the source file.
    filter.tail = "ORDER BY TAVRIK_ID";
    QueryCursor cursor;
    if (!layer->Select(filter, cursor, fields, true, false)) return out;
    while (cursor.Next()) {
        StoredRow row;
        ShapeRef shape;
        // A row without a shape is still kept, with empty points, so later rows do not shift.
        if (cursor.CurrentShape(shape)) {
            row.points.assign(shape.points, shape.points + shape.pointCount);
            if (shape.partCount > 1) row.partSizes.assign(shape.partSizes, shape.partSizes + shape.partCount);
        }
        // The field columns start at FirstFieldColumn, so field i is read at that offset plus i.
        for (std::int32_t i = 0; fields && i < fields->Count(); ++i)
            row.values.push_back(ColumnValue(cursor.Statement(), cursor.FirstFieldColumn() + i));
        out.rows.push_back(std::move(row));
    }
    cursor.Reset();
    return out;
}

}  // namespace Tavrik::test
