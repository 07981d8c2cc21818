// The integer transform from stored world geometry (hundredths of a metre) to screen pixels,
// built once per draw from a view transform, with vertex thinning; and the scratch geometry that
// features are read into and mapped in place. Both belong to the thread that draws the pass.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/geometry_buffer.h"
#include "core/int_geometry.h"
#include "core/shape_ref.h"

class ViewTransform;

namespace Tavrik {

class PixelTransform {
public:
    // Coefficients from the transform's resolution and origin. A positive `tolerancePixels`
    // becomes the thinning tolerance in world hundredths (at least 1); 0 or less keeps the
    // previous tolerance.
    void Setup(const ViewTransform& transform, std::int32_t tolerancePixels) noexcept;
    // World hundredths to pixels, rounded half away from zero.
    IntPoint Map(std::int32_t x, std::int32_t y) const noexcept;
    // Maps the points, dropping each middle vertex that lies closer than the tolerance on both
    // axes to the last kept one; the first and the last point are always kept. `out` may be
    // `points` itself. Returns the number written.
    std::int32_t MapThinned(const IntPoint* points, std::int32_t count, IntPoint* out) const noexcept;
    // A screen box (left, top, right, bottom as minX, minY, maxX, maxY) as the world box it
    // shows, in hundredths clamped to the world.
    IntRect ScreenBoxToWorld(const IntRect& box) const noexcept;

    double unitsPerPixel = 0;  // world hundredths in one pixel
    std::int32_t tolerance = 1;  // thinning tolerance in world hundredths, at least 1
    double a = 0, c = 0;  // sx = x · a + c
    double e = 0, f = 0;  // sy = y · e + f
    double inverseA = 0, inverseC = 0;  // wx = sx · a' + c'
    double inverseE = 0, inverseF = 0;  // wy = sy · e' + f'
};

// The transform of the calling thread's render pass in progress.
extern thread_local PixelTransform g_passTransform;
// The calling thread's scratch geometry.
extern thread_local GeometryI g_drawGeometry;

// MapThinned with g_passTransform, also giving the bounding box of the output points.
std::int32_t MapThinnedWithBounds(const IntPoint* points, std::int32_t count, IntPoint* out, IntRect& bounds) noexcept;
// Replaces g_drawGeometry by the shape mapped to pixels with g_passTransform and thinned, part by
// part. False, leaving g_drawGeometry empty, when its buffers cannot hold the shape.
bool MapShapeToDrawGeometry(const ShapeRef& shape);
// Maps g_drawGeometry, which holds world hundredths, to pixels in place, part by part.
void ThinDrawGeometryInPlace() noexcept;
// The parts (start and point count) of a geometry whose length exceeds `minimumLength`; returns
// how many were added.
std::int32_t PartsLongerThan(const GeometryI& geometry, double minimumLength,
                             std::vector<std::pair<const IntPoint*, std::int32_t>>& parts);
// Over the points of g_drawGeometry: the leftmost point, the upper one on a tie. With `first`
// set the first point is taken and the flag cleared.
void LeftmostDrawPoint(IntPoint& best, bool& first) noexcept;

}  // namespace Tavrik
