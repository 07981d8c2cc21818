// One repetition's stretch of a polyline styled with a complex line style, refilled by the
// symbol renderer for every repetition, and the point at a given distance along it.
//
// The first and last segments take their direction from the polyline's own vertices, so a run
// that begins or ends at a clipped point keeps the exact direction of the line.
#pragma once

#include <cstdint>
#include <vector>

#include "core/int_geometry.h"

namespace Tavrik {

class LinestyleLayout;

struct LinestylePoint {
    bool found = false;
    std::int32_t segment = 0;
    bool inside = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class LinestyleRun {
public:
    // Room for the points and segment lengths of a typical repetition.
    static constexpr std::size_t kReservedPoints = 20;
    static constexpr std::size_t kReservedSegments = 9;

    LinestyleRun();

    // The point at distance `d` from the start of the repetition.
    LinestylePoint PointAt(double d) const noexcept;

    std::int16_t styleIndex = 0;
    const LinestyleLayout* layout = nullptr;
    double phase = 0;  // distance from the start of the repetition to the first point
    std::int32_t pointCount = 0;
    std::vector<IntPoint> points;          // the first pointCount are valid
    std::vector<double> segmentLengths;    // entry i: from point i to point i + 1
    IntPoint firstVertex;                  // where the polyline segment of the first point starts
    double firstSegmentLength = 0;         // that polyline segment's full length
    IntPoint lastVertex;                   // where the polyline segment of the last point ends
    double lastSegmentLength = 0;
};

}  // namespace Tavrik
