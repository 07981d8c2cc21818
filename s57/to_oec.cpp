// Feature building: from the decoded cell to features with geometry, their rules from the chart
// service, the layers with their trees and the header of the cell.
#include "s57/to_oec.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "presentation/inst_list.h"
#include "presentation/presentation_library.h"
#include "presentation/presentation_rule.h"
#include "s57/chart_rule_request.h"
#include "s57/chart_rule_request_format.h"
#include "s57/decimal_prefix.h"
#include "s57/feature_left_out.h"
#include "s57/layer_fill.h"
#include "s57/oec_writer.h"
#include "core/parallel_runs.h"
#include "s57/s57_reader.h"
#include "store/s57_dictionary.h"

namespace Tavrik {
namespace {

// PRIM values of feature records.
constexpr uint8_t kPrimPoint = 1;
constexpr uint8_t kPrimLine = 2;
constexpr uint8_t kPrimArea = 3;
constexpr uint8_t kPrimNone = 255;

// Threads that build features at most, and the feature records each further thread must have:
// US4MD81M's 7,300 records took about 6 ms on one thread; a thread's start costs about as much as
// building a few hundred records, and the joined lists are a copy of pointers.
constexpr size_t kMaxBuildThreads = 4;
constexpr size_t kRecordsPerBuildThread = 1'000;

// The attribute count of a feature entry in the request is a uint16.
constexpr size_t kMaxRequestAttributes = 0xFFFF;

IntRect PointBox(int32_t x, int32_t y) noexcept { return IntRect{x, y, x, y}; }

void Widen(IntRect& extent, const IntRect& box, bool& first) noexcept {
  if (first) {
    extent = box;
    first = false;
    return;
  }
  extent.minX = std::min(extent.minX, box.minX);
  extent.minY = std::min(extent.minY, box.minY);
  extent.maxX = std::max(extent.maxX, box.maxX);
  extent.maxY = std::max(extent.maxY, box.maxY);
}

template <class Feature>
void AppendGroup(std::vector<uint8_t>& payload, RuleGroup group,
                 const std::vector<std::unique_ptr<Feature>>& features) {
  AppendRuleGroupCount(payload, static_cast<int32_t>(features.size()));
  for (const auto& feature : features) {
    // Values too long for their length field cannot be sent; they are left out of the count.
    size_t count = 0;
    for (const S57Attribute& attribute : feature->attributes)
      if (attribute.ATVL.size() <= kMaxRuleAttributeBytes && count < kMaxRequestAttributes) ++count;
    AppendRuleFeatureHead(payload, group, feature->objl, static_cast<uint16_t>(count));
    size_t sent = 0;
    for (const S57Attribute& attribute : feature->attributes) {
      if (sent == count) break;
      if (AppendRuleAttribute(payload, attribute.ATTL, attribute.ATVL)) ++sent;
    }
  }
}

// Gives a built feature its attributes and appends it to its list; false for a record that
// built nothing.
template <class Feature>
bool Keep(std::unique_ptr<Feature> feature, const S57FeatureRecord& record,
          std::vector<std::unique_ptr<Feature>>& list) {
  if (!feature) return false;
  CopyAttributes(record, *feature);
  list.push_back(std::move(feature));
  return true;
}

}  // namespace

ToOEC::FeatureLeaf::FeatureLeaf(const S57Feature& leafFeature, int32_t soundingIndex, const IntRect& bounds)
    : Node(RStar::kLeaf, kTreeDimensions, kTreeCapacity), feature(&leafFeature), sounding(soundingIndex) {
  box[0] = {bounds.minX, bounds.maxX};
  box[1] = {bounds.minY, bounds.maxY};
}

ToOEC::FPNode::FPNode(const S57FeatureP& point) : FeatureLeaf(point, -1, PointBox(point.point->x, point.point->y)) {}

ToOEC::FSNode::FSNode(const S57FeatureS& sounding, int32_t index)
    : FeatureLeaf(sounding, index,
                  PointBox(sounding.soundings->soundings[static_cast<size_t>(index)].x,
                           sounding.soundings->soundings[static_cast<size_t>(index)].y)) {}

ToOEC::FLNode::FLNode(const S57FeatureL& line) : FeatureLeaf(line, -1, line.bounds) {}

ToOEC::FANode::FANode(const S57FeatureA& area) : FeatureLeaf(area, -1, area.bounds) {}

ToOEC::ToOEC(bool sphereProjection)
    : sphere(sphereProjection ? 1 : 0), dictionary(&g_dictionary), library(g_presentationLibrary) {
  if (sphereProjection) {
    projection.SetSphere();
  } else {
    projection.SetWgs84();
  }
  projection.SetTrueScaleLatitude(0.0);
}

ToOEC::~ToOEC() { Clear(); }

void ToOEC::Clear() {
  // Trees and extension records name features; they go before the features, and the features
  // before the geometry they point into.
  layers.clear();
  header.Clear();
  geomExt.clear();
  depthContextsAhead.clear();
  soundingTreesAhead.clear();
  sharedEdges.clear();
  floatingAids.clear();
  beacons.clear();
  lights.clear();
  depthAreas.clear();
  depthAreaGrid.Clear();
  pointFeatures.clear();
  soundingFeatures.clear();
  lineFeatures.clear();
  areaFeatures.clear();
  plainFeatures.clear();
  leftOut.clear();
  topology.Reset();
  cellExtent = IntRect{};
  comf = 0;
  rules.clear();
  ruleBlock.clear();
  ruleBlockSize = 0;
  layerCount = 0;
}

bool ToOEC::BuildFeatures(const S57Reader& reader, uint8_t productSpec, HttpCli& client,
                          const std::string& workspaceName, const std::string& userName, uint64_t passwordHash) {
  if (!BuildTopology(reader)) return false;
  // Which records build a feature, and so the payload, depends on coordinates only where area
  // edges chain into rings by their end points. When the conversion keeps apart every two nodes
  // that the file keeps apart, the features built before it are those built after it, and the
  // request leaves before the conversion; the features' bounds follow once the edges are converted.
  const bool featuresFirst = topology.NodesStayApart(projection, reader.dspm.COMF);
  std::vector<uint8_t> records;
  int32_t result = kRulesExchangeFailed;
  std::exception_ptr failure;
  // The request (making the payload and compressing it, then waiting for the service) runs beside
  // the conversion, the class sets and the containment tests, which need no rules. The thread
  // reads only the features' classes and attributes, and touches the client and these locals.
  std::thread request;
  const auto startRequest = [&] {
    request = std::thread([&] {
      try {
        const std::vector<uint8_t> payload = RulePayload(productSpec);
        result = ChartRuleRequest::RequestRules(client, workspaceName, userName, passwordHash, payload.data(),
                                                payload.size(), &records);
      } catch (...) {
        failure = std::current_exception();
      }
    });
  };
  try {
    if (featuresFirst) {
      BuildFeatureList(reader);
      startRequest();
    }
    topology.Convert(projection, reader.dspm.COMF);
    if (featuresFirst) {
      BoundLinesAndAreas();
    } else {
      BuildFeatureList(reader);
      startRequest();
    }
    IndexSpecialClasses();
    WorkOutDepthContextsAhead();
    FillSoundingTreesAhead();
  } catch (...) {
    if (request.joinable()) request.join();
    Clear();
    throw;
  }
  request.join();
  if (failure) {
    Clear();
    std::rethrow_exception(failure);
  }
  if (result != kRulesSucceeded) {
    Clear();
    return false;
  }
  return ApplyRules(productSpec, records);
}

bool ToOEC::BuildGeometry(const S57Reader& reader) {
  if (!BuildTopology(reader)) return false;
  topology.Convert(projection, reader.dspm.COMF);
  BuildFeatureList(reader);
  IndexSpecialClasses();
  return true;
}

bool ToOEC::BuildTopology(const S57Reader& reader) {
  Clear();
  topology.Build(reader);
  // A cell without a coordinate factor has no meaningful coordinates: nothing can be placed.
  if (reader.dspm.COMF <= 0) {
    Clear();
    return false;
  }
  comf = static_cast<uint32_t>(reader.dspm.COMF);
  ComputeCellExtent();
  FillHeader(reader);
  return true;
}

void ToOEC::BoundLinesAndAreas() {
  for (const auto& line : lineFeatures) line->bounds = VectorTopology::BoundsOf(line->edges);
  for (const auto& area : areaFeatures) area->bounds = VectorTopology::BoundsOf(area->edges);
}

void ToOEC::ComputeCellExtent() {
  bool first = true;
  cellExtent = IntRect{};
  for (const auto& [rcid, point] : topology.isolatedPoints) Widen(cellExtent, PointBox(point->x, point->y), first);
  for (const auto& [rcid, point] : topology.connectedPoints) Widen(cellExtent, PointBox(point->x, point->y), first);
  for (const auto& [rcid, set] : topology.soundingSets)
    for (const SoundingPoint& sounding : set->soundings) Widen(cellExtent, PointBox(sounding.x, sounding.y), first);
  for (const auto& [rcid, edge] : topology.edgeGeoms) Widen(cellExtent, edge->bounds, first);
}

void ToOEC::FillHeader(const S57Reader& reader) {
  const double factor = static_cast<double>(comf);
  projection.Forward(cellExtent.minX / factor, cellExtent.minY / factor, header.extent[0], header.extent[1]);
  projection.Forward(cellExtent.maxX / factor, cellExtent.maxY / factor, header.extent[2], header.extent[3]);
  header.name = reader.dsid.DSNM;
  header.edition = static_cast<uint16_t>(DecimalPrefixValue(reader.dsid.EDTN));
  header.update = static_cast<uint16_t>(DecimalPrefixValue(reader.dsid.UPDN));
  header.updateDate = reader.dsid.UADT;
  header.issueDate = reader.dsid.ISDT;
  header.verticalDatum = reader.dspm.VDAT;
  header.soundingDatum = reader.dspm.SDAT;
  header.scale = reader.dspm.CSCL;
  header.somf = reader.dspm.SOMF;
  header.agency = static_cast<uint16_t>(reader.dsid.AGEN);
  header.usage = reader.dsid.INTU;
}

// The features of one run of feature records, in record order.
struct ToOEC::BuiltFeatures {
  std::vector<std::unique_ptr<S57FeatureP>> points;
  std::vector<std::unique_ptr<S57FeatureS>> soundings;
  std::vector<std::unique_ptr<S57FeatureL>> lines;
  std::vector<std::unique_ptr<S57FeatureA>> areas;
  std::vector<std::unique_ptr<S57FeatureN>> plain;
  std::map<std::pair<int32_t, std::string>, int32_t> leftOut;
};

void ToOEC::BuildFeatureRun(const S57Reader& reader, size_t begin, size_t end, BuiltFeatures& built) const {
  for (size_t i = begin; i < end; ++i) {
    const S57FeatureRecord& record = *reader.features[i];
    bool kept = false;
    switch (record.PRIM) {
      case kPrimPoint:
        // A sounding record that does not resolve to a sounding set is dropped, never made a point.
        if (record.OBJL == kSoundingClass) {
          kept = Keep(topology.BuildSoundingFeature(record), record, built.soundings);
        } else {
          kept = Keep(topology.BuildPointFeature(record), record, built.points);
        }
        break;
      case kPrimLine:
        kept = Keep(topology.BuildLineFeature(record), record, built.lines);
        break;
      case kPrimArea:
        kept = Keep(topology.BuildAreaFeature(record), record, built.areas);
        break;
      case kPrimNone:
        kept = Keep(std::make_unique<S57FeatureN>(), record, built.plain);
        break;
      default:
        break;
    }
    if (!kept) ++built.leftOut[{record.OBJL, LeftOutReason(record, topology)}];
  }
}

void ToOEC::BuildFeatureList(const S57Reader& reader) {
  // Each record builds its feature from the shared geometry alone, so runs of records are built
  // on several threads and their lists joined in run order: the record order, as one thread
  // would have built them.
  const size_t records = reader.features.size();
  const size_t threads =
      std::clamp<size_t>(std::min<size_t>(records / kRecordsPerBuildThread, std::thread::hardware_concurrency()), 1,
                         kMaxBuildThreads);
  const auto runs = EqualRuns(records, threads, [](size_t) { return size_t{1}; });
  std::vector<BuiltFeatures> built(runs.size() - 1);
  RunInParallel(runs, [&](size_t run, size_t begin, size_t end) { BuildFeatureRun(reader, begin, end, built[run]); });
  const auto join = [](auto& into, auto& from) {
    for (auto& feature : from) into.push_back(std::move(feature));
  };
  for (BuiltFeatures& run : built) {
    join(pointFeatures, run.points);
    join(soundingFeatures, run.soundings);
    join(lineFeatures, run.lines);
    join(areaFeatures, run.areas);
    join(plainFeatures, run.plain);
    for (const auto& [classAndWhy, count] : run.leftOut) leftOut[classAndWhy] += count;
  }
}

std::vector<uint8_t> ToOEC::RulePayload(uint8_t productSpec) const {
  std::vector<uint8_t> payload{productSpec};
  AppendGroup(payload, RuleGroup::Points, pointFeatures);
  AppendGroup(payload, RuleGroup::Soundings, soundingFeatures);
  AppendGroup(payload, RuleGroup::Lines, lineFeatures);
  AppendGroup(payload, RuleGroup::Areas, areaFeatures);
  return payload;
}

bool ToOEC::ReadRules(const std::vector<uint8_t>& records) {
  const std::array<size_t, kRuleGroupCount> counts = {pointFeatures.size(), soundingFeatures.size(),
                                                      lineFeatures.size(), areaFeatures.size()};
  auto reply = ParseRuleReply(records.data(), records.size(), counts);
  if (!reply) return false;
  RuleSet& ruleSet = GetRuleSet();
  for (const ServiceRule& received : reply->rules) {
    auto rule = std::make_unique<PresentationRule>();
    rule->displayPriority = received.displayPriority;
    rule->radarFlag = received.radarFlag;
    rule->displayCategory = received.displayCategory;
    rule->viewingGroup = received.viewingGroup;
    // A list that runs past its bytes is a broken reply, not a rule without portrayal.
    if (!ReadInstList(rule->instructions, received.instructions.data(), received.instructions.size(), library))
      return false;
    rules.push_back(ruleSet.Intern(std::move(rule)));
  }

  // The leaves are made in feature order and each layer's tree is filled afterwards, several
  // layers at once: a tree's shape depends only on the order of its own insertions, which stays
  // the feature order.
  LayerFill fill;
  const auto& points = reply->positions[static_cast<size_t>(RuleGroup::Points)];
  for (size_t i = 0; i < pointFeatures.size(); ++i) {
    S57FeatureP& feature = *pointFeatures[i];
    const int32_t a = points[2 * i], b = points[2 * i + 1];
    BuildGeomExt(feature, RuleAt(a), RuleAt(b));
    fill.Add(TreeFor(KeyFor(feature, a, b)), std::make_unique<FPNode>(feature));
  }
  const auto& soundings = reply->positions[static_cast<size_t>(RuleGroup::Soundings)];
  const std::set<SoundingGroup> filledAhead = GroupsFilledAhead(soundings);
  for (size_t i = 0; i < soundingFeatures.size(); ++i) {
    const S57FeatureS& feature = *soundingFeatures[i];
    const LayerKey key = KeyFor(feature, soundings[2 * i], soundings[2 * i + 1]);
    const SoundingGroup group = GroupOf(feature);
    if (filledAhead.count(group) != 0) {
      // The group's first feature takes its tree for the layer; it already holds the others.
      if (auto& ahead = soundingTreesAhead[group]) layers[key] = std::move(ahead);
      continue;
    }
    RStar* tree = TreeFor(key);
    for (int32_t s = 0; s < feature.soundings->Count(); ++s) fill.Add(tree, std::make_unique<FSNode>(feature, s));
  }
  const auto& lines = reply->positions[static_cast<size_t>(RuleGroup::Lines)];
  for (size_t i = 0; i < lineFeatures.size(); ++i) {
    S57FeatureL& feature = *lineFeatures[i];
    BuildGeomExt(feature, RuleAt(lines[i]), nullptr);
    fill.Add(TreeFor(KeyFor(feature, lines[i], 0)), std::make_unique<FLNode>(feature));
  }
  const auto& areas = reply->positions[static_cast<size_t>(RuleGroup::Areas)];
  for (size_t i = 0; i < areaFeatures.size(); ++i) {
    S57FeatureA& feature = *areaFeatures[i];
    const int32_t a = areas[2 * i], b = areas[2 * i + 1];
    BuildGeomExt(feature, RuleAt(a), RuleAt(b));
    fill.Add(TreeFor(KeyFor(feature, a, b)), std::make_unique<FANode>(feature));
  }
  fill.Run();
  return true;
}

ToOEC::SoundingGroup ToOEC::GroupOf(const S57FeatureS& feature) const {
  return {feature.GetScamin(dictionary), feature.prim, feature.grup};
}

std::set<ToOEC::SoundingGroup> ToOEC::GroupsFilledAhead(const std::vector<int32_t>& positions) const {
  // A layer key is the features' class, SCAMIN, primitive and group with their rules, so the
  // features of a group that share their rules make one layer of their own, unless a feature of
  // another kind already made that key (none does: no other feature has the soundings' class).
  struct GroupRules {
    size_t first;  // the group's first feature
    int32_t ruleA, ruleB;
    bool shared;
  };
  std::map<SoundingGroup, GroupRules> rulesOf;
  for (size_t i = 0; i < soundingFeatures.size(); ++i) {
    const int32_t a = positions[2 * i], b = positions[2 * i + 1];
    const auto [known, added] = rulesOf.try_emplace(GroupOf(*soundingFeatures[i]), GroupRules{i, a, b, true});
    if (!added && (known->second.ruleA != a || known->second.ruleB != b)) known->second.shared = false;
  }
  std::set<SoundingGroup> filled;
  for (const auto& [group, rules] : rulesOf) {
    const auto ahead = soundingTreesAhead.find(group);
    if (rules.shared && ahead != soundingTreesAhead.end() && ahead->second &&
        layers.count(KeyFor(*soundingFeatures[rules.first], rules.ruleA, rules.ruleB)) == 0)
      filled.insert(group);
  }
  return filled;
}

void ToOEC::FillSoundingTreesAhead() {
  soundingTreesAhead.clear();
  for (const auto& feature : soundingFeatures) {
    auto& tree = soundingTreesAhead[GroupOf(*feature)];
    if (!tree) tree = std::make_unique<RStar>(kTreeDimensions, kTreeMinFill, kTreeCapacity);
    for (int32_t s = 0; s < feature->soundings->Count(); ++s) tree->Insert(std::make_unique<FSNode>(*feature, s));
  }
}

bool ToOEC::ApplyRules(uint8_t productSpec, const std::vector<uint8_t>& records) {
  if (!ReadRules(records)) {
    Clear();
    return false;
  }
  ruleBlock.clear();
  for (const PresentationRule* rule : rules) {
    AppendOecRuleHead(rule->displayPriority, rule->radarFlag, rule->displayCategory, rule->viewingGroup, ruleBlock);
    WriteInstList(rule->instructions, ruleBlock, library);
  }
  ruleBlockSize = static_cast<int32_t>(ruleBlock.size());
  layerCount = static_cast<int32_t>(layers.size());
  depthContextsAhead.clear();
  soundingTreesAhead.clear();
  header.product = productSpec;
  return true;
}

const PresentationRule* ToOEC::RuleAt(int32_t position) const noexcept {
  if (position < 1 || static_cast<size_t>(position) > rules.size()) return nullptr;
  return rules[static_cast<size_t>(position) - 1];
}

ToOEC::LayerKey ToOEC::KeyFor(const S57Feature& feature, int32_t ruleA, int32_t ruleB) const {
  LayerKey key;
  key.classCode = feature.objl;
  key.ruleA = ruleA;
  key.ruleB = ruleB;
  key.scamin = feature.GetScamin(dictionary);
  key.prim = feature.prim;
  key.grup = feature.grup;
  return key;
}

RStar* ToOEC::TreeFor(const LayerKey& key) {
  auto& tree = layers[key];
  if (!tree) tree = std::make_unique<RStar>(kTreeDimensions, kTreeMinFill, kTreeCapacity);
  return tree.get();
}

const GeomExtRecord* ToOEC::FindGeomExt(const S57Feature& feature) const {
  const auto found = geomExt.find(&feature);
  return found == geomExt.end() ? nullptr : found->second.get();
}

bool ToOEC::WriteOEC(const std::string& path) const {
  OecCellContent content;
  content.layers.reserve(layers.size());
  for (const auto& [key, tree] : layers) content.layers.push_back(OecCellContent::Layer{key, tree.get()});
  content.leafFeature = [](const RStar::Node& leaf) {
    const auto& named = static_cast<const FeatureLeaf&>(leaf);
    return OecLeafRef{named.feature, named.sounding};
  };
  content.geomExt = [this](const S57Feature& feature) { return FindGeomExt(feature); };
  content.plainFeatures.reserve(plainFeatures.size());
  for (const auto& feature : plainFeatures) content.plainFeatures.push_back(feature.get());
  content.ruleBlock = &ruleBlock;
  content.header = header;
  content.sphere = static_cast<uint8_t>(sphere);
  content.dictionary = dictionary;
  return WriteOecCell(content, path);
}

}  // namespace Tavrik
