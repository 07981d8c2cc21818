// TopoJSON arcs are delta-encoded integer positions scaled by the topology's transform; a ring
// lists arc indices, ~i meaning arc i reversed, and consecutive arcs share their end points.
#include "tools/world_atlas/topology.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

namespace Tavrik::WorldAtlas {

struct Topology::Data {
    nlohmann::json objects;
    std::vector<Ring> arcs;
};

namespace {

std::vector<Ring> DecodeArcs(const nlohmann::json& topology)
{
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

// The arc index a ring entry names, whichever its direction.
std::size_t ArcIndex(long long entry) { return static_cast<std::size_t>(entry < 0 ? ~entry : entry); }

Ring RingOf(const nlohmann::json& indices, const std::vector<Ring>& arcs)
{
    Ring ring;
    for (const nlohmann::json& value : indices) {
        const long long entry = value.get<long long>();
        const std::size_t arc = ArcIndex(entry);
        if (arc >= arcs.size()) continue;
        Ring piece = arcs[arc];
        if (entry < 0) std::reverse(piece.begin(), piece.end());
        ring.insert(ring.end(), piece.begin() + (ring.empty() || piece.empty() ? 0 : 1), piece.end());
    }
    return ring;
}

// The polygons of one geometry, each a list of rings, each a list of arc entries.
std::vector<nlohmann::json> PolygonsOf(const nlohmann::json& geometry)
{
    const std::string type = geometry.value("type", "");
    if (type == "Polygon") return {geometry.at("arcs")};
    if (type == "MultiPolygon") return {geometry.at("arcs").begin(), geometry.at("arcs").end()};
    return {};
}

const nlohmann::json* GeometriesOf(const nlohmann::json& objects, const std::string& object)
{
    const auto found = objects.find(object);
    if (found == objects.end() || !found->is_object()) return nullptr;
    const auto geometries = found->find("geometries");
    return geometries != found->end() && geometries->is_array() ? &*geometries : nullptr;
}

// world-atlas is a spherical topology: a ring may cross the antimeridian (a step of more than
// 180 degrees of longitude between neighbours) or run around a pole. Drawn as it stands in a
// plane, such a ring fills a band around the whole world. The readers therefore get planar
// rings: a ring crossing the antimeridian is cut there into pieces on either side, a ring around
// a pole is closed along that pole, and rings without area or flatter than kFlattestRing (a pole
// drawn as a line) are dropped.

constexpr double kHalfTurn = 180.0;

// Sutherland–Hodgman against the strip lo <= x <= hi.
Ring ClipToStrip(const Ring& ring, double lo, double hi)
{
    const auto cut = [](const Ring& in, double x, bool keepBelow) {
        Ring out;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Point& a = in[i];
            const Point& b = in[(i + 1) % in.size()];
            const bool inA = keepBelow ? a.x <= x : a.x >= x;
            const bool inB = keepBelow ? b.x <= x : b.x >= x;
            if (inA) out.push_back(a);
            if (inA != inB) out.push_back({x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)});
        }
        return out;
    };
    return cut(cut(ring, hi, true), lo, false);
}

// Rings flatter than this (degrees of latitude) stand for a pole drawn as a line, not for land.
constexpr double kFlattestRing = 0.01;

bool HasArea(const Ring& ring)
{
    if (ring.size() < 3) return false;
    const auto [low, high] =
        std::minmax_element(ring.begin(), ring.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
    if (high->y - low->y < kFlattestRing) return false;
    double twiceArea = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % ring.size()];
        twiceArea += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twiceArea) > 0;
}

// The ring with every antimeridian step undone, so it runs on past ±180; `turns` receives the
// number of whole turns it made (non-zero for a ring around a pole).
Ring Unwrapped(const Ring& ring, int& turns)
{
    Ring out;
    double offset = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        if (i > 0) {
            const double step = ring[i].x - ring[i - 1].x;
            if (step > kHalfTurn) offset -= 2 * kHalfTurn;
            if (step < -kHalfTurn) offset += 2 * kHalfTurn;
        }
        out.push_back({ring[i].x + offset, ring[i].y});
    }
    turns = static_cast<int>(std::lround(offset / (2 * kHalfTurn)));
    return out;
}

// A ring around a pole, closed along the pole where it steps across the antimeridian.
Ring ClosedAlongPole(const Ring& ring)
{
    Ring out;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        if (i > 0 && std::fabs(ring[i].x - ring[i - 1].x) > kHalfTurn) {
            const double pole = ring[i].y < 0 ? -90.0 : 90.0;
            out.push_back({ring[i - 1].x, pole});
            out.push_back({ring[i].x, pole});
        }
        out.push_back(ring[i]);
    }
    return out;
}

// The planar pieces of one polygon, each inside -180..180.
std::vector<Polygon> PlanarPieces(const Polygon& polygon)
{
    if (polygon.rings.empty()) return {};
    int turns = 0;
    const Ring outer = Unwrapped(polygon.rings.front(), turns);
    double minX = outer.front().x, maxX = minX;
    for (const Point& p : outer) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    if (turns != 0 || (minX >= -kHalfTurn && maxX <= kHalfTurn)) {
        Polygon whole;
        for (const Ring& ring : polygon.rings) {
            int ringTurns = 0;
            Unwrapped(ring, ringTurns);
            Ring closed = ringTurns != 0 ? ClosedAlongPole(ring) : ring;
            if (HasArea(closed)) whole.rings.push_back(std::move(closed));
        }
        if (whole.rings.empty()) return {};
        return {whole};
    }
    // Crossing the antimeridian: one piece per whole turn of longitude the ring reaches into,
    // shifted back into -180..180. Holes go with the piece whose strip holds them.
    std::vector<Polygon> pieces;
    for (int k = -1; k <= 1; ++k) {
        const double lo = (2 * k - 1) * kHalfTurn, hi = (2 * k + 1) * kHalfTurn;
        Polygon piece;
        for (std::size_t r = 0; r < polygon.rings.size(); ++r) {
            int holeTurns = 0;
            Ring ring = ClipToStrip(r == 0 ? outer : Unwrapped(polygon.rings[r], holeTurns), lo, hi);
            if (!HasArea(ring)) {
                if (r == 0) break;
                continue;
            }
            for (Point& p : ring) p.x -= 2 * k * kHalfTurn;
            piece.rings.push_back(std::move(ring));
        }
        if (!piece.rings.empty()) pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace

Topology::Topology() = default;
Topology::~Topology() = default;

bool Topology::Load(const std::string& path)
{
    data_.reset();
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const nlohmann::json topology = nlohmann::json::parse(file, nullptr, false);
    if (topology.is_discarded() || !topology.is_object()) return false;
    auto data = std::make_unique<Data>();
    try {
        data->arcs = DecodeArcs(topology);
        data->objects = topology.at("objects");
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    data_ = std::move(data);
    return true;
}

bool Topology::ReadFeatures(const std::string& object, std::vector<Feature>& features) const
{
    features.clear();
    const nlohmann::json* geometries = data_ ? GeometriesOf(data_->objects, object) : nullptr;
    if (geometries == nullptr) return false;
    try {
        for (const nlohmann::json& geometry : *geometries) {
            Feature feature;
            if (const auto properties = geometry.find("properties"); properties != geometry.end()) {
                feature.name = properties->value("name", "");
            }
            for (const nlohmann::json& polygon : PolygonsOf(geometry)) {
                Polygon rings;
                for (const nlohmann::json& indices : polygon) {
                    Ring ring = RingOf(indices, data_->arcs);
                    if (!ring.empty()) rings.rings.push_back(std::move(ring));
                }
                for (Polygon& piece : PlanarPieces(rings)) feature.polygons.push_back(std::move(piece));
            }
            features.push_back(std::move(feature));
        }
    } catch (const nlohmann::json::exception&) {
        features.clear();
        return false;
    }
    return true;
}

}  // namespace Tavrik::WorldAtlas
