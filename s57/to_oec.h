// Tavrik::ToOEC: the converter from one decoded S-57 cell to the content of one .oec cell. It
// builds the shared geometry and the features, asks the chart service for the portrayal rules of
// every located feature, files the features into layers (one R*-tree per layer key), works out
// the geometry extension records of the special classes and fills the header; WriteOEC then
// writes all of it (s57/oec_writer.h).
//
// One converter serves one cell and owns everything it builds: geometry (through its topology
// maps), features, trees and extension records live until Clear or destruction. Rules are shared
// through the program-wide rule set and outlive the converter. Everything that reaches the file
// is visited in an order fixed by the input (record order, key order, tree order), never by
// addresses, so a cell converts to the same bytes every time.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/int_geometry.h"
#include "core/mercator_projection.h"
#include "s57/box_grid.h"
#include "s57/rstar.h"
#include "s57/s57_feature.h"
#include "s57/vector_topology.h"
#include "store/geom_ext.h"
#include "store/oec_file.h"
#include "store/oec_layout.h"

namespace Tavrik {

class HttpCli;
class PresentationLibrary;
class PresentationRule;
class S57Dictionary;
class S57Reader;

class ToOEC {
 public:
  // The layer key has the layout of a layer descriptor; as a key only the class, the two rule
  // positions, SCAMIN, PRIM and GRUP are set.
  using LayerKey = OecDescriptor;
  struct LayerKeyLess {
    bool operator()(const LayerKey& a, const LayerKey& b) const noexcept { return OecDescriptorLess(a, b); }
  };

  // Parameters of every layer's tree.
  static constexpr int32_t kTreeDimensions = 2;
  static constexpr int32_t kTreeMinFill = 4;
  static constexpr int32_t kTreeCapacity = 8;

  // A leaf of a layer's tree: names a feature without owning it and, for soundings, which
  // sounding of its set.
  class FeatureLeaf : public RStar::Node {
   public:
    FeatureLeaf(const S57Feature& leafFeature, int32_t soundingIndex, const IntRect& bounds);
    const S57Feature* feature;
    int32_t sounding;  // -1 for every leaf but a sounding's
  };
  class FPNode final : public FeatureLeaf {
   public:
    explicit FPNode(const S57FeatureP& point);
  };
  class FSNode final : public FeatureLeaf {
   public:
    FSNode(const S57FeatureS& sounding, int32_t index);
  };
  class FLNode final : public FeatureLeaf {
   public:
    explicit FLNode(const S57FeatureL& line);
  };
  class FANode final : public FeatureLeaf {
   public:
    explicit FANode(const S57FeatureA& area);
  };

  // sphere: project on the sphere of radius 6378137 instead of the WGS-84 ellipsoid.
  explicit ToOEC(bool sphere);
  ~ToOEC();
  ToOEC(const ToOEC&) = delete;
  ToOEC& operator=(const ToOEC&) = delete;

  // Empties the converter; the shared rules stay in the rule set.
  void Clear();

  // The whole conversion of a decoded cell: geometry and features, the rule request on `client`
  // (whose time-outs the caller has set), layers, extension records and header. False, with the
  // converter emptied, when the cell has no usable coordinate factor, the request does not
  // succeed or its reply is short or broken.
  bool BuildFeatures(const S57Reader& reader, uint8_t productSpec, HttpCli& client, const std::string& workspaceName,
                     const std::string& userName, uint64_t passwordHash);

  // The steps of BuildFeatures around the request, for callers that obtain the rules otherwise:
  // BuildGeometry makes the geometry and the features (false, emptied, without a coordinate
  // factor) and the header but for the product byte; RulePayload is the request payload of the
  // features built; ApplyRules takes the inflated reply records and finishes the conversion
  // (false, emptied, on a short or broken reply).
  bool BuildGeometry(const S57Reader& reader);
  std::vector<uint8_t> RulePayload(uint8_t productSpec) const;
  bool ApplyRules(uint8_t productSpec, const std::vector<uint8_t>& records);

  // Writes the built cell to `path` (UTF-8); see s57/oec_writer.h.
  bool WriteOEC(const std::string& path) const;

  // The tree of a layer key, created on first use.
  RStar* TreeFor(const LayerKey& key);
  // Bounding box of every node, sounding and edge as decoded, before projection.
  void ComputeCellExtent();
  // Fills the class sets that the extension records look neighbours up in.
  void IndexSpecialClasses();
  // Fills depthContextsAhead: the depth-context record of every obstruction, underwater rock and
  // wreck, in feature order. Such a record depends on the feature and the depth areas alone, not
  // on the rules, so it is the same whenever it is worked out.
  void WorkOutDepthContextsAhead();
  // Fills soundingTreesAhead from the sounding features, in feature order.
  void FillSoundingTreesAhead();
  // Builds and keeps the extension record of a feature from its rules, if it needs one.
  void BuildGeomExt(S57Feature& feature, const PresentationRule* ruleA, const PresentationRule* ruleB);
  const GeomExtRecord* FindGeomExt(const S57Feature& feature) const;

  VectorTopology topology;  // isolatedPoints, connectedPoints, soundingSets, edgeGeoms

  std::vector<std::unique_ptr<S57FeatureP>> pointFeatures;
  std::vector<std::unique_ptr<S57FeatureS>> soundingFeatures;
  std::vector<std::unique_ptr<S57FeatureL>> lineFeatures;
  std::vector<std::unique_ptr<S57FeatureA>> areaFeatures;
  std::vector<std::unique_ptr<S57FeatureN>> plainFeatures;

  std::map<LayerKey, std::unique_ptr<RStar>, LayerKeyLess> layers;

  // The feature records that built no feature and are not in the cell: how many of each class
  // (OBJL) for each reason.
  std::map<std::pair<int32_t, std::string>, int32_t> leftOut;

  // Neighbour sets of the extension records, in feature order so that every choice among
  // neighbours is the same on every run. Each shared edge lists its features in registration
  // order; only edges used by two or more remain.
  std::map<const EdgeGeom*, std::vector<const S57Feature*>> sharedEdges;
  std::vector<const S57FeatureP*> floatingAids;
  std::vector<const S57FeatureP*> beacons;
  std::vector<const S57FeatureP*> lights;
  std::vector<S57FeatureA*> depthAreas;
  BoxGrid depthAreaGrid;  // the bounds of depthAreas, by their positions there
  std::map<const S57Feature*, std::unique_ptr<GeomExtRecord>> geomExt;  // looked up only
  // Depth-context records worked out while the rule request was under way, for the classes whose
  // rules usually ask for one; a null record where none is due. BuildGeomExt takes a feature's
  // record from here when its rules ask for one, and the rest is dropped with the reply applied.
  std::map<const S57Feature*, std::unique_ptr<GeomExtRecord>> depthContextsAhead;
  // The soundings' trees filled while the rule request is under way: one per SCAMIN, primitive and
  // group of the sounding features, holding every sounding of those features in feature order.
  // When all features of a group are given the same rules, their layer's tree is that tree, made
  // from the same insertions that filling the layer would make; otherwise it is dropped.
  using SoundingGroup = std::tuple<int32_t, uint8_t, uint8_t>;
  std::map<SoundingGroup, std::unique_ptr<RStar>> soundingTreesAhead;

  IntRect cellExtent;  // raw coordinates: min x, min y, max x, max y
  MercatorProjection projection;
  int32_t sphere;
  OECFile::HeaderInfo header;
  uint32_t comf = 0;
  const S57Dictionary* dictionary;
  const PresentationLibrary* library;
  std::vector<const PresentationRule*> rules;  // reply order; shared, owned by the rule set
  std::vector<uint8_t> ruleBlock;
  int32_t ruleBlockSize = 0;
  int32_t layerCount = 0;

 private:
  // The shared geometry as the file has it, the cell extent and the header; false, emptied,
  // without a coordinate factor. After it the topology's conversion cannot fail.
  bool BuildTopology(const S57Reader& reader);
  // Sets the bounds of the line and area features from their edges as converted.
  void BoundLinesAndAreas();
  struct BuiltFeatures;
  void BuildFeatureRun(const S57Reader& reader, size_t begin, size_t end, BuiltFeatures& built) const;
  void BuildFeatureList(const S57Reader& reader);
  bool ReadRules(const std::vector<uint8_t>& records);
  void FillHeader(const S57Reader& reader);
  // The rule of a 1-based reply position, null when it names none.
  const PresentationRule* RuleAt(int32_t position) const noexcept;
  LayerKey KeyFor(const S57Feature& feature, int32_t ruleA, int32_t ruleB) const;
  SoundingGroup GroupOf(const S57FeatureS& feature) const;
  // The sounding groups whose tree filled ahead is their layer's tree under the reply's rules.
  std::set<SoundingGroup> GroupsFilledAhead(const std::vector<int32_t>& positions) const;

  std::unique_ptr<GeomExtRecord> TopmarkRecord(const S57FeatureP& feature) const;
  std::unique_ptr<GeomExtRecord> LightRecord(const S57FeatureP& feature) const;
  std::unique_ptr<GeomExtRecord> DepthContextRecord(S57Feature& feature) const;
  std::unique_ptr<GeomExtRecord> EdgeRecord(const S57FeatureA& feature) const;
  void RegisterEdges(const S57FeatureL& feature);
};

}  // namespace Tavrik
