// Nodes, sounding sets and edges from vector records, their conversion to world coordinates,
// and the geometry of features by reference to them.
#include "s57/vector_topology.h"

#include <algorithm>
#include <thread>

#include "portrayal/view/world_coordinates.h"
#include "s57/decimal_prefix.h"
#include "core/parallel_runs.h"
#include "s57/ring_assembly.h"

namespace Tavrik {
namespace {

// Topology indicators of an edge's two node pointers.
constexpr uint8_t kBeginningNode = 1;
constexpr uint8_t kEndNode = 2;

// Values per point of 2-D and 3-D coordinate lists.
constexpr size_t k2D = 2;
constexpr size_t k3D = 3;

// Primitive of an S-57 feature record.
constexpr uint8_t kPrimPoint = 1;

template <class Geometry>
const Geometry* Find(const std::map<uint32_t, std::unique_ptr<Geometry>>& map, uint32_t rcid) {
  const auto it = map.find(rcid);
  return it == map.end() ? nullptr : it->second.get();
}

// Threads that convert coordinates at most: converting US4MD81M's 150,000 points takes 7.4 ms on
// one thread and 3 to 4.5 ms on four (medians on a machine shared with other work); the cell's
// other steps leave no more than that to gain.
constexpr unsigned kMaxConversionThreads = 4;
// Points each further thread must have to convert: starting a thread costs about as much as
// converting a few thousand points, so small cells stay on one thread.
constexpr size_t kPointsPerConversionThread = 20'000;

// One object whose coordinates are converted: a node, a sounding set or an edge.
struct ConversionItem {
  PointGeom* point;
  SoundingGeom* soundings;
  EdgeGeom* edge;
  size_t PointCount() const noexcept {
    return point != nullptr ? 1 : soundings != nullptr ? soundings->soundings.size() : edge->points.size();
  }
};

// A file position divided by the coordinate factor, projected and stored as fixed hundredths of
// a metre: the one conversion of every coordinate.
void ConvertPoint(const MercatorProjection& projection, double factor, int32_t& x, int32_t& y) {
  double mx = 0, my = 0;
  projection.Forward(x / factor, y / factor, mx, my);
  x = WorldToFixed(mx);
  y = WorldToFixed(my);
}

// Sorts the points and drops repeats.
void SortDistinct(std::vector<IntPoint>& points) {
  std::sort(points.begin(), points.end(),
            [](const IntPoint& a, const IntPoint& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  points.erase(std::unique(points.begin(), points.end()), points.end());
}

}  // namespace

IntRect VectorTopology::BoundsOf(const std::vector<const EdgeGeom*>& edges) noexcept {
  IntRect bounds = edges.front()->bounds;
  for (const EdgeGeom* edge : edges) {
    bounds.minX = std::min(bounds.minX, edge->bounds.minX);
    bounds.minY = std::min(bounds.minY, edge->bounds.minY);
    bounds.maxX = std::max(bounds.maxX, edge->bounds.maxX);
    bounds.maxY = std::max(bounds.maxY, edge->bounds.maxY);
  }
  return bounds;
}

uint8_t VectorTopology::ReadQuapos(const std::vector<S57Attribute>& attributes) {
  for (const S57Attribute& attribute : attributes) {
    if (attribute.ATTL != kQuaposCode) continue;
    std::string_view text = attribute.ATVL;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    return digits ? static_cast<uint8_t>(DecimalPrefixValue(attribute.ATVL)) : 0;
  }
  return 0;
}

void VectorTopology::Reset() {
  isolatedPoints.clear();
  connectedPoints.clear();
  soundingSets.clear();
  edgeGeoms.clear();
}

void VectorTopology::Build(const S57Reader& reader) {
  Reset();
  for (const auto& node : reader.isolatedNodes) {
    const auto& values = node->coordinates;
    if (node->is3D) {
      if (values.empty() || values.size() % k3D != 0) continue;
      auto set = std::make_unique<SoundingGeom>();
      set->soundings.reserve(values.size() / k3D);
      for (size_t i = 0; i < values.size(); i += k3D) {
        set->soundings.push_back({values[i], values[i + 1], values[i + 2]});
      }
      set->quapos = ReadQuapos(node->attributes);
      soundingSets[node->RCID] = std::move(set);
    } else if (values.size() == k2D) {
      isolatedPoints[node->RCID] =
          std::make_unique<PointGeom>(PointGeom{values[0], values[1], ReadQuapos(node->attributes)});
    }
  }
  for (const auto& node : reader.connectedNodes) {
    const auto& values = node->coordinates;
    if (values.size() != k2D) continue;
    connectedPoints[node->RCID] =
        std::make_unique<PointGeom>(PointGeom{values[0], values[1], ReadQuapos(node->attributes)});
  }
  for (const auto& edge : reader.edges) BuildEdge(*edge);
}

void VectorTopology::BuildEdge(const S57VectorRecord& record) {
  if (record.vectorPointers.size() < 2) return;
  const S57VectorPointer* begin = &record.vectorPointers[0];
  const S57VectorPointer* end = &record.vectorPointers[1];
  if (begin->TOPI == kEndNode && end->TOPI == kBeginningNode) std::swap(begin, end);
  if (begin->TOPI != kBeginningNode || end->TOPI != kEndNode ||
      begin->RCNM != kRcnmConnectedNode || end->RCNM != kRcnmConnectedNode) {
    return;
  }
  const PointGeom* first = Find(connectedPoints, begin->RCID);
  const PointGeom* last = Find(connectedPoints, end->RCID);
  if (first == nullptr || last == nullptr) return;
  // A 3-D list has no meaning for an edge; its pairs are read as they lie, like a 2-D list.
  const auto& values = record.coordinates;
  auto edge = std::make_unique<EdgeGeom>();
  edge->points.reserve(values.size() / k2D + 2);
  edge->points.push_back({first->x, first->y});
  for (size_t i = 0; i + 1 < values.size(); i += k2D) edge->points.push_back({values[i], values[i + 1]});
  edge->points.push_back({last->x, last->y});
  edge->ComputeBounds();
  edge->quapos = ReadQuapos(record.attributes);
  edgeGeoms[record.RCID] = std::move(edge);
}

bool VectorTopology::Convert(const MercatorProjection& projection, int32_t coordinateFactor) {
  if (coordinateFactor <= 0) return false;
  const double factor = coordinateFactor;
  auto convert = [&](int32_t& x, int32_t& y) { ConvertPoint(projection, factor, x, y); };
  // Every point is converted on its own, so the objects are shared out among threads in runs of
  // about equal point counts; the results are the same bytes as one thread's.
  std::vector<ConversionItem> items;
  items.reserve(isolatedPoints.size() + connectedPoints.size() + soundingSets.size() + edgeGeoms.size());
  for (auto& [rcid, point] : isolatedPoints) items.push_back({point.get(), nullptr, nullptr});
  for (auto& [rcid, point] : connectedPoints) items.push_back({point.get(), nullptr, nullptr});
  for (auto& [rcid, set] : soundingSets) items.push_back({nullptr, set.get(), nullptr});
  for (auto& [rcid, edge] : edgeGeoms) items.push_back({nullptr, nullptr, edge.get()});
  size_t points = 0;
  for (const ConversionItem& item : items) points += item.PointCount();
  const size_t threads = std::clamp<size_t>(
      std::min<size_t>(points / kPointsPerConversionThread, std::thread::hardware_concurrency()), 1,
      kMaxConversionThreads);
  const auto runs = EqualRuns(items.size(), threads, [&](size_t i) { return items[i].PointCount(); });
  RunInParallel(runs, [&](size_t, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const ConversionItem& item = items[i];
      if (item.point != nullptr) {
        convert(item.point->x, item.point->y);
      } else if (item.soundings != nullptr) {
        for (SoundingPoint& sounding : item.soundings->soundings) convert(sounding.x, sounding.y);
      } else {
        for (IntPoint& point : item.edge->points) convert(point.x, point.y);
        item.edge->ComputeBounds();
      }
    }
  });
  return true;
}

bool VectorTopology::NodesStayApart(const MercatorProjection& projection, int32_t coordinateFactor) const {
  if (coordinateFactor <= 0) return false;
  std::vector<IntPoint> nodes;
  nodes.reserve(connectedPoints.size());
  for (const auto& [rcid, point] : connectedPoints) nodes.push_back({point->x, point->y});
  SortDistinct(nodes);
  const size_t apart = nodes.size();
  const double factor = coordinateFactor;
  for (IntPoint& node : nodes) ConvertPoint(projection, factor, node.x, node.y);
  SortDistinct(nodes);
  return nodes.size() == apart;
}

std::unique_ptr<S57FeatureP> VectorTopology::BuildPointFeature(const S57FeatureRecord& record) const {
  if (record.PRIM != kPrimPoint || record.spatialPointers.size() != 1) return nullptr;
  const S57SpatialPointer& pointer = record.spatialPointers[0];
  const PointGeom* point = pointer.RCNM == kRcnmIsolatedNode    ? Find(isolatedPoints, pointer.RCID)
                           : pointer.RCNM == kRcnmConnectedNode ? Find(connectedPoints, pointer.RCID)
                                                                : nullptr;
  if (point == nullptr) return nullptr;
  auto feature = std::make_unique<S57FeatureP>();
  feature->point = point;
  return feature;
}

std::unique_ptr<S57FeatureS> VectorTopology::BuildSoundingFeature(const S57FeatureRecord& record) const {
  if (record.spatialPointers.size() != 1 || record.spatialPointers[0].RCNM != kRcnmIsolatedNode) {
    return nullptr;
  }
  const SoundingGeom* set = Find(soundingSets, record.spatialPointers[0].RCID);
  if (set == nullptr) return nullptr;
  auto feature = std::make_unique<S57FeatureS>();
  feature->soundings = set;
  return feature;
}

bool VectorTopology::ResolveEdges(const S57FeatureRecord& record, std::vector<const EdgeGeom*>& edges,
                                  std::vector<uint8_t>& ornt, std::vector<uint8_t>& usag,
                                  std::vector<uint8_t>& mask) const {
  if (record.spatialPointers.empty()) return false;
  for (const S57SpatialPointer& pointer : record.spatialPointers) {
    const EdgeGeom* edge = pointer.RCNM == kRcnmEdge ? Find(edgeGeoms, pointer.RCID) : nullptr;
    if (edge == nullptr) return false;
    edges.push_back(edge);
    ornt.push_back(pointer.ORNT);
    usag.push_back(pointer.USAG);
    mask.push_back(pointer.MASK);
  }
  return true;
}

std::unique_ptr<S57FeatureL> VectorTopology::BuildLineFeature(const S57FeatureRecord& record) const {
  auto feature = std::make_unique<S57FeatureL>();
  std::vector<uint8_t> usag;
  if (!ResolveEdges(record, feature->edges, feature->ornt, usag, feature->mask)) return nullptr;
  feature->bounds = BoundsOf(feature->edges);
  return feature;
}

std::unique_ptr<S57FeatureA> VectorTopology::BuildAreaFeature(const S57FeatureRecord& record) const {
  std::vector<const EdgeGeom*> edges;
  std::vector<uint8_t> ornt, usag, mask;
  std::vector<EdgeRing> rings;
  if (!ResolveEdges(record, edges, ornt, usag, mask) || !AssembleRings(edges, ornt, usag, rings)) {
    return nullptr;
  }
  auto feature = std::make_unique<S57FeatureA>();
  for (const EdgeRing& ring : rings) {
    int32_t ringEdges = 0;
    for (const EdgeRun& run : ring) {
      for (int32_t i = run.first; i < run.first + run.count; ++i) {
        const auto position = static_cast<size_t>(i);
        feature->edges.push_back(edges[position]);
        feature->ornt.push_back(ornt[position]);
        feature->usag.push_back(usag[position]);
        feature->mask.push_back(mask[position]);
      }
      ringEdges += run.count;
    }
    feature->ringEdgeCounts.push_back(ringEdges);
  }
  feature->bounds = BoundsOf(feature->edges);
  return feature;
}

}  // namespace Tavrik
