// Cutting screen geometry to the pass's clipping rectangle before it is stroked or filled, so that
// coordinates far outside the target never reach the graphics back end.
//
// Lines are cut into runs of visible segments against the closed rectangle; rings go through a
// four-stage Sutherland-Hodgman clipper (right, top, left, bottom edge) against the half-open
// rectangle, each stage holding its first point back until the ring is closed. Results go to
// g_clipOutput, which every call empties first and grows as it needs. All of it is render-thread
// state: one pass clips at a time, and the caller reads the output before the next call.
#pragma once

#include <cstdint>

#include "core/geometry_buffer.h"
#include "core/int_geometry.h"

namespace Tavrik {

// The clipping rectangle in pixels: minX left, minY top, maxX right, maxY bottom.
extern thread_local IntRect g_clipRect;
// Output of the last clipping call; a part count of 0 means one part of all points.
extern thread_local GeometryI g_clipOutput;

// Clips the segment to a ≤ x ≤ b of its first coordinate (call with x and y swapped for the
// second), moving the ends along the segment: 0 both ends on one outer side, 1 both inside,
// 2 an end was moved.
int ClipSegmentAxis(std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2, std::int32_t a,
                    std::int32_t b) noexcept;

// Open polylines into runs of visible segments, one part per run.
void ClipPolyline(const IntPoint* points, std::int32_t count);
// Each part in turn, never joining runs across parts; with fewer than two parts or no sizes,
// as ClipPolyline over all points.
void ClipPolylines(const IntPoint* points, std::int32_t count, const std::int32_t* partSizes, std::int32_t partCount);

// The polygon clipper's steps, stage 0 right edge, 1 top, 2 left, 3 bottom.
IntPoint ClipEdgeIntersection(const IntPoint& previous, const IntPoint& point, int stage) noexcept;
void ClipPolygonStage(const IntPoint& point, int stage);
// Feeds every stage from `stage` to 3 its own first point, closing the ring at each.
void ClipPolygonFlush(int stage);

// One ring as a single part (the part count stays 0).
void ClipPolygon(const IntPoint* points, std::int32_t count);
// Each ring in turn, a part size for every ring that kept at least one point; with fewer than
// two rings or no sizes, as ClipPolygon over all points.
void ClipPolygons(const IntPoint* points, std::int32_t count, const std::int32_t* ringSizes, std::int32_t ringCount);

}  // namespace Tavrik
