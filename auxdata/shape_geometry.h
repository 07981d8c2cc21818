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
// Mercator square would pass for an import.
inline constexpr double kLongitudeLimit = 360.0;
inline constexpr double kLatitudeLimit = 180.0;
// A latitude beyond a pole is an angle but names no place (a shape drawn at random around a point
// near one overshoots it, 90.18 in the shared synthetic polygons): clamped, it would be stored at
// the world's edge as if it were there. Past the pole by more than the tolerance, the vertex is
// left out as one without image; within it, a pole that rounding carried over (a millionth of a
// degree is some 11 cm, the last place of degrees written to six decimals) is clamped with every
// latitude between the world's edge and the pole.
inline constexpr double kPoleLatitude = 90.0;
inline constexpr double kPoleTolerance = 1e-6;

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
    // A geographic latitude beyond a pole was left out (and counted): an importer that keeps the
    // data whole, or not at all, refuses them for it; one that counts what it left out goes on.
    bool pastPole = false;
    // The first vertex that refuses the data, or else the first beyond a pole.
    double strayX = 0.0;
    double strayY = 0.0;
};

// Clamps a geographic vertex to the Mercator square and transforms it; false, with the failure
// counted, when it has no image in the target or its latitude lies beyond a pole (also noted).
// A geographic vertex that cannot be degrees is noted in the conversion (and still clamped); a
// vertex that is no finite number is noted and left out (false, not counted).
bool ProjectVertex(double& x, double& y, VertexConversion& conversion);

// The message that refuses geographic data whose first stray vertex the conversion noted: it
// names the choice of the source's coordinate system. `what` names the data ("Shape file").
std::string NotDegreesMessage(const VertexConversion& conversion, const std::string& what);
// The message that refuses data kept whole, or not at all, for the first latitude beyond a pole
// the conversion noted. `what` names the data ("图纸").
std::string PastPoleMessage(const VertexConversion& conversion, const std::string& what);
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
