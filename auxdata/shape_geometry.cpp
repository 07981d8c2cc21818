// A vertex that PROJ cannot transform, or whose latitude lies beyond a pole, is left out and
// counted, never stored from a non-finite value or moved to the world's edge; a part that loses so
// many vertices that it is no line any more goes with it. A vertex read as no finite number is
// noted for the importer, which refuses the data.
#include "auxdata/shape_geometry.h"

#include "portrayal/view/world_coordinates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Tavrik {

namespace {

constexpr double kMaxLongitude = 180.0;
// Fewest vertices of a line part or a ring.
constexpr std::int32_t kMinPartVertices = 2;

bool AppendVertex(double x, double y, VertexConversion& conversion, GeometryI& buffer) {
    return ProjectVertex(x, y, conversion) && buffer.AppendPoint(WorldToFixed(x), WorldToFixed(y));
}

// The vertices of part p run from its start to the next part's start (the last to the vertex
// count); starts out of order or out of range give an empty part.
void PartRange(const SHPObject& shape, int part, int& first, int& end) {
    first = shape.panPartStart[part];
    end = part + 1 < shape.nParts ? shape.panPartStart[part + 1] : shape.nVertices;
    first = std::clamp(first, 0, shape.nVertices);
    end = std::clamp(end, first, shape.nVertices);
}

void ConvertParts(const SHPObject& shape, VertexConversion& conversion, GeometryI& buffer) {
    buffer.Clear();
    if (shape.nVertices <= 0) return;
    buffer.Reserve(shape.nVertices, shape.nParts);
    const int parts = shape.nParts > 0 && shape.panPartStart ? shape.nParts : 1;
    for (int part = 0; part < parts; ++part) {
        int first = 0;
        int end = shape.nVertices;
        if (shape.nParts > 0 && shape.panPartStart) PartRange(shape, part, first, end);
        const std::int32_t start = buffer.PointCount();
        for (int i = first; i < end; ++i) AppendVertex(shape.padfX[i], shape.padfY[i], conversion, buffer);
        const std::int32_t size = buffer.PointCount() - start;
        if (size < kMinPartVertices) {
            buffer.SetPointCount(start);
            continue;
        }
        buffer.AddPart(size);
    }
    if (buffer.PartCount() == 1) buffer.SetPartCount(0);
}

// The stray vertex as read, to the precision that tells degrees apart.
std::string StrayDegrees(const VertexConversion& conversion) {
    char coordinates[96];
    std::snprintf(coordinates, sizeof coordinates, "(%.10g, %.10g)", conversion.strayX, conversion.strayY);
    return coordinates;
}

}  // namespace

bool ProjectVertex(double& x, double& y, VertexConversion& conversion) {
    // The first vertex that refuses the data takes the place of one noted beyond a pole.
    const bool first = !conversion.notFinite && !conversion.notDegrees;
    const auto note = [&](bool& stray) {
        stray = true;
        conversion.strayX = x;
        conversion.strayY = y;
    };
    if (!std::isfinite(x) || !std::isfinite(y)) {
        if (first) note(conversion.notFinite);
        return false;
    }
    if (conversion.sourceGeographic) {
        const bool stray = std::fabs(x) > kLongitudeLimit || std::fabs(y) > kLatitudeLimit;
        if (stray && first) note(conversion.notDegrees);
        if (!stray && std::fabs(y) > kPoleLatitude + kPoleTolerance) {
            if (first && !conversion.pastPole) note(conversion.pastPole);
            ++conversion.failedVertices;
            return false;
        }
        x = std::clamp(x, -kMaxLongitude, kMaxLongitude);
        y = std::clamp(y, -conversion.maxLatitude, conversion.maxLatitude);
    }
    if (conversion.transform.Transform(x, y)) return true;
    ++conversion.failedVertices;
    return false;
}

std::string NotDegreesMessage(const VertexConversion& conversion, const std::string& what) {
    return what + "的坐标" + StrayDegrees(conversion) +
           "不是经纬度：请在“请选择坐标投影”中选择数据的坐标系，或在“自定义坐标系”中填写它的定义！";
}

std::string PastPoleMessage(const VertexConversion& conversion, const std::string& what) {
    return what + "的坐标" + StrayDegrees(conversion) + "的纬度超出±90°，不是地球上的位置，整幅" + what + "未转换";
}

std::string NotFiniteMessage(const VertexConversion& conversion, const std::string& record) {
    char coordinates[96];
    std::snprintf(coordinates, sizeof coordinates, "(%g, %g)", conversion.strayX, conversion.strayY);
    return record + "的坐标" + coordinates + "不是有限的数值";
}

void ConvertShapePoint(const SHPObject& shape, VertexConversion& conversion, GeometryI& buffer) {
    buffer.Clear();
    if (shape.nVertices > 0) AppendVertex(shape.padfX[0], shape.padfY[0], conversion, buffer);
}

void ConvertShapeMultiPoint(const SHPObject& shape, VertexConversion& conversion, GeometryI& buffer) {
    buffer.Clear();
    if (shape.nVertices <= 0) return;
    buffer.Reserve(shape.nVertices, 0);
    for (int i = 0; i < shape.nVertices; ++i) AppendVertex(shape.padfX[i], shape.padfY[i], conversion, buffer);
}

void ConvertShapeLines(const SHPObject& shape, VertexConversion& conversion, GeometryI& buffer) {
    ConvertParts(shape, conversion, buffer);
}

void ConvertShapeRings(const SHPObject& shape, VertexConversion& conversion, GeometryI& buffer) {
    ConvertParts(shape, conversion, buffer);
}

}  // namespace Tavrik
