// Reading a layer: the filter that says which rows (a box, a point with a tolerance, a minimum
// feature size, an SQL condition and tail) and the cursor that steps through them. The cursor
// owns its prepared statement; callers may also read its columns directly at the positions it
// reports. A cursor must be reset or destroyed before its store is closed.
#pragma once

#include "core/geometry_buffer.h"
#include "core/int_geometry.h"
#include "core/shape_ref.h"
#include "store/sqlite_statement.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace Tavrik {

class DataLayer;
class FieldSet;

// Spatial modes of a filter.
inline constexpr std::uint8_t kQueryAll = 0;
inline constexpr std::uint8_t kQueryBox = 1;
inline constexpr std::uint8_t kQueryPoint = 2;

struct QueryFilter {
    std::uint8_t mode = kQueryAll;
    // An SQL condition over the selected tables, written by the program (never user text).
    std::string condition;
    // Text appended after one blank, for example "ORDER BY TAVRIK_ID".
    std::string tail;
    IntRect box{};
    IntPoint point{};
    // The distance of point mode, in stored units.
    double tolerance = 0.0;
    // When above 0, features whose box is smaller than this both wide and high are left out.
    std::int32_t minimumSize = 0;

    // Point mode around `p`, with the integer box that holds every point within the tolerance.
    void SetPoint(const IntPoint& p, double distance);
};

class QueryCursor {
public:
    QueryCursor() = default;
    ~QueryCursor() = default;
    QueryCursor(const QueryCursor&) = delete;
    QueryCursor& operator=(const QueryCursor&) = delete;

    // Finalizes the statement and forgets the layer, the fields and the column positions.
    void Reset() noexcept;
    // Steps to the next row; in point mode, to the next row whose geometry lies within the
    // tolerance. False at the end, on an error and without a query.
    bool Next();

    // The text of requested field i of the current row; empty outside the requested fields.
    std::string GetText(std::int32_t i) const;
    bool GetBool(std::string_view name) const;
    std::int32_t GetInt(std::string_view name) const;
    double GetDouble(std::string_view name) const;

    // The current row's geometry: the one point of a point layer or the decoded blob of other
    // layers. False without a geometry column, for NULL and for a blob whose counts do not
    // match its length. The view lives until the next step.
    bool CurrentShape(ShapeRef& shape);

    sqlite3_stmt* Statement() const noexcept { return statement_.get(); }
    DataLayer* Layer() const noexcept { return layer_; }
    const FieldSet* Fields() const noexcept { return fields_; }
    const QueryFilter& Filter() const noexcept { return filter_; }
    // Column 0 is always TAVRIK_ID; these are -1 when not selected.
    std::int32_t GeometryColumn() const noexcept { return geometryColumn_; }
    std::int32_t FirstFieldColumn() const noexcept { return firstFieldColumn_; }
    std::int32_t BoxColumn() const noexcept { return boxColumn_; }

private:
    friend class DataLayer;  // Select opens the cursor

    // Resets the cursor but gives its statement, reset, and the text it was prepared from to
    // Select, which runs it again when it asks the same.
    std::pair<SqliteStatement, std::string> TakeStatement() noexcept;
    // The column of a requested field by name, or -1.
    int FieldColumn(std::string_view name) const;
    bool WithinTolerance();

    QueryFilter filter_;
    DataLayer* layer_ = nullptr;
    SqliteStatement statement_;
    std::string sql_;  // the text statement_ was prepared from
    const FieldSet* fields_ = nullptr;
    std::int32_t geometryColumn_ = -1;
    std::int32_t firstFieldColumn_ = -1;
    std::int32_t boxColumn_ = -1;
    // Room for the current row's geometry where the blob cannot be viewed in place.
    IntPoint rowPoint_{};
    GeometryI rowGeometry_;
};

}  // namespace Tavrik
