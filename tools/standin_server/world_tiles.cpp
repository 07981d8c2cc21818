// TopoJSON arcs are delta-encoded integer positions scaled by the topology's transform; a ring
// lists arc indices, ~i meaning arc i reversed, and consecutive arcs share their end points.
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
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core/mercator_projection.h"
#include "net/gcj02.h"

namespace Tavrik::Standin {

namespace {

constexpr int kTilePixels = 256;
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

// The arcs in degrees.
std::vector<Ring> DecodeArcs(const nlohmann::json& topology) {
    double sx = 1, sy = 1, tx = 0, ty = 0;
    if (const auto transform = topology.find("transform"); transform != topology.end()) {
        sx = transform->at("scale").at(0).get<double>();
        sy = transform->at("scale").at(1).get<double>();
        tx = transform->at("translate").at(0).get<double>();
        ty = transform->at("translate").at(1).get<double>();
    }
    std::vector<Ring> arcs;
    for (const nlohmann::json& arc : topology.at("arcs")) {
        Ring ring;
        double qx = 0, qy = 0;
        for (const nlohmann::json& position : arc) {
            qx += position.at(0).get<double>();
            qy += position.at(1).get<double>();
            ring.push_back({qx * sx + tx, qy * sy + ty});
        }
        arcs.push_back(std::move(ring));
    }
    return arcs;
}

Ring RingOf(const nlohmann::json& indices, const std::vector<Ring>& arcs) {
    Ring ring;
    for (const nlohmann::json& value : indices) {
        const long long index = value.get<long long>();
        const std::size_t arc = static_cast<std::size_t>(index < 0 ? ~index : index);
        if (arc >= arcs.size()) continue;
        Ring piece = arcs[arc];
        if (index < 0) std::reverse(piece.begin(), piece.end());
        ring.insert(ring.end(), piece.begin() + (ring.empty() ? 0 : 1), piece.end());
    }
    return ring;
}

WorldTiles::Polygon ProjectPolygon(const std::vector<Ring>& rings, bool gcj) {
    WorldTiles::Polygon polygon;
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
        const Point& b = ring[(i + 1) % ring.size()];
        const bool inA = inside(a), inB = inside(b);
        if (inA) out.push_back(a);
        if (inA != inB) out.push_back(cross(a, b));
    }
    return out;
}

Ring ClipToBox(Ring ring, double minX, double minY, double maxX, double maxY) {
    const auto atX = [](const Point& a, const Point& b, double x) {
        return Point{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
    };
    const auto atY = [](const Point& a, const Point& b, double y) {
        return Point{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
    };
    ring = ClipSide(ring, [&](const Point& p) { return p.x >= minX; }, [&](const Point& a, const Point& b) { return atX(a, b, minX); });
    ring = ClipSide(ring, [&](const Point& p) { return p.x <= maxX; }, [&](const Point& a, const Point& b) { return atX(a, b, maxX); });
    ring = ClipSide(ring, [&](const Point& p) { return p.y >= minY; }, [&](const Point& a, const Point& b) { return atY(a, b, minY); });
    ring = ClipSide(ring, [&](const Point& p) { return p.y <= maxY; }, [&](const Point& a, const Point& b) { return atY(a, b, maxY); });
    return ring;
}

}  // namespace

bool WorldTiles::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const nlohmann::json topology = nlohmann::json::parse(file, nullptr, false);
    if (topology.is_discarded() || !topology.is_object()) return false;
    try {
        const std::vector<Ring> arcs = DecodeArcs(topology);
        for (const nlohmann::json& geometry : topology.at("objects").at("land").at("geometries")) {
            const std::string type = geometry.value("type", "");
            std::vector<nlohmann::json> polygons;
            if (type == "Polygon") polygons.push_back(geometry.at("arcs"));
            if (type == "MultiPolygon") polygons.assign(geometry.at("arcs").begin(), geometry.at("arcs").end());
            for (const nlohmann::json& polygon : polygons) {
                std::vector<Ring> rings;
                for (const nlohmann::json& indices : polygon) rings.push_back(RingOf(indices, arcs));
                degrees_.insert(degrees_.end(), rings.begin(), rings.end());
                plain_.push_back(ProjectPolygon(rings, false));
                shifted_.push_back(ProjectPolygon(rings, true));
            }
        }
    } catch (const nlohmann::json::exception&) {
        plain_.clear();
        shifted_.clear();
        degrees_.clear();
        return false;
    }
    return !plain_.empty();
}

std::vector<std::uint8_t> WorldTiles::DrawTile(TileStyle style, bool gcj, int zoom, std::uint32_t x, std::uint32_t y) const {
    if (zoom < 0 || zoom > 30 || x >= (std::uint64_t{1} << zoom) || y >= (std::uint64_t{1} << zoom)) return {};
    const double tileMetres = 2 * kHalfWorld / std::ldexp(1.0, zoom);
    const double pixelMetres = tileMetres / kTilePixels;
    const double west = x * tileMetres - kHalfWorld;
    const double north = kHalfWorld - y * tileMetres;
    const double margin = kMarginPixels * pixelMetres;
    const double minX = west - margin, maxX = west + tileMetres + margin;
    const double minY = north - tileMetres - margin, maxY = north + margin;

    const Palette palette = PaletteOf(style);
    QImage image(kTilePixels, kTilePixels, QImage::Format_RGB32);
    image.fill(palette.sea);
    QPainterPath land;
    land.setFillRule(Qt::OddEvenFill);
    for (const Polygon& polygon : gcj ? shifted_ : plain_) {
        if (polygon.maxX < minX || polygon.minX > maxX || polygon.maxY < minY || polygon.minY > maxY) continue;
        for (const Ring& ring : polygon.rings) {
            const Ring cut = ClipToBox(ring, minX, minY, maxX, maxY);
            if (cut.size() < 3) continue;
            land.moveTo((cut[0].x - west) / pixelMetres, (north - cut[0].y) / pixelMetres);
            for (std::size_t i = 1; i < cut.size(); ++i) {
                land.lineTo((cut[i].x - west) / pixelMetres, (north - cut[i].y) / pixelMetres);
            }
            land.closeSubpath();
        }
    }
    {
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
