// Pixel transform arithmetic, thinning and the draw-geometry helpers.
#include "portrayal/draw_lists/pixel_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/rounding.h"
#include "core/view_transform.h"

namespace Tavrik {
namespace {

// The world bounds in hundredths of a metre.
constexpr double kWorldFixedLimit = 2003750834.0;

// Widening to 64 bits before subtracting matters because two int32 coordinates can differ by up to
// 4294967295, which int32 cannot hold.
std::int64_t Distance(std::int32_t a, std::int32_t b) noexcept {
    return std::llabs(static_cast<std::int64_t>(a) - b);
}

}  // namespace

thread_local PixelTransform g_passTransform;
thread_local GeometryI g_drawGeometry;

void PixelTransform::Setup(const ViewTransform& transform, std::int32_t tolerancePixels) noexcept {
    // The resolution is in pixels per metre while stored coordinates are hundredths of a metre,
    // hence the factors of 100. At 0.5 pixels per metre one pixel spans 200 units and a is 0.005.
    // It must not be zero, because the inverse coefficients divide by it.
    const double resolution = transform.resolution;
    unitsPerPixel = 100.0 / resolution;
    a = resolution / 100.0;
    c = transform.originX;
    // The sign is negative because world y grows upwards and screen y grows downwards.
    e = -resolution / 100.0;
    f = transform.originY;
    inverseA = 100.0 / resolution;
    // The inverse terms solve the forward equations for the world coordinate: x = (sx - c) * 100 /
    // resolution and y = (f - sy) * 100 / resolution. They must be changed together with a, c, e
    // and f, or ScreenBoxToWorld stops matching Map.
    inverseC = -100.0 * transform.originX / resolution;
    inverseE = -100.0 / resolution;
    inverseF = 100.0 * transform.originY / resolution;
    if (tolerancePixels > 0) {
        // One pixel at resolution 0.5 gives 200 units; at resolution 500 it gives 0.2, which
        // rounds to 0 and is raised to 1. With a tolerance of 1 MapThinned still drops middle
        // vertices that repeat the kept point.
        tolerance = std::max(1, RoundHalfAway(tolerancePixels * unitsPerPixel));
    }
}

IntPoint PixelTransform::Map(std::int32_t x, std::int32_t y) const noexcept {
    return {RoundHalfAway(x * a + c), RoundHalfAway(y * e + f)};
}

std::int32_t PixelTransform::MapThinned(const IntPoint* points, std::int32_t count, IntPoint* out) const noexcept {
    if (count <= 0) {
        return 0;
    }
    // The kept vertex is held as a copy in world units. When out is the same array as points, the
    // next line overwrites points[0] with pixels, and later distances must still be measured in
    // world units.
    IntPoint kept = points[0];
    out[0] = Map(kept.x, kept.y);
    std::int32_t written = 1;
    for (std::int32_t i = 1; i + 1 < count; ++i) {
        const IntPoint p = points[i];
        // Distance is measured from the last kept vertex, not the previous one, so small steps add
        // up. With tolerance 200 and x values 0, 150, 250, 300 on a level line, 150 is dropped,
        // 250 is kept and 300 is written as the last point.
        if (Distance(p.x, kept.x) >= tolerance || Distance(p.y, kept.y) >= tolerance) {
            // Before this write, written is at most i, so mapping in place touches no vertex that
            // is still to be read.
            out[written++] = Map(p.x, p.y);
            kept = p;
        }
    }
    // A single point was already written above. Two or more points always give at least two, even
    // when both land on the same pixel, so a line never collapses to one vertex.
    if (count >= 2) {
        const IntPoint last = points[count - 1];
        out[written++] = Map(last.x, last.y);
    }
    return written;
}

IntRect PixelTransform::ScreenBoxToWorld(const IntRect& box) const noexcept {
    // Clamping comes before rounding: the limit lies below the int32 maximum of 2147483647, so a
    // box far outside the world still converts to a representable value.
    const auto world = [](double v) { return RoundHalfAway(std::clamp(v, -kWorldFixedLimit, kWorldFixedLimit)); };
    // The y values swap because the axis is flipped: the bottom of the screen box gives the world
    // minimum and its top the world maximum. With resolution 0.5 and originY 100, screen y from 0
    // to 200 becomes world y from -20000 to 20000.
    return {world(box.minX * inverseA + inverseC), world(box.maxY * inverseE + inverseF), world(box.maxX * inverseA + inverseC),
            world(box.minY * inverseE + inverseF)};
}

std::int32_t MapThinnedWithBounds(const IntPoint* points, std::int32_t count, IntPoint* out, IntRect& bounds) noexcept {
    const std::int32_t written = g_passTransform.MapThinned(points, count, out);
    // With no output there is no box, and bounds keeps whatever the caller had in it.
    if (written == 0) {
        return 0;
    }
    bounds = {out[0].x, out[0].y, out[0].x, out[0].y};
    for (std::int32_t i = 1; i < written; ++i) {
        // The else branches are enough because the box starts as the first point: its minimum
        // never exceeds its maximum, so one value cannot lie beyond both.
        if (out[i].x < bounds.minX) {
            bounds.minX = out[i].x;
        } else if (out[i].x > bounds.maxX) {
            bounds.maxX = out[i].x;
        }
        if (out[i].y < bounds.minY) {
            bounds.minY = out[i].y;
        } else if (out[i].y > bounds.maxY) {
            bounds.maxY = out[i].y;
        }
    }
    return written;
}

bool MapShapeToDrawGeometry(const ShapeRef& shape) {
    g_drawGeometry.Clear();
    // An empty shape counts as success with an empty result; false is returned just for a failed
    // reservation.
    if (shape.points == nullptr || shape.pointCount <= 0) {
        return true;
    }
    const bool multipart = shape.partCount >= 2 && shape.partSizes != nullptr;
    // Space for the unthinned count is sufficient, since MapThinned never writes more points than
    // it is given.
    if (!g_drawGeometry.Reserve(shape.pointCount, multipart ? shape.partCount : 0)) {
        return false;
    }
    IntPoint* out = g_drawGeometry.Points();
    if (!multipart) {
        g_drawGeometry.SetPointCount(g_passTransform.MapThinned(shape.points, shape.pointCount, out));
        return true;
    }
    // Part sizes that run past the points are cut at their end, so no part is read or written
    // beyond the buffers reserved for the shape.
    std::int32_t read = 0;
    std::int32_t written = 0;
    for (std::int32_t part = 0; part < shape.partCount; ++part) {
        // With 10 points and part sizes 6 and 7, the second part is cut to 4. The upper limit
        // cannot go negative, because read grows by no more than what remains.
        const std::int32_t size = std::clamp(shape.partSizes[part], 0, shape.pointCount - read);
        const std::int32_t kept = g_passTransform.MapThinned(shape.points + read, size, out + written);
        // A part without points is stored with size 0 instead of being left out, so part indices
        // still match those of the shape.
        g_drawGeometry.PartSizes()[part] = kept;
        read += size;
        written += kept;
    }
    g_drawGeometry.SetPointCount(written);
    g_drawGeometry.SetPartCount(shape.partCount);
    return true;
}

void ThinDrawGeometryInPlace() noexcept {
    IntPoint* points = g_drawGeometry.Points();
    const std::int32_t count = g_drawGeometry.PointCount();
    if (g_drawGeometry.PartCount() < 2) {
        g_drawGeometry.SetPointCount(g_passTransform.MapThinned(points, count, points));
        return;
    }
    std::int32_t* sizes = g_drawGeometry.PartSizes();
    std::int32_t read = 0;
    std::int32_t written = 0;
    for (std::int32_t part = 0; part < g_drawGeometry.PartCount(); ++part) {
        // The old size is taken before the entry is overwritten, because read must advance by
        // source points and written by kept ones. If parts of 5 and 4 points thin to 3 and 4, the
        // second is read from index 5 and written from index 3.
        const std::int32_t size = std::clamp(sizes[part], 0, count - read);
        // Writing never overtakes reading: a part keeps at most its own points.
        sizes[part] = g_passTransform.MapThinned(points + read, size, points + written);
        read += size;
        written += sizes[part];
    }
    g_drawGeometry.SetPointCount(written);
}

std::int32_t PartsLongerThan(const GeometryI& geometry, double minimumLength,
                             std::vector<std::pair<const IntPoint*, std::int32_t>>& parts) {
    const auto length = [](const IntPoint* points, std::int32_t count) {
        double sum = 0;
        for (std::int32_t i = 1; i < count; ++i) {
            // Converting to double first keeps the difference of two distant int32 coordinates
            // from overflowing.
            sum += std::hypot(static_cast<double>(points[i].x) - points[i - 1].x,
                              static_cast<double>(points[i].y) - points[i - 1].y);
        }
        return sum;
    };
    const IntPoint* points = geometry.Points();
    if (geometry.PartCount() < 2) {
        if (geometry.PointCount() > 1 && length(points, geometry.PointCount()) > minimumLength) {
            // The stored pointer refers into the geometry's own buffer, so the entry is usable
            // just as long as that buffer is neither refilled nor reallocated.
            parts.emplace_back(points, geometry.PointCount());
            return 1;
        }
        return 0;
    }
    std::int32_t added = 0;
    std::int32_t start = 0;
    for (std::int32_t part = 0; part < geometry.PartCount(); ++part) {
        const std::int32_t size = std::clamp(geometry.PartSizes()[part], 0, geometry.PointCount() - start);
        if (size > 1 && length(points + start, size) > minimumLength) {
            parts.emplace_back(points + start, size);
            ++added;
        }
        // Parts that were too short still advance the start, otherwise the following parts would
        // be read from the wrong points.
        start += size;
    }
    return added;
}

void LeftmostDrawPoint(IntPoint& best, bool& first) noexcept {
    const IntPoint* points = g_drawGeometry.Points();
    for (std::int32_t i = 0; i < g_drawGeometry.PointCount(); ++i) {
        const IntPoint& p = points[i];
        // Both best and the flag belong to the caller, so calls over successive geometries can
        // carry one running result; an empty geometry leaves both unchanged.
        if (first) {
            best = p;
            first = false;
        } else if (p.x < best.x || (p.x == best.x && p.y < best.y)) {
            best = p;
        }
    }
}

}  // namespace Tavrik
