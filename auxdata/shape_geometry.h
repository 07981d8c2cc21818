// Conversion of shapelib shapes into the stored feature geometry: each vertex is transformed
// from the shapefile's coordinate system into the Mercator metres of the charts and kept as
// int32 centimetres.
#pragma once

#include "auxdata/projection.h"
#include "core/geometry_buffer.h"

#include <shapefil.h>

#include <cstdint>

namespace Tavrik {

// What one shape's conversion needs besides the shape and the buffer. The count of vertices
// that could not be transformed grows across shapes; such vertices are left out.
struct VertexConversion {
    const ProjectionTransform& transform;
    bool sourceGeographic = false;
    double maxLatitude = Projection::kMaxLatitude;
    std::int64_t failedVertices = 0;
};

// Clamps a geographic vertex to the Mercator square and transforms it; false, with the failure
// counted, when it has no image in the target.
bool ProjectVertex(double& x, double& y, VertexConversion& conversion);

// The buffer receives the first vertex of the shape.
void ConvertShapePoint(const SHPObject& shape, VertexConversion& conversion, GeometryI& buffer);
// Every vertex, in order, as separate points.
void ConvertShapeMultiPoint(const SHPObject& shape, VertexConversion& conversion, GeometryI& buffer);
// One part per non-empty part of the shape (a line part or a ring), in the file's order; a part
// left with fewer than two vertices is dropped. A single part is kept without part sizes.
void ConvertShapeLines(const SHPObject& shape, VertexConversion& conversion, GeometryI& buffer);
void ConvertShapeRings(const SHPObject& shape, VertexConversion& conversion, GeometryI& buffer);

}  // namespace Tavrik
