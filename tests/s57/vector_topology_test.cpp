// Geometry from vector topology: nodes, soundings and edges from vector records, feature
// geometry by reference, ring assembly, the full area geometry and its containment tests.
#include <gtest/gtest.h>

#include "core/mercator_projection.h"
#include "portrayal/view/world_coordinates.h"
#include "s57/ring_assembly.h"
#include "s57/vector_topology.h"

namespace {

using Tavrik::EdgeRing;
using Tavrik::EdgeRun;
using Tavrik::S57FeatureRecord;
using Tavrik::S57Reader;
using Tavrik::S57SpatialPointer;
using Tavrik::S57VectorRecord;
using Tavrik::VectorTopology;

constexpr uint8_t kForward = 1;
constexpr uint8_t kReversed = 2;
constexpr uint8_t kExterior = 1;
constexpr uint8_t kInterior = 2;
constexpr uint8_t kTruncated = 3;

// A store of vector records built by hand; coordinates stay the file's integers.
class TopologyTest : public testing::Test {
 protected:
  S57VectorRecord& Add(std::vector<std::unique_ptr<S57VectorRecord>>& list, uint8_t rcnm, uint32_t rcid,
                       std::vector<int32_t> coordinates, bool is3D = false) {
    auto record = std::make_unique<S57VectorRecord>();
    record->RCNM = rcnm;
    record->RCID = rcid;
    record->coordinates = std::move(coordinates);
    record->is3D = is3D;
    list.push_back(std::move(record));
    return *list.back();
  }
  void Node(uint32_t rcid, int32_t x, int32_t y) { Add(reader.connectedNodes, 120, rcid, {x, y}); }
  // An edge from node `from` to node `to` through the given inner points.
  S57VectorRecord& Edge(uint32_t rcid, uint32_t from, uint32_t to, std::vector<int32_t> inner = {}) {
    S57VectorRecord& edge = Add(reader.edges, 130, rcid, std::move(inner));
    Tavrik::S57VectorPointer begin, end;
    begin.RCNM = end.RCNM = 120;
    begin.RCID = from;
    begin.TOPI = 1;
    end.RCID = to;
    end.TOPI = 2;
    edge.vectorPointers = {begin, end};
    return edge;
  }
  static S57FeatureRecord Feature(uint8_t prim, std::vector<S57SpatialPointer> pointers, int32_t objl = 42) {
    S57FeatureRecord f;
    f.PRIM = prim;
    f.OBJL = objl;
    f.spatialPointers = std::move(pointers);
    return f;
  }
  static S57SpatialPointer Use(uint32_t edge, uint8_t ornt = kForward, uint8_t usag = kExterior,
                               uint8_t rcnm = 130) {
    S57SpatialPointer p;
    p.RCNM = rcnm;
    p.RCID = edge;
    p.ORNT = ornt;
    p.USAG = usag;
    return p;
  }
  // The square (0,0)-(10,10) of four edges 1..4 counter-clockwise, and the square
  // (2,2)-(4,4) of edges 5..8 for holes.
  void Squares() {
    Node(1, 0, 0);
    Node(2, 10, 0);
    Node(3, 10, 10);
    Node(4, 0, 10);
    Edge(1, 1, 2);
    Edge(2, 2, 3);
    Edge(3, 3, 4);
    Edge(4, 4, 1);
    Node(5, 2, 2);
    Node(6, 4, 2);
    Node(7, 4, 4);
    Node(8, 2, 4);
    Edge(5, 5, 6);
    Edge(6, 6, 7);
    Edge(7, 7, 8);
    Edge(8, 8, 5);
  }

  S57Reader reader{nullptr, 0};
  VectorTopology topology;
};

TEST_F(TopologyTest, BuildsNodesSoundingsAndEdges) {
  Add(reader.isolatedNodes, 110, 1, {5, 6}).attributes = {{402, "+4"}};
  Add(reader.isolatedNodes, 110, 2, {1, 2, 30, 3, 4, 40}, true).attributes = {{402, "4a"}};
  Add(reader.isolatedNodes, 110, 3, {1, 2, 3, 4}, true);  // not a multiple of 3: skipped
  Add(reader.isolatedNodes, 110, 4, {1, 2, 3, 4});        // two points on a point node: skipped
  Node(10, 0, 0);
  Node(11, 5, 5);
  Edge(20, 10, 11, {1, 1, 2, 3});
  Edge(21, 10, 12);  // node 12 does not exist
  S57VectorRecord& swapped = Edge(22, 11, 10);
  std::swap(swapped.vectorPointers[0], swapped.vectorPointers[1]);  // end node listed first
  topology.Build(reader);
  EXPECT_EQ(topology.isolatedPoints.size(), 1u);
  EXPECT_EQ(topology.isolatedPoints.at(1)->quapos, 4);
  ASSERT_EQ(topology.soundingSets.size(), 1u);
  EXPECT_EQ(topology.soundingSets.at(2)->Count(), 2);
  EXPECT_EQ(topology.soundingSets.at(2)->soundings[1].z, 40);
  EXPECT_EQ(topology.soundingSets.at(2)->quapos, 0);
  ASSERT_EQ(topology.edgeGeoms.size(), 2u);
  const auto& edge = *topology.edgeGeoms.at(20);
  EXPECT_EQ(edge.points, (std::vector<Tavrik::IntPoint>{{0, 0}, {1, 1}, {2, 3}, {5, 5}}));
  EXPECT_EQ(edge.bounds, (Tavrik::IntRect{0, 0, 5, 5}));
  EXPECT_EQ(topology.edgeGeoms.at(22)->points.front(), (Tavrik::IntPoint{5, 5}));

  const auto record = [](std::string text) { return std::vector<Tavrik::S57Attribute>{{402, std::move(text)}}; };
  EXPECT_EQ(VectorTopology::ReadQuapos(record("+4")), 4);
  EXPECT_EQ(VectorTopology::ReadQuapos(record("-")), 0);
  EXPECT_EQ(VectorTopology::ReadQuapos(record("4a")), 0);
  EXPECT_EQ(VectorTopology::ReadQuapos({}), 0);
}

TEST_F(TopologyTest, ConvertsOnceAndSharesNodes) {
  Node(1, -763000000, 389000000);
  Node(2, -762000000, 389100000);
  Edge(3, 1, 2, {-762500000, 389050000});
  topology.Build(reader);
  EXPECT_FALSE(topology.Convert(MercatorProjection::DefaultInstance(), 0));
  EXPECT_EQ(topology.connectedPoints.at(1)->x, -763000000) << "nothing converted";
  ASSERT_TRUE(topology.Convert(MercatorProjection::DefaultInstance(), 10000000));
  double x = 0, y = 0;
  MercatorProjection::DefaultInstance().Forward(-76.3, 38.9, x, y);
  const auto& node = *topology.connectedPoints.at(1);
  EXPECT_EQ(node.x, Tavrik::WorldToFixed(x));
  EXPECT_EQ(node.y, Tavrik::WorldToFixed(y));
  const auto& edge = *topology.edgeGeoms.at(3);
  EXPECT_EQ(edge.points.front(), (Tavrik::IntPoint{node.x, node.y}));
  EXPECT_EQ(edge.bounds, Tavrik::BoundingRect(edge.points));
}

// Nodes at different positions in the file may meet once converted when the coordinate factor is
// finer than the converted hundredths of a metre; nodes at one position in the file are no such
// meeting.
TEST_F(TopologyTest, NodesStayApartUnlessConversionJoinsThem) {
  Node(1, 0, 0);
  Node(2, 1000000, 0);
  Node(3, 1000000, 0);  // where node 2 is
  Node(4, 1000001, 0);  // 1e-7 degree from node 2, or 0.1 mm with a factor of 1e9
  topology.Build(reader);
  const auto& projection = MercatorProjection::DefaultInstance();
  EXPECT_TRUE(topology.NodesStayApart(projection, 10000000));
  EXPECT_FALSE(topology.NodesStayApart(projection, 1000000000));
  EXPECT_FALSE(topology.NodesStayApart(projection, 0));
  EXPECT_EQ(topology.connectedPoints.at(4)->x, 1000001) << "the test converts nothing";
}

TEST_F(TopologyTest, FeaturesNeedPointersThatResolve) {
  Squares();
  Add(reader.isolatedNodes, 110, 50, {1, 2});
  Add(reader.isolatedNodes, 110, 51, {1, 2, 7}, true);
  topology.Build(reader);
  EXPECT_NE(topology.BuildPointFeature(Feature(1, {Use(50, 255, 255, 110)})), nullptr);
  EXPECT_NE(topology.BuildPointFeature(Feature(1, {Use(3, 255, 255, 120)})), nullptr) << "a connected node";
  EXPECT_EQ(topology.BuildPointFeature(Feature(1, {Use(51, 255, 255, 110)})), nullptr);
  EXPECT_NE(topology.BuildSoundingFeature(Feature(1, {Use(51, 255, 255, 110)}, 129)), nullptr);
  EXPECT_EQ(topology.BuildSoundingFeature(Feature(1, {Use(51, 255, 255, 110), Use(51, 255, 255, 110)}, 129)),
            nullptr);
  EXPECT_EQ(topology.BuildLineFeature(Feature(2, {Use(1), Use(3, 255, 255, 120)})), nullptr);
  EXPECT_EQ(topology.BuildLineFeature(Feature(2, {Use(99)})), nullptr);
  EXPECT_EQ(topology.BuildAreaFeature(Feature(3, {Use(1), Use(99)})), nullptr);
  EXPECT_EQ(topology.BuildLineFeature(Feature(2, {})), nullptr);
  const auto line = topology.BuildLineFeature(Feature(2, {Use(1), Use(2, kReversed), Use(3)}));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->EdgeCount(), 3);
  EXPECT_EQ(line->ornt, (std::vector<uint8_t>{kForward, kReversed, kForward}));
  EXPECT_EQ(line->bounds, (Tavrik::IntRect{0, 0, 10, 10}));
}

TEST_F(TopologyTest, RingsFromOrientedEdges) {
  Squares();
  Node(9, 20, 20);
  Edge(9, 9, 9, {30, 20, 30, 30});  // closes on itself
  Node(10, 40, 40);
  Edge(10, 9, 10);                  // two points alone
  topology.Build(reader);
  const auto& e = topology.edgeGeoms;
  auto rings = [&](std::vector<uint32_t> ids, std::vector<uint8_t> ornt, std::vector<uint8_t> usag) {
    std::vector<const Tavrik::EdgeGeom*> edges;
    for (uint32_t id : ids) edges.push_back(e.at(id).get());
    std::vector<EdgeRing> out;
    const bool ok = Tavrik::AssembleRings(edges, ornt, usag, out);
    return std::make_pair(ok, out);
  };
  // Edges listed out of order still chain, joining at either end.
  auto [ok, out] = rings({3, 1, 4, 2}, {1, 1, 1, 1}, {1, 1, 1, 1});
  ASSERT_TRUE(ok);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (EdgeRing{{0, 1}, {2, 1}, {1, 1}, {3, 1}}));
  // A wrongly oriented edge leaves the chain open (three edges, four points: still a ring) and
  // then makes a chain of its own, which as a lone two-point edge is dropped.
  std::tie(ok, out) = rings({1, 2, 3, 4}, {1, 1, 2, 1}, {1, 1, 1, 1});
  ASSERT_TRUE(ok);
  EXPECT_EQ(out, (std::vector<EdgeRing>{{{3, 1}, {0, 2}}}));
  // A closed single edge is a ring; a lone two-point edge is dropped.
  std::tie(ok, out) = rings({9, 10}, {1, 1}, {1, 1});
  ASSERT_TRUE(ok);
  EXPECT_EQ(out, (std::vector<EdgeRing>{{{0, 1}}}));
  // Only interior edges: no exterior ring, no area. Truncated and absent usage are exterior.
  std::tie(ok, out) = rings({5, 6, 7, 8}, {1, 1, 1, 1}, {2, 2, 2, 2});
  EXPECT_FALSE(ok);
  std::tie(ok, out) = rings({1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 1, 1, 1, 1, 1, 1},
                            {kTruncated, 255, 1, 1, kInterior, kInterior, kInterior, kInterior});
  ASSERT_TRUE(ok);
  EXPECT_EQ(out, (std::vector<EdgeRing>{{{0, 4}}, {{4, 4}}}));
  EXPECT_EQ(Tavrik::ToRuns({3, 4, 5, 0, 1, 7}), (EdgeRing{{3, 3}, {0, 2}, {7, 1}}));
}

TEST_F(TopologyTest, AreaGeometryAndContainment) {
  Squares();
  Node(11, 2, 0);
  Node(12, 2, 10);
  Edge(11, 11, 12);  // crosses the square from bottom to top through the hole's left side
  Node(13, 4, 12);
  Edge(12, 3, 13);
  topology.Build(reader);
  auto area = topology.BuildAreaFeature(Feature(3, {Use(1), Use(2), Use(3), Use(4), Use(8, kReversed, kInterior),
                                                   Use(7, kReversed, kInterior), Use(6, kReversed, kInterior),
                                                   Use(5, kReversed, kInterior)}));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->ringEdgeCounts, (std::vector<int32_t>{4, 4}));
  const Tavrik::GeometryI& geometry = area->GetGeometry();
  ASSERT_EQ(geometry.PartCount(), 2);
  EXPECT_EQ(geometry.PartSizes()[0], 5) << "a closed ring repeats its first point";
  EXPECT_EQ(geometry.Points()[5], (Tavrik::IntPoint{2, 2}));
  EXPECT_EQ(geometry.Points()[6], (Tavrik::IntPoint{2, 4})) << "the hole runs clockwise";
  bool onBoundary = false;
  EXPECT_TRUE(area->ContainsPoint(1, 1, &onBoundary));
  EXPECT_FALSE(area->ContainsPoint(3, 3)) << "inside the hole";
  EXPECT_FALSE(area->ContainsPoint(10, 5, &onBoundary));
  EXPECT_TRUE(onBoundary);
  EXPECT_FALSE(area->ContainsPoint(11, 5, &onBoundary));
  EXPECT_FALSE(onBoundary);

  const auto crossing = topology.BuildLineFeature(Feature(2, {Use(11)}));
  EXPECT_TRUE(area->IntersectsLine(*crossing)) << "from boundary to boundary through the inside";
  const auto along = topology.BuildLineFeature(Feature(2, {Use(2)}));
  EXPECT_FALSE(area->IntersectsLine(*along)) << "along the boundary";
  const auto outside = topology.BuildLineFeature(Feature(2, {Use(12)}));
  EXPECT_FALSE(area->IntersectsLine(*outside)) << "touching a corner only";

  auto hole = topology.BuildAreaFeature(Feature(3, {Use(5), Use(6), Use(7), Use(8)}));
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(hole->GetGeometry().PartCount(), 0) << "one ring is one part";
  EXPECT_EQ(hole->GetGeometry().PointCount(), 5);
  EXPECT_FALSE(area->IntersectsArea(*hole)) << "the island fills the hole exactly";
  auto whole = topology.BuildAreaFeature(Feature(3, {Use(1), Use(2), Use(3), Use(4)}));
  EXPECT_TRUE(whole->IntersectsArea(*hole));
}

// How two areas relate decides whether an obstruction's area lies in a depth area: their insides
// must meet. Areas whose rings coincide (a foul area drawn on the ring of its depth area, edge
// for edge or with extra vertices along it) meet although no vertex of either lies strictly
// inside the other and no edges cross; areas that only touch from outside never meet.
TEST_F(TopologyTest, AreasMeetWhenTheirInsidesDo) {
  Squares();  // edges 1..4: the square (0,0)-(10,10)
  // Each ring one closed edge: its first point is the node it starts and ends at.
  uint32_t next = 100;
  auto ring = [&](std::vector<int32_t> points) {
    const uint32_t id = next++;
    Node(id, points[0], points[1]);
    Edge(id, id, id, std::vector<int32_t>(points.begin() + 2, points.end()));
    return id;
  };
  const uint32_t square = ring({0, 0, 10, 0, 10, 10, 0, 10});
  const struct {
    const char* relation;
    std::vector<uint32_t> edges;  // the other area's edges
    bool meet;
  } cases[] = {
      {"identical, the same edges", {1, 2, 3, 4}, true},
      {"identical, another edge", {ring({0, 0, 10, 0, 10, 10, 0, 10})}, true},
      {"identical with vertices along its sides", {ring({0, 0, 5, 0, 10, 0, 10, 10, 5, 10, 0, 10})}, true},
      {"inside, sharing an edge", {ring({0, 0, 10, 0, 10, 5, 0, 5})}, true},
      {"inside, sharing three sides", {ring({0, 0, 10, 0, 10, 10, 0, 10, 0, 5, 5, 5, 5, 4, 0, 4})}, true},
      {"touching at one vertex", {ring({10, 10, 20, 10, 20, 20, 10, 20})}, false},
      {"sharing one edge from outside", {ring({10, 0, 20, 0, 20, 10, 10, 10})}, false},
      {"crossing", {ring({5, 5, 15, 5, 15, 15, 5, 15})}, true},
      {"apart", {ring({20, 20, 30, 20, 30, 30, 20, 30})}, false},
  };
  const uint32_t sliver = ring({0, 0, 1000, 0, 0, 1});
  const uint32_t sameSliver = ring({0, 0, 1000, 0, 0, 1});
  topology.Build(reader);
  auto area = [&](const std::vector<uint32_t>& edges) {
    std::vector<S57SpatialPointer> pointers;
    for (uint32_t edge : edges) pointers.push_back(Use(edge));
    return topology.BuildAreaFeature(Feature(3, pointers));
  };
  auto first = area({square});
  ASSERT_NE(first, nullptr);
  for (const auto& c : cases) {
    auto other = area(c.edges);
    ASSERT_NE(other, nullptr) << c.relation;
    EXPECT_EQ(first->IntersectsArea(*other), c.meet) << c.relation;
    EXPECT_EQ(other->IntersectsArea(*first), c.meet) << c.relation << ", the other way round";
  }
  // A ring one unit high still has an inside to find.
  auto thin = area({sliver});
  auto sameThin = area({sameSliver});
  EXPECT_TRUE(thin->IntersectsArea(*sameThin));
}

}  // namespace
