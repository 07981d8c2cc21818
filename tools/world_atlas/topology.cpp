// TopoJSON arcs are delta-encoded integer positions scaled by the topology's transform; a ring
// lists arc indices, ~i meaning arc i reversed, and consecutive arcs share their end points.
#include "tools/world_atlas/topology.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

namespace Tavrik::WorldAtlas {

// The arcs are decoded once at load and shared by all objects, while the objects stay as JSON
// until ReadFeatures asks for one by name.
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
        // The sums start again at zero for each arc and are kept in the file's integer units;
        // scale and translation apply to the sum, not to the step. With scale 0.1 and translation
        // (-180, -90), the steps (100, 40) and (2, -1) give (-170, -86) and (-169.8, -86.1).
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
        // A copy, because the reversal must not touch the stored arc, which a neighbouring shape
        // may use in its own direction. Entry -1 names arc 0 reversed, -3 arc 2.
        Ring piece = arcs[arc];
        if (entry < 0) std::reverse(piece.begin(), piece.end());
        // The first point of each later piece repeats the last one of the ring so far and is left
        // out: A-B-C and C-D join to A-B-C-D. An empty piece has no first point to step over.
        ring.insert(ring.end(), piece.begin() + (ring.empty() || piece.empty() ? 0 : 1), piece.end());
    }
    return ring;
}

// The polygons of one geometry, each a list of rings, each a list of arc entries.
std::vector<nlohmann::json> PolygonsOf(const nlohmann::json& geometry)
{
    // A MultiPolygon's arcs nest one level deeper than a Polygon's. Other types give no polygons,
    // so their feature keeps just its name.
    const std::string type = geometry.value("type", "");
    if (type == "Polygon") return {geometry.at("arcs")};
    if (type == "MultiPolygon") return {geometry.at("arcs").begin(), geometry.at("arcs").end()};
    return {};
}

// The pointer leads into the given objects and lasts only as long as they do. Null stands for an
// unknown name or an object without a geometries array.
const nlohmann::json* GeometriesOf(const nlohmann::json& objects, const std::string& object)
{
    const auto found = objects.find(object);
    if (found == objects.end() || !found->is_object()) return nullptr;
    const auto geometries = found->find("geometries");
    return geometries != found->end() && geometries->is_array() ? &*geometries : nullptr;
}

}  // namespace

Topology::Topology() = default;
Topology::~Topology() = default;

bool Topology::Load(const std::string& path)
{
    // Dropping the old data first and storing the new only when complete means that a failed load
    // leaves nothing to read, and ReadFeatures then returns false.
    data_.reset();
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    // With exceptions turned off, malformed text yields a discarded value, tested on the next
    // line.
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
                for (const nlohmann::json& indices : polygon) rings.rings.push_back(RingOf(indices, data_->arcs));
                feature.polygons.push_back(std::move(rings));
            }
            features.push_back(std::move(feature));
        }
    } catch (const nlohmann::json::exception&) {
        // A malformed geometry voids the whole result, so callers never get part of an object.
        features.clear();
        return false;
    }
    return true;
}

}  // namespace Tavrik::WorldAtlas
