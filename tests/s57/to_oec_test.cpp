// Feature building on a small cell made for the purpose: which records become features, what is
// sent for rules, how reply positions file features into layers, and the extension records of
// the special classes.
#include "s57/to_oec.h"

#include <gtest/gtest.h>

#include <cmath>

#include "presentation/presentation_rule.h"
#include "s57/s57_reader.h"
#include "tests/s57/s57_cell_builder.h"
#include "tests/s57/s57_test_data.h"
#include "tests/s57/to_oec_support.h"

namespace {

using namespace Tavrik;
using namespace TavrikTest;

// Class and attribute codes of the S-57 catalogue.
constexpr uint16_t kBCNLAT = 7, kBOYLAT = 17, kDEPARE = 42, kDEPCNT = 43, kLNDARE = 71, kLIGHTS = 75,
                   kOBSTRN = 86, kSOUNDG = 129, kTOPMAR = 144, kWRECKS = 159, kAggregate = 400;
constexpr uint16_t kDRVAL1 = 87, kSCAMIN = 133, kSECTR1 = 136, kSECTR2 = 137, kTOPSHP = 171, kVALDCO = 174;

constexpr uint8_t kIsolated = 110, kConnected = 120, kEdge = 130;
constexpr uint8_t kInsert = 1;
constexpr int32_t kComf = 10000000;
constexpr int32_t kSomf = 10;

// Rules of the hand-made reply, by 1-based position.
enum RuleNumber : int32_t { kNoRule = 0, kTopmarRule = 1, kLightsRule, kObstrnRule, kDepareRule, kPlainRule, kWrecksRule };
constexpr int32_t kRuleCount = 6;
constexpr int32_t kBeyondRules = 99;

TestPointer Node(uint8_t rcnm, uint32_t rcid) { return TestPointer{rcnm, rcid}; }
TestPointer EdgeEnd(uint32_t node, uint8_t topi) { return TestPointer{kConnected, node, 255, 255, topi, 255}; }
TestPointer Use(uint32_t edge, uint8_t ornt = 1, uint8_t usag = 1) { return TestPointer{kEdge, edge, ornt, usag}; }

// A feature record with its group given (the builder's own writes group 2).
void AddGroupedFeature(S57CellBuilder& cell, uint32_t rcid, uint8_t prim, uint8_t grup, uint16_t objl,
                       const std::vector<TestAttribute>& attributes, const std::vector<TestPointer>& spatial) {
  RecordSpec r;
  r.fields.push_back({"0001", S57CellBuilder::Id(50000 + rcid)});
  r.fields.push_back({"FRID", Field(U8(100) + U32(rcid) + U8(prim) + U8(grup) + U16(objl) + U16(1) + U8(kInsert))});
  r.fields.push_back({"FOID", Field(U16(550) + U32(rcid + 1000) + U16(1))});
  if (!attributes.empty()) r.fields.push_back({"ATTF", S57CellBuilder::Attributes(attributes)});
  Bytes fspt;
  for (const TestPointer& p : spatial) fspt += U8(p.rcnm) + U32(p.rcid) + U8(p.ornt) + U8(p.usag) + U8(p.mask);
  r.fields.push_back({"FSPT", Field(fspt)});
  cell.AddRecord(std::move(r));
}

// Positions in units of 1e-7 degree; at the equator one unit is about 1.1 cm.
constexpr int32_t kBuoyX = 0, kBeaconX = 1000, kNearBeaconX = 1045, kFarX = 5000;

// The features, in record order, with the rule positions the hand-made reply gives them.
struct Planned {
  uint32_t rcid;
  int32_t a, b;
};

void WriteTestCell(const std::filesystem::path& path) {
  S57CellBuilder cell;
  cell.AddDsid(1, "TESTCELL.000", "3", "");
  cell.AddDspm(kComf, kSomf);
  cell.AddVector(kIsolated, 1, 1, kInsert, {kBuoyX, 0});
  cell.AddVector(kIsolated, 2, 1, kInsert, {kBeaconX, 0});
  cell.AddVector(kIsolated, 4, 1, kInsert, {kNearBeaconX, 0});
  cell.AddVector(kIsolated, 5, 1, kInsert, {kFarX, 0});
  cell.AddVector(kIsolated, 6, 1, kInsert, {150000, 150000, 52, 160000, 150000, 31, 170000, 150000, 75}, true);
  cell.AddVector(kIsolated, 7, 1, kInsert, {20000, 20000});
  cell.AddVector(kIsolated, 8, 1, kInsert, {200000, 200000});  // inside the depth area
  cell.AddVector(kIsolated, 9, 1, kInsert, {200000, 100000});  // on its lower edge
  // A depth area (edges 1-4) and a land area sharing edge 2 with it (edges 5-7 and 2 reversed).
  const std::vector<std::pair<int32_t, int32_t>> corners = {
      {100000, 100000}, {300000, 100000}, {300000, 300000}, {100000, 300000}, {500000, 100000}, {500000, 300000},
      {200000, 250000}, {200000, 400000}};
  for (uint32_t n = 0; n < corners.size(); ++n)
    cell.AddVector(kConnected, 11 + n, 1, kInsert, {corners[n].first, corners[n].second});
  const std::vector<std::pair<uint32_t, uint32_t>> edges = {{11, 12}, {12, 13}, {13, 14}, {14, 11},
                                                            {12, 15}, {15, 16}, {16, 13}, {17, 18}};
  for (uint32_t e = 0; e < edges.size(); ++e)
    cell.AddVector(kEdge, 21 + e, 1, kInsert, {}, false, {EdgeEnd(edges[e].first, 1), EdgeEnd(edges[e].second, 2)});

  const TestAttribute shape{kTOPSHP, "1"};
  cell.AddFeature(100, 1, kBOYLAT, 1, kInsert, {}, {Node(kIsolated, 1)});
  cell.AddFeature(101, 1, kBOYLAT, 1, kInsert, {}, {Node(kIsolated, 5)});
  cell.AddFeature(102, 1, kBOYLAT, 1, kInsert, {{kSCAMIN, "+25000"}}, {Node(kIsolated, 7)});
  cell.AddFeature(103, 1, kBCNLAT, 1, kInsert, {}, {Node(kIsolated, 2)});
  cell.AddFeature(110, 1, kTOPMAR, 1, kInsert, {shape}, {Node(kIsolated, 1)});  // on the buoy
  cell.AddFeature(111, 1, kTOPMAR, 1, kInsert, {shape}, {Node(kIsolated, 4)});  // 0.5 m from the beacon
  cell.AddFeature(112, 1, kTOPMAR, 1, kInsert, {shape}, {Node(kIsolated, 5)});  // on buoy 101, positions name no rule
  cell.AddFeature(113, 1, kTOPMAR, 1, kInsert, {}, {Node(kIsolated, 1)});       // no TOPSHP
  cell.AddFeature(120, 1, kLIGHTS, 1, kInsert, {{kSECTR1, "370"}, {kSECTR2, "-30"}}, {Node(kIsolated, 7)});
  cell.AddFeature(121, 1, kLIGHTS, 1, kInsert, {{kSECTR1, "10"}}, {Node(kIsolated, 7)});
  cell.AddFeature(122, 1, kLIGHTS, 1, kInsert, {}, {Node(kIsolated, 7)});
  cell.AddFeature(123, 1, kLIGHTS, 1, kInsert, {}, {Node(kIsolated, 4)});  // alone at its position
  cell.AddFeature(130, 1, kOBSTRN, 1, kInsert, {}, {Node(kIsolated, 8)});
  cell.AddFeature(131, 1, kOBSTRN, 1, kInsert, {}, {Node(kIsolated, 9)});
  cell.AddFeature(140, 1, kSOUNDG, 1, kInsert, {}, {Node(kIsolated, 6)});
  cell.AddFeature(141, 1, kSOUNDG, 1, kInsert, {}, {Node(kIsolated, 6), Node(kIsolated, 6)});  // two pointers
  cell.AddFeature(142, 1, kSOUNDG, 1, kInsert, {}, {Node(kIsolated, 1)});                      // a 2-D node
  cell.AddFeature(150, 2, kDEPCNT, 1, kInsert, {{kVALDCO, "10"}}, {Use(21)});
  cell.AddFeature(151, 2, kDEPCNT, 1, kInsert, {}, {Use(21), Use(99)});  // an edge no record supplies
  cell.AddFeature(152, 2, kOBSTRN, 1, kInsert, {}, {Use(28)});  // leaves the depth area
  cell.AddFeature(153, 2, kWRECKS, 1, kInsert, {}, {Use(28)});
  AddGroupedFeature(cell, 160, 3, 1, kDEPARE, {{kDRVAL1, "5"}}, {Use(21), Use(22), Use(23), Use(24)});
  AddGroupedFeature(cell, 161, 3, 1, kLNDARE, {}, {Use(25), Use(26), Use(27), Use(22, 2)});
  cell.AddFeature(170, 255, kAggregate, 1, kInsert, {});
  cell.WriteTo(path);
}

// Positions per group, in the order of the features that are built.
std::vector<int32_t> PlannedPositions() {
  return {
      // points: three buoys, the beacon, four topmarks, four lights, two obstructions
      kPlainRule, kNoRule, kPlainRule, kNoRule, kPlainRule, kNoRule, kPlainRule, kNoRule,
      kTopmarRule, kNoRule, kNoRule, kTopmarRule, kNoRule, kBeyondRules, kTopmarRule, kNoRule,
      kLightsRule, kNoRule, kLightsRule, kNoRule, kLightsRule, kNoRule, kLightsRule, kNoRule,
      kNoRule, kObstrnRule, kNoRule, kObstrnRule,
      // the sounding
      kPlainRule, kNoRule,
      // the contour and the obstruction and wreck lines
      kPlainRule, kObstrnRule, kWrecksRule,
      // the depth area and the land area
      kDepareRule, kNoRule, kPlainRule, kNoRule};
}

class ToOecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!globals_.Ready()) GTEST_SKIP() << "the dictionary or the presentation library was not built";
    WriteTestCell(folder_.Path() / "TESTCELL.000");
    ASSERT_TRUE(reader_.ReadCell((folder_.Path() / "TESTCELL.000").string(), false));
  }

  std::vector<ServiceRule> Rules() const {
    const auto& library = globals_.Library();
    return {ServiceRule{4, 'O', 1, 21010, ProcedureList(24, library)},
            ServiceRule{8, 'O', 1, 27070, ProcedureList(7, library)},
            ServiceRule{4, 'O', 1, 34050, ProcedureList(9, library)},
            ServiceRule{1, 'O', 1, 13030, ProcedureList(3, library)},
            ServiceRule{5, 'O', 2, 31010, {}},
            ServiceRule{4, 'O', 1, 34050, ProcedureList(28, library)}};
  }

  const S57Feature* PointWithFidn(const ToOEC& converter, uint32_t rcid) const {
    for (const auto& f : converter.pointFeatures)
      if (static_cast<uint32_t>(f->lnam) == rcid + 1000) return f.get();
    return nullptr;
  }

  ConverterGlobals globals_;
  TempFolder folder_;
  S57Reader reader_{&g_dictionary, 0};
};

TEST_F(ToOecTest, RecordsBecomeFeaturesAndOnlyLocatedOnesAreSent) {
  ToOEC converter(false);
  ASSERT_TRUE(converter.BuildGeometry(reader_));
  EXPECT_EQ(converter.pointFeatures.size(), 14u);
  ASSERT_EQ(converter.soundingFeatures.size(), 1u) << "a sounding with two pointers or a 2-D node is dropped";
  EXPECT_EQ(converter.soundingFeatures[0]->soundings->Count(), 3);
  EXPECT_EQ(converter.lineFeatures.size(), 3u) << "a line naming a missing edge is dropped";
  EXPECT_EQ(converter.areaFeatures.size(), 2u);
  ASSERT_EQ(converter.plainFeatures.size(), 1u);
  EXPECT_EQ(converter.plainFeatures[0]->objl, kAggregate);

  const std::vector<uint8_t> payload = converter.RulePayload(8);
  const auto parsed = ParseRulePayload(payload.data(), payload.size());
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->productSpecification, 8);
  EXPECT_EQ(parsed->groups[0].size(), 14u);
  EXPECT_EQ(parsed->groups[1].size(), 1u);
  EXPECT_EQ(parsed->groups[2].size(), 3u);
  EXPECT_EQ(parsed->groups[3].size(), 2u) << "the feature without geometry is not sent";
  EXPECT_EQ(parsed->groups[0][4].classCode, kTOPMAR);
  ASSERT_EQ(parsed->groups[0][4].attributes.size(), 1u);
  EXPECT_EQ(parsed->groups[0][4].attributes[0], (std::pair<int32_t, std::string>{kTOPSHP, "1"}));
  EXPECT_EQ(parsed->groups[3][0].attributes[0].second, "5");
}

TEST_F(ToOecTest, ReplyPositionsFileFeaturesIntoLayers) {
  ToOEC converter(false);
  ASSERT_TRUE(converter.BuildGeometry(reader_));
  ASSERT_TRUE(converter.ApplyRules(1, ReplyRecords(Rules(), PlannedPositions())));
  ASSERT_EQ(converter.rules.size(), static_cast<size_t>(kRuleCount));
  EXPECT_EQ(converter.header.product, 1);

  // Two buoys with equal rules, SCAMIN, PRIM and GRUP share a tree; a third differing only in
  // SCAMIN gets its own.
  const auto* first = LayerOf(converter, PointWithFidn(converter, 100));
  const auto* second = LayerOf(converter, PointWithFidn(converter, 101));
  const auto* scaled = LayerOf(converter, PointWithFidn(converter, 102));
  ASSERT_TRUE(first && second && scaled);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, scaled);
  EXPECT_EQ(scaled->scamin, 25000);
  EXPECT_EQ(first->classCode, kBOYLAT);
  EXPECT_EQ(first->ruleA, kPlainRule);
  EXPECT_EQ(first->prim, 1);
  EXPECT_EQ(first->grup, 2);
  // Positions that name no rule still key the layer as received.
  const auto* unnamed = LayerOf(converter, PointWithFidn(converter, 112));
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->ruleA, kNoRule);
  EXPECT_EQ(unnamed->ruleB, kBeyondRules);

  // One leaf per sounding, all in the sounding's layer.
  const auto& soundingTree = *converter.layers.at(*LayerOf(converter, converter.soundingFeatures[0].get()));
  EXPECT_EQ(soundingTree.Root().ChildCount(), 3);
  const auto* line = LayerOf(converter, converter.lineFeatures[0].get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->ruleB, 0);
  EXPECT_EQ(line->prim, 2);

  // The layers are ordered by class first; keys are distinct and counted.
  EXPECT_EQ(converter.layerCount, static_cast<int32_t>(converter.layers.size()));
  int32_t previousClass = -1;
  for (const auto& [key, tree] : converter.layers) {
    EXPECT_GE(key.classCode, previousClass);
    previousClass = key.classCode;
  }

  // The rule block holds the rules in reply order: seven head bytes, then the stored list.
  ASSERT_GE(converter.ruleBlock.size(), 7u);
  EXPECT_EQ(converter.ruleBlockSize, static_cast<int32_t>(converter.ruleBlock.size()));
  EXPECT_EQ(converter.ruleBlock[0], 4);
  EXPECT_EQ(converter.ruleBlock[1], 'O');
  EXPECT_EQ(converter.ruleBlock[2], 1);
  EXPECT_EQ(converter.ruleBlock[3] | converter.ruleBlock[4] << 8 | converter.ruleBlock[5] << 16, 21010);
}

TEST_F(ToOecTest, SpecialClassesGetTheirExtensionRecords) {
  ToOEC converter(false);
  ASSERT_TRUE(converter.BuildGeometry(reader_));
  ASSERT_TRUE(converter.ApplyRules(1, ReplyRecords(Rules(), PlannedPositions())));
  const auto record = [&](uint32_t rcid) { return converter.FindGeomExt(*PointWithFidn(converter, rcid)); };

  // Topmarks: on a buoy 1, half a metre from a beacon 0; without rule or TOPSHP nothing.
  ASSERT_NE(record(110), nullptr);
  EXPECT_EQ(static_cast<const GeomExtByte*>(record(110))->value, 1);
  ASSERT_NE(record(111), nullptr);
  EXPECT_EQ(static_cast<const GeomExtByte*>(record(111))->value, 0);
  EXPECT_EQ(record(112), nullptr);
  EXPECT_EQ(record(113), nullptr);

  // Three lights on one node list the other two; sectors are brought into [0, 360).
  const auto* light = dynamic_cast<const GeomExtPoints*>(record(120));
  ASSERT_NE(light, nullptr);
  ASSERT_EQ(light->pairs.size(), 2u);
  EXPECT_EQ(light->pairs[0].first, 10.0);
  EXPECT_TRUE(IsGeomExtMissing(light->pairs[0].second));
  EXPECT_TRUE(IsGeomExtMissing(light->pairs[1].first));
  const auto* second = dynamic_cast<const GeomExtPoints*>(record(121));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->pairs[0], (std::pair<double, double>{10.0, 330.0}));
  EXPECT_EQ(record(123), nullptr) << "a light alone at its position";

  // The obstruction inside the depth area gets its DRVAL1; the one on its edge is in no area.
  const auto* inside = dynamic_cast<const GeomExtPairs*>(record(130));
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(inside->flag, 0);
  EXPECT_EQ(inside->values, (std::vector<double>{5.0}));
  EXPECT_EQ(record(131), nullptr);
  // A line is tested with the line rule; a wreck line gets nothing even when its rule calls WRECKS.
  const auto* line = dynamic_cast<const GeomExtPairs*>(converter.FindGeomExt(*converter.lineFeatures[1]));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->values, (std::vector<double>{5.0}));
  EXPECT_EQ(converter.FindGeomExt(*converter.lineFeatures[2]), nullptr);

  // The depth area: edge 0 shared with the contour (its VALDCO), edge 1 with the land area.
  const auto* edges = dynamic_cast<const GeomExtFlags*>(converter.FindGeomExt(*converter.areaFeatures[0]));
  ASSERT_NE(edges, nullptr);
  EXPECT_EQ(edges->edgeCount, 4);
  EXPECT_EQ(edges->nibbles, (std::vector<uint8_t>{0x41, 0x00}));
  EXPECT_EQ(edges->values, (std::vector<double>{10.0}));
  EXPECT_EQ(converter.FindGeomExt(*converter.areaFeatures[1]), nullptr) << "its rule calls no procedure";
}

TEST_F(ToOecTest, AReplyWithoutRulesNamesNoRule) {
  ToOEC converter(false);
  ASSERT_TRUE(converter.BuildGeometry(reader_));
  ASSERT_TRUE(converter.ApplyRules(1, ReplyRecords({}, PlannedPositions())));
  EXPECT_TRUE(converter.rules.empty());
  EXPECT_TRUE(converter.ruleBlock.empty());
  EXPECT_TRUE(converter.geomExt.empty());
  EXPECT_FALSE(converter.layers.empty());
}

TEST_F(ToOecTest, ShortOrBrokenRepliesEmptyTheConverter) {
  const std::vector<uint8_t> good = ReplyRecords(Rules(), PlannedPositions());
  std::vector<ServiceRule> broken = Rules();
  broken[0].instructions.push_back(kInstSY);  // a symbol instruction without its body
  const std::vector<std::vector<uint8_t>> bad = {
      {}, {1, 0, 0}, std::vector<uint8_t>(good.begin(), good.end() - 1), ReplyRecords(broken, PlannedPositions())};
  for (const auto& records : bad) {
    ToOEC converter(false);
    ASSERT_TRUE(converter.BuildGeometry(reader_));
    EXPECT_FALSE(converter.ApplyRules(1, records)) << records.size() << " bytes";
    EXPECT_TRUE(converter.pointFeatures.empty());
    EXPECT_TRUE(converter.layers.empty());
    EXPECT_TRUE(converter.topology.edgeGeoms.empty());
  }
  // Bytes after the last position are ignored.
  std::vector<uint8_t> longer = good;
  longer.insert(longer.end(), {1, 2, 3});
  ToOEC converter(false);
  ASSERT_TRUE(converter.BuildGeometry(reader_));
  EXPECT_TRUE(converter.ApplyRules(1, longer));
}

TEST_F(ToOecTest, HeaderAndExtentFollowTheCell) {
  for (const bool sphere : {false, true}) {
    ToOEC converter(sphere);
    ASSERT_TRUE(converter.BuildGeometry(reader_));
    EXPECT_EQ(converter.sphere, sphere ? 1 : 0);
    EXPECT_EQ(converter.header.name, "TESTCELL.000");
    EXPECT_EQ(converter.header.edition, 3);
    EXPECT_EQ(converter.header.update, 0) << "an empty UPDN";
    EXPECT_EQ(converter.header.somf, kSomf);
    EXPECT_EQ(converter.header.agency, 550);
    EXPECT_EQ(converter.comf, static_cast<uint32_t>(kComf));
    EXPECT_EQ(converter.cellExtent, (IntRect{0, 0, 500000, 400000}));
    MercatorProjection projection;
    if (sphere) projection.SetSphere();
    double x = 0, y = 0;
    projection.Forward(0.05, 0.04, x, y);
    EXPECT_EQ(converter.header.extent[0], 0.0);
    EXPECT_EQ(converter.header.extent[1], 0.0);
    EXPECT_NEAR(converter.header.extent[2], x, 1e-6);
    EXPECT_NEAR(converter.header.extent[3], y, 1e-6);
    // Converted geometry: a corner of the land area in centimetres.
    projection.Forward(0.05, 0.03, x, y);
    EXPECT_EQ(converter.topology.edgeGeoms.at(26)->points.back(),
              (IntPoint{static_cast<int32_t>(std::lround(x * 100)), static_cast<int32_t>(std::lround(y * 100))}));
  }
}

TEST_F(ToOecTest, ACellWithoutCoordinateFactorIsRefused) {
  reader_.dspm.COMF = 0;
  ToOEC converter(false);
  EXPECT_FALSE(converter.BuildGeometry(reader_));
  EXPECT_TRUE(converter.pointFeatures.empty());
  EXPECT_TRUE(converter.topology.isolatedPoints.empty());
}

}  // namespace
