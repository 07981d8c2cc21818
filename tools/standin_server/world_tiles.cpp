// Each tile is drawn from the polygons whose boxes meet it, every ring first cut to the tile's
// box widened by a margin, so the painter only ever sees coordinates near the tile and the cut
// edges lie outside the picture.
#include "tools/standin_server/world_tiles.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/mercator_projection.h"
#include "net/gcj02.h"

namespace Tavrik::Standin {

namespace {

constexpr int kTilePixels = 256;
// Half the side of the square Mercator world in metres: x and y run from minus this to plus this,
// and the single tile of zoom 0 spans twice this.
constexpr double kHalfWorld = 20037508.342789;
// The cut box reaches this many pixels beyond the tile, so cut edges and coastline caps stay
// out of sight.
constexpr double kMarginPixels = 4;
// Mercator's limit of latitude: the poles themselves are at infinity.
constexpr double kMaxLatitude = 85.0511287798;

struct Palette {
    QColor sea;
    QColor land;
    QColor coast;
    // In pixels, since the path is already in pixel coordinates when it is drawn.
    double coastWidth;
};

Palette PaletteOf(TileStyle style) {
    if (style == TileStyle::Satellite) {
        return {QColor(16, 38, 66), QColor(58, 74, 44), QColor(92, 110, 70), 1.0};
    }
    return {QColor(170, 211, 223), QColor(242, 239, 233), QColor(110, 140, 160), 1.2};
}

using Point = WorldTiles::Point;
using Ring = std::vector<Point>;

// The GCJ-02 shift works on degrees and so comes before the projection. Mind the argument order:
// WgsToGcj takes latitude first, Forward longitude first. A point at latitude -90 is clamped to
// the Mercator limit and lands on the world's lower edge.
Point Project(double longitude, double latitude, bool gcj) {
    if (gcj) {
        double shiftedLatitude = 0, shiftedLongitude = 0;
        WgsToGcj(latitude, longitude, shiftedLatitude, shiftedLongitude);
        latitude = shiftedLatitude;
        longitude = shiftedLongitude;
    }
    MercatorProjection sphere;
    sphere.SetSphere();
    Point p;
    sphere.Forward(longitude, std::clamp(latitude, -kMaxLatitude, kMaxLatitude), p.x, p.y);
    return p;
}

WorldTiles::Polygon ProjectPolygon(const std::vector<Ring>& rings, bool gcj) {
    WorldTiles::Polygon polygon;
    // The box starts inside out, the minima at the far positive edge and the maxima at the
    // negative one, so that the points pull it to their real extent.
    polygon.minX = polygon.minY = kHalfWorld;
    polygon.maxX = polygon.maxY = -kHalfWorld;
    for (const Ring& ring : rings) {
        Ring projected;
        for (const Point& p : ring) {
            projected.push_back(Project(p.x, p.y, gcj));
            polygon.minX = std::min(polygon.minX, projected.back().x);
            polygon.maxX = std::max(polygon.maxX, projected.back().x);
            polygon.minY = std::min(polygon.minY, projected.back().y);
            polygon.maxY = std::max(polygon.maxY, projected.back().y);
        }
        polygon.rings.push_back(std::move(projected));
    }
    return polygon;
}

// Sutherland–Hodgman against one side of the box: `inside` tells a kept point, `cross` gives
// where an edge meets the side.
template <typename Inside, typename Cross>
Ring ClipSide(const Ring& ring, Inside inside, Cross cross) {
    Ring out;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& a = ring[i];
        // The modulo joins the last point to the first, so the ring is closed whether or not its
        // first point is repeated.
        const Point& b = ring[(i + 1) % ring.size()];
        const bool inA = inside(a), inB = inside(b);
        // Each turn adds only the edge's start and its crossing; the end b is added on its own
        // turn. Going out gives a and the crossing, coming in gives the crossing alone.
        if (inA) out.push_back(a);
        if (inA != inB) out.push_back(cross(a, b));
    }
    return out;
}

Ring ClipToBox(Ring ring, double minX, double minY, double maxX, double maxY) {
    // The division cannot be by zero: ClipSide asks for a crossing only when the ends lie on
    // different sides, so their coordinates differ. From (0,0) to (10,20), the side x = 4 is met
    // at y = 20 * 4 / 10 = 8.
    const auto atX = [](const Point& a, const Point& b, double x) {
        return Point{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
    };
    const auto atY = [](const Point& a, const Point& b, double y) {
        return Point{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
    };
    // Each side cuts what the one before left. A ring wholly outside comes out empty, and an empty
    // ring passes through the remaining cuts unchanged.
    ring = ClipSide(ring, [&](const Point& p) { return p.x >= minX; }, [&](const Point& a, const Point& b) { return atX(a, b, minX); });
    ring = ClipSide(ring, [&](const Point& p) { return p.x <= maxX; }, [&](const Point& a, const Point& b) { return atX(a, b, maxX); });
    ring = ClipSide(ring, [&](const Point& p) { return p.y >= minY; }, [&](const Point& a, const Point& b) { return atY(a, b, minY); });
    ring = ClipSide(ring, [&](const Point& p) { return p.y <= maxY; }, [&](const Point& a, const Point& b) { return atY(a, b, maxY); });
    return ring;
}

}  // namespace

// The old data goes first, so after a failed load Loaded() is false and the tile service answers
// 404. Both coordinate systems are projected here once, which leaves DrawTile only reading;
// loading must therefore be over before tiles are drawn on other threads.
bool WorldTiles::Load(const std::string& path) {
    plain_.clear();
    shifted_.clear();
    degrees_.clear();
    WorldAtlas::Topology topology;
    std::vector<WorldAtlas::Feature> land;
    if (!topology.Load(path) || !topology.ReadFeatures("land", land)) return false;
    for (const WorldAtlas::Feature& feature : land) {
        for (const WorldAtlas::Polygon& polygon : feature.polygons) {
            degrees_.insert(degrees_.end(), polygon.rings.begin(), polygon.rings.end());
            plain_.push_back(ProjectPolygon(polygon.rings, false));
            shifted_.push_back(ProjectPolygon(polygon.rings, true));
        }
    }
    return !plain_.empty();
}

std::vector<std::uint8_t> WorldTiles::DrawTile(TileStyle style, bool gcj, int zoom, std::uint32_t x, std::uint32_t y) const {
    // A negative zoom is refused before the shifts, which would be undefined for it. At zoom 2, x
    // and y may be 0 to 3.
    if (zoom < 0 || zoom > 30 || x >= (std::uint64_t{1} << zoom) || y >= (std::uint64_t{1} << zoom)) return {};
    // At zoom 1 a tile is 20037508.34 metres wide and a pixel about 78271.5.
    const double tileMetres = 2 * kHalfWorld / std::ldexp(1.0, zoom);
    const double pixelMetres = tileMetres / kTilePixels;
    const double west = x * tileMetres - kHalfWorld;
    // Tile rows count southwards from the top while Mercator y grows northwards, hence the
    // subtraction. At zoom 1, tile (1, 0) has its west edge at 0 and its north edge at kHalfWorld.
    const double north = kHalfWorld - y * tileMetres;
    const double margin = kMarginPixels * pixelMetres;
    const double minX = west - margin, maxX = west + tileMetres + margin;
    const double minY = north - tileMetres - margin, maxY = north + margin;

    const Palette palette = PaletteOf(style);
    QImage image(kTilePixels, kTilePixels, QImage::Format_RGB32);
    image.fill(palette.sea);
    QPainterPath land;
    // With the odd-even rule a ring inside another is a hole whichever way it runs, so inland
    // waters show the sea colour.
    land.setFillRule(Qt::OddEvenFill);
    for (const Polygon& polygon : gcj ? shifted_ : plain_) {
        // The boxes were computed at load, so polygons away from the tile are passed over without
        // cutting their rings.
        if (polygon.maxX < minX || polygon.minX > maxX || polygon.maxY < minY || polygon.minY > maxY) continue;
        for (const Ring& ring : polygon.rings) {
            const Ring cut = ClipToBox(ring, minX, minY, maxX, maxY);
            // Fewer than three points enclose no area; this also guards cut[0] against an empty
            // ring.
            if (cut.size() < 3) continue;
            land.moveTo((cut[0].x - west) / pixelMetres, (north - cut[0].y) / pixelMetres);
            for (std::size_t i = 1; i < cut.size(); ++i) {
                land.lineTo((cut[i].x - west) / pixelMetres, (north - cut[i].y) / pixelMetres);
            }
            land.closeSubpath();
        }
    }
    {
        // The block ends the painter before the image is saved, so that all drawing has reached
        // it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(palette.coast, palette.coastWidth));
        painter.setBrush(palette.land);
        painter.drawPath(land);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace Tavrik::Standin
