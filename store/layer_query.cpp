// Turning a query filter and a list of wanted fields into one SELECT over a layer. The layer
// table is joined with its R*Tree index only when a box, a spatial test or a minimum feature
// size is asked for; otherwise it is read alone.
#include "store/data_layer.h"

#include "store/data_source.h"
#include "store/query_cursor.h"
#include "store/sql_names.h"

#include <vector>

namespace Tavrik {

namespace {

// " FROM `L`,`L_RTREE` WHERE (`L`.TAVRIK_ID=`L_RTREE`.TAVRIK_RD)".
bool AppendJoin(std::string& sql, const std::string& name)
{
    // Both names are built aside first, so a name that cannot be quoted leaves sql unchanged.
    std::string table;
    std::string index;
    if (!AppendQuotedName(table, name) || !AppendQuotedRtreeName(index, name))
        return false;
    sql += " FROM " + table + "," + index + " WHERE (" + table + ".TAVRIK_ID=" + index +
           ".TAVRIK_RD)";
    return true;
}

bool AppendFieldColumns(std::string& sql, const FieldSet* fields)
{
    // A null field set adds no columns. On failure sql may already hold some columns, so the
    // caller has to discard it, as Select does by returning false.
    for (std::int32_t i = 0; fields != nullptr && i < fields->Count(); ++i) {
        sql += ',';
        if (!AppendQuotedName(sql, fields->At(i)->name))
            return false;
    }
    return true;
}

}  // namespace

bool DataLayer::Select(const QueryFilter& filter, QueryCursor& cursor, const FieldSet* fields,
                       bool withGeometry, bool withBox)
{
    auto [kept, keptSql] = cursor.TakeStatement();
    // Both modes test against filter.box, so a point query must fill the box too. Without geometry
    // there is no index to test, and the query fails.
    const bool spatial = filter.mode == kQueryBox || filter.mode == kQueryPoint;
    if (spatial && !IsGeometryLayer())
        return false;
    const std::int32_t fieldCount = fields == nullptr ? 0 : fields->Count();
    const IntRect& box = filter.box;
    // Result columns count from 0, which is TAVRIK_ID; -1 marks a part that was not selected.
    std::int32_t geometryColumn = -1;
    std::int32_t firstFieldColumn = -1;
    std::int32_t boxColumn = -1;
    bool hasWhere = false;
    // Bounds are bound, not pasted, so that a cursor asked for another box of the same layer
    // runs the statement it already has.
    std::vector<std::int32_t> bounds;

    std::string sql = "SELECT TAVRIK_ID";
    if (type_ == kLayerPoint) {
        if (fieldCount > 0)
            firstFieldColumn = 1;
        if (!AppendFieldColumns(sql, fields))
            return false;
        if (withGeometry || withBox) {
            sql += ",TAVRIK_X1,TAVRIK_Y1";
            // A point's geometry and its box are the same two columns, after the fields: with 3
            // fields both start at column 4.
            geometryColumn = boxColumn = 1 + fieldCount;
        }
        if (withGeometry || withBox || spatial) {
            if (!AppendJoin(sql, name_))
                return false;
            hasWhere = true;
            if (spatial) {
                sql += " AND (TAVRIK_X1<=? AND TAVRIK_X1>=? AND TAVRIK_Y1<=? AND TAVRIK_Y1>=?)";
                bounds = {box.maxX, box.minX, box.maxY, box.minY};
            }
        }
    } else if (IsGeometryLayer()) {
        // Tracks the next free column. With geometry, 3 fields and a box, the geometry is column
        // 1, the fields are 2 to 4 and the box starts at 2 + 3 = 5.
        std::int32_t column = 1;
        if (withGeometry) {
            sql += ",TAVRIK_GE";
            geometryColumn = column++;
        }
        if (fieldCount > 0)
            firstFieldColumn = column;
        if (!AppendFieldColumns(sql, fields))
            return false;
        if (withBox) {
            sql += ",TAVRIK_X1,TAVRIK_X2,TAVRIK_Y1,TAVRIK_Y2";
            boxColumn = column + fieldCount;
        }
        if (withBox || spatial || filter.minimumSize > 0) {
            if (!AppendJoin(sql, name_))
                return false;
            hasWhere = true;
            if (spatial) {
                // An overlap test, so objects partly inside count. For a box from x 10 to 20, an
                // object from 5 to 12 passes and one from 21 to 25 does not. The bounds must
                // follow the order of the question marks.
                sql += " AND (TAVRIK_X1<=? AND TAVRIK_X2>=? AND TAVRIK_Y1<=? AND TAVRIK_Y2>=?)";
                bounds = {box.maxX, box.minX, box.maxY, box.minY};
            }
            if (filter.minimumSize > 0) {
                // One side is enough: with a minimum of 50, an object 60 wide and 2 high is kept
                // and one of 10 by 10 is dropped. The size is bound twice, once for each side.
                sql += " AND ((TAVRIK_X2-TAVRIK_X1)>=? OR (TAVRIK_Y2-TAVRIK_Y1)>=?)";
                bounds.insert(bounds.end(), 2, filter.minimumSize);
            }
        }
    } else {
        // A layer without geometry ignores withGeometry, withBox and the minimum size, and is read
        // without the join.
        if (fieldCount > 0)
            firstFieldColumn = 1;
        if (!AppendFieldColumns(sql, fields))
            return false;
    }
    if (!hasWhere) {
        sql += " FROM ";
        if (!AppendQuotedName(sql, name_))
            return false;
    }
    // The parentheses keep an OR inside the condition from bypassing the join and box tests, since
    // AND binds tighter.
    if (!filter.condition.empty())
        sql += (hasWhere ? " AND (" : " WHERE (") + filter.condition + ")";
    if (!filter.tail.empty())
        sql += " " + filter.tail;

    // The same text can come from another database with a layer of the same name, so the
    // connection must match too. Moving the box changes only bound values, so the text stays
    // equal.
    const bool reuse = kept && keptSql == sql && sqlite3_db_handle(kept.get()) == owner_->Connection();
    SqliteStatement statement = reuse ? std::move(kept) : owner_->PrepareStatement(sql);
    if (!statement)
        return false;
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        // SQLite numbers parameters from 1, hence the shift from the vector's index.
        if (!statement.BindInt(static_cast<int>(i) + 1, bounds[i]))
            return false;
    }
    // The cursor's description is replaced only after preparing and binding have succeeded. It
    // keeps pointers to this layer and to fields, so both must outlive its use.
    cursor.filter_ = filter;
    cursor.layer_ = this;
    cursor.statement_ = std::move(statement);
    cursor.sql_ = std::move(sql);
    cursor.fields_ = fields;
    cursor.geometryColumn_ = geometryColumn;
    cursor.firstFieldColumn_ = firstFieldColumn;
    cursor.boxColumn_ = boxColumn;
    return true;
}

}  // namespace Tavrik
