// Conversion of shapelib shapes into the stored feature geometry: each vertex is transformed
// from the shapefile's coordinate system into the Mercator metres of the charts and kept as
// int32 centimetres.
#pragma once

#include "auxdata/projection.h"
#include "core/geometry_buffer.h"

#include <shapefil.h>

#include <cstdint>
#include <string>

namespace Tavrik {

// Beyond these a geographic vertex is no angle of the globe at all (a longitude may run from 0
// to 360): the data are in a projected system that was not chosen, and clamping them to the
// Mercator square would pass for an import. Smaller overshoots of the poles, which a shape drawn
// around a point near one makes (90.18 in the shared synthetic polygons), are clamped as before.
inline constexpr double kLongitudeLimit = 360.0;
inline constexpr double kLatitudeLimit = 180.0;

// What one shape's conversion needs besides the shape and the buffer. The count of vertices
// that could not be transformed grows across shapes; such vertices are left out.
struct VertexConversion {
    const ProjectionTransform& transform;
    bool sourceGeographic = false;
    double maxLatitude = Projection::kMaxLatitude;
    std::int64_t failedVertices = 0;
    // The first stray vertex, as read; the importer refuses the data for either: a vertex that is
    // no finite number (infinite, or NaN) in any source, which clamping would turn into a spike
    // to the world's edge, or a geographic vertex that cannot be degrees.
    bool notFinite = false;
    bool notDegrees = false;
    double strayX = 0.0;
    double strayY = 0.0;
};

// Clamps a geographic vertex to the Mercator square and transforms it; false, with the failure
// counted, when it has no image in the target. A geographic vertex that cannot be degrees is
// noted in the conversion (and still clamped); a vertex that is no finite number is noted and
// left out (false, not counted).
bool ProjectVertex(double& x, double& y, VertexConversion& conversion);

// The message that refuses geographic data whose first stray vertex the conversion noted: it
// names the choice of the source's coordinate system. `what` names the data ("Shape file").
std::string NotDegreesMessage(const VertexConversion& conversion, const std::string& what);
// The start of the message that refuses data with a vertex that is no finite number: `record`
// names where it lies ("Shape file第3条记录"), followed by the vertex as read.
std::string NotFiniteMessage(const VertexConversion& conversion, const std::string& record);

// The buffer receives the first vertex of the shape.
void ConvertShapePoint(const SHPObject& shape, VertexConversion& conversion, GeometryI& buffer);
// Every vertex, in order, as separate points.
void ConvertShapeMultiPoint(const SHPObject& shape, VertexConversion& conversion, GeometryI& buffer);
// One part per non-empty part of the shape (a line part or a ring), in the file's order; a part
// left with fewer than two vertices is dropped. A single part is kept without part sizes.
void ConvertShapeLines(const SHPObject& shape, VertexConversion& conversion, GeometryI& buffer);
void ConvertShapeRings(const SHPObject& shape, VertexConversion& conversion, GeometryI& buffer);

}  // namespace Tavrik
