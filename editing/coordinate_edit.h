// The vertex commands of the coordinate editor and of the chart window's vertex editing, without
// the window: what a delete, a modify or a GPX import makes of the vertex list, the two-tap
// rectangle and circle of a notice, and the bearing-and-distance label of the edited object.
// Nothing here saves; the callers write the new list through the overlay store and adopt it only
// when that succeeded.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/int_geometry.h"
#include "editing/geometry_edit_state.h"

struct Geodesy;
struct MercatorProjection;
class ViewTransform;

inline constexpr char kPointTakesOneVertex[] = "点物标只能添加一个点！";
inline constexpr char kChooseInsertPosition[] = "请选择要插入的位置！";
inline constexpr char kChooseVerticesToDelete[] = "请选择要删除的坐标！";
inline constexpr char kChooseOneVertexToModify[] = "请选择一个要修改的坐标节点！";
inline constexpr char kBadLongitude[] = "输入的经度格式有误！";
inline constexpr char kBadLatitude[] = "输入的纬度格式有误！";
inline constexpr char kVertexSaveFailed[] = "保存坐标失败！";

// The vertices in world hundredths as the stores keep them (rounded half away from zero).
std::vector<Tavrik::IntPoint> ToFixedPoints(const std::vector<WorldPoint>& vertices);

// The vertices whose index is not selected, in order.
std::vector<WorldPoint> WithoutSelected(const std::vector<WorldPoint>& vertices, const std::set<std::int32_t>& selected);

// The vertex typed as longitude and latitude text, projected to world metres. Stops at the first
// text that does not parse or lies beyond the charts' world, ±180° of longitude or ±85.08405905°
// of latitude, where the projection ends: `error` names which one (kBadLongitude or
// kBadLatitude).
std::optional<WorldPoint> ParseTypedVertex(const std::u16string& longitude, const std::u16string& latitude,
                                           const MercatorProjection& projection, const char*& error);

// The longitude and latitude texts of a vertex: degrees, minutes and seconds with `dms`, else
// degrees and decimal minutes with the hemisphere letter.
void VertexTexts(const WorldPoint& vertex, const MercatorProjection& projection, bool dms, std::u16string& longitude,
                 std::u16string& latitude);

// Imported vertices go before `currentVertex`, or after the last vertex when it is -1 (or past
// the end).
std::vector<WorldPoint> InsertImported(const std::vector<WorldPoint>& vertices, const std::vector<WorldPoint>& imported,
                                       std::int32_t currentVertex);

// The rectangle spanned by two corners: (min x, min y), (max x, min y), (max x, max y),
// (min x, max y). Other clients of the workspace read notices' rings in this order.
std::vector<WorldPoint> RectangleVertices(const WorldPoint& a, const WorldPoint& b);
// The same corners in world hundredths, truncated toward zero.
std::vector<Tavrik::IntPoint> RectangleFixedPoints(const std::vector<WorldPoint>& corners);

// The circle about `centre` through `rim` as 18 steps of a full turn, computed in screen pixels
// of `view` (so its polygon depends on the view's scale) and mapped back to world metres.
std::vector<WorldPoint> CircleVertices(const WorldPoint& centre, const WorldPoint& rim, const ViewTransform& view);
inline constexpr std::int32_t kCircleSteps = 18;

// "%.1f度,%.1f海里" from 1000 m on, else "%.1f度,%.1f米", as UTF-16; empty when the course
// cannot be computed.
std::u16string BearingDistanceLabel(const WorldPoint& from, const WorldPoint& to,
                                    const MercatorProjection& projection, const Geodesy& geodesy);
