// Query filters and cursors: stepping, the exact distance test of point mode, and reading the
// current row's fields and geometry.
#include "store/query_cursor.h"

#include "core/geometry_blob.h"
#include "core/rounding.h"
#include "store/data_layer.h"
#include "store/field_set.h"

#include <cmath>

namespace Tavrik {

// Prepares point filters and walks the rows of a prepared SQLite statement. DataLayer, a friend,
// opens the cursor; Next then moves it, and in point mode passes over rows that WithinTolerance
// rejects after reading their geometry through CurrentShape. The getters turn a requested field
// into a column of the current row.
void QueryFilter::SetPoint(const IntPoint& p, double distance)
{
    mode = kQueryPoint;
    point = p;
    // The exact distance is kept because the box is rounded outward and has corners: around (10,
    // 20) with 2.5 it runs from (7, 17) to (13, 23), a corner about 4.2 away.
    tolerance = distance;
    // The bounds are whole numbers already; the conversion only saturates at the int32 range.
    box = {RoundHalfAway(std::floor(p.x - distance)), RoundHalfAway(std::floor(p.y - distance)),
           RoundHalfAway(std::ceil(p.x + distance)), RoundHalfAway(std::ceil(p.y + distance))};
}

// The filter is left as it was.
void QueryCursor::Reset() noexcept
{
    statement_.Finalize();
    sql_.clear();
    layer_ = nullptr;
    fields_ = nullptr;
    geometryColumn_ = -1;
    firstFieldColumn_ = -1;
    boxColumn_ = -1;
}

std::pair<SqliteStatement, std::string> QueryCursor::TakeStatement() noexcept
{
    std::pair<SqliteStatement, std::string> kept(std::move(statement_), std::move(sql_));
    // Must follow the move, or Reset would finalize the statement being handed over.
    Reset();
    kept.first.Reset();
    return kept;
}

bool QueryCursor::Next()
{
    if (!statement_ || layer_ == nullptr)
        return false;
    if (filter_.mode != kQueryPoint)
        return statement_.StepRow();
    while (statement_.StepRow()) {
        if (WithinTolerance())
            return true;
    }
    return false;
}

bool QueryCursor::WithinTolerance()
{
    // Without the geometry the statement's box test is all that can be applied.
    if (geometryColumn_ < 0)
        return true;
    ShapeRef shape;
    // Unreadable geometry drops the row in point mode; other modes still return it.
    if (!CurrentShape(shape))
        return false;
    if (layer_->Type() == kLayerPoint) {
        // Converting before subtracting avoids int32 overflow. Squares are compared, and the edge
        // counts as inside: 3 and 4 match a tolerance of 5.
        const double dx = static_cast<double>(rowPoint_.x) - filter_.point.x;
        const double dy = static_cast<double>(rowPoint_.y) - filter_.point.y;
        return dx * dx + dy * dy <= filter_.tolerance * filter_.tolerance;
    }
    return shape.HitTest(filter_.point, filter_.tolerance);
}

bool QueryCursor::CurrentShape(ShapeRef& shape)
{
    if (!statement_ || layer_ == nullptr || geometryColumn_ < 0)
        return false;
    if (layer_->Type() == kLayerPoint) {
        rowPoint_ = {statement_.ColumnInt(geometryColumn_), statement_.ColumnInt(geometryColumn_ + 1)};
        // The shape points at rowPoint_, which the next call overwrites.
        shape = ShapeRef{kShapePoints, 1, 0, nullptr, &rowPoint_};
        return true;
    }
    const std::span<const std::uint8_t> blob = statement_.ColumnBlob(geometryColumn_);
    if (blob.empty())
        return false;
    // Viewing in place avoids a copy; otherwise the blob is decoded into rowGeometry_.
    if (ViewGeometryBlob(blob, shape))
        return true;
    std::uint8_t kind = 0;
    if (!DecodeGeometryBlob(blob, rowGeometry_, kind))
        return false;
    shape = rowGeometry_.View(kind);
    return true;
}

std::string QueryCursor::GetText(std::int32_t i) const
{
    if (!statement_ || firstFieldColumn_ < 0 || fields_ == nullptr || i < 0 || i >= fields_->Count())
        return {};
    return std::string(statement_.ColumnText(firstFieldColumn_ + i));
}

int QueryCursor::FieldColumn(std::string_view name) const
{
    if (!statement_ || fields_ == nullptr || firstFieldColumn_ < 0)
        return -1;
    const std::int32_t position = fields_->IndexOf(name);
    return position < 0 ? -1 : firstFieldColumn_ + position;
}

bool QueryCursor::GetBool(std::string_view name) const
{
    const int column = FieldColumn(name);
    return column >= 0 && statement_.ColumnInt(column) != 0;
}

// An unknown field gives 0, the same as a stored zero.
std::int32_t QueryCursor::GetInt(std::string_view name) const
{
    const int column = FieldColumn(name);
    return column < 0 ? 0 : statement_.ColumnInt(column);
}

double QueryCursor::GetDouble(std::string_view name) const
{
    const int column = FieldColumn(name);
    return column < 0 ? 0.0 : statement_.ColumnDouble(column);
}

}  // namespace Tavrik
