// The converter's shared geometry of one cell: nodes, sounding sets and edges made from the
// reader's vector records, converted in place to int32 hundredths of a metre of the converter's
// Mercator projection, and the geometry that point, sounding, line and area features take from
// them. The maps own their objects until Reset; features hold plain pointers into them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/mercator_projection.h"
#include "s57/s57_feature.h"
#include "s57/s57_reader.h"
#include "s57/topology_geometry.h"

namespace Tavrik {

// The attribute code of QUAPOS (quality of position) on vector records.
inline constexpr int32_t kQuaposCode = 402;

// Object class of soundings.
inline constexpr int32_t kSoundingClass = 129;

class VectorTopology {
 public:
  void Reset();
  // Makes the geometry objects from the reader's vector records (coordinates still the file's).
  void Build(const S57Reader& reader);
  // Converts every coordinate: degrees are the file's values divided by the coordinate factor,
  // projected and stored as fixed hundredths of a metre; then recomputes the edge bounds. False,
  // converting nothing, for a factor of 0 or below.
  bool Convert(const MercatorProjection& projection, int32_t coordinateFactor);
  // True when Convert would keep every two connected nodes at different positions apart. Edges
  // chain into rings by their end points, which are connected nodes, so area features are then
  // built alike before and after the conversion. False for a factor of 0 or below.
  bool NodesStayApart(const MercatorProjection& projection, int32_t coordinateFactor) const;

  // The feature of a record with its geometry, or null when its spatial pointers do not resolve.
  // Attributes are not copied here.
  std::unique_ptr<S57FeatureP> BuildPointFeature(const S57FeatureRecord& record) const;
  std::unique_ptr<S57FeatureS> BuildSoundingFeature(const S57FeatureRecord& record) const;
  std::unique_ptr<S57FeatureL> BuildLineFeature(const S57FeatureRecord& record) const;
  std::unique_ptr<S57FeatureA> BuildAreaFeature(const S57FeatureRecord& record) const;

  // The box around every edge of a feature's non-empty list, as converted at the time.
  static IntRect BoundsOf(const std::vector<const EdgeGeom*>& edges) noexcept;

  // QUAPOS of a vector record: the first attribute 402 when it is a plain signed integer, else 0.
  static uint8_t ReadQuapos(const std::vector<S57Attribute>& attributes);

  std::map<uint32_t, std::unique_ptr<PointGeom>> isolatedPoints;
  std::map<uint32_t, std::unique_ptr<PointGeom>> connectedPoints;
  std::map<uint32_t, std::unique_ptr<SoundingGeom>> soundingSets;
  std::map<uint32_t, std::unique_ptr<EdgeGeom>> edgeGeoms;

 private:
  void BuildEdge(const S57VectorRecord& record);
  // The edges of a line or area record, with ORNT, USAG and MASK per edge; false when a pointer
  // names no known edge or there is none.
  bool ResolveEdges(const S57FeatureRecord& record, std::vector<const EdgeGeom*>& edges,
                    std::vector<uint8_t>& ornt, std::vector<uint8_t>& usag,
                    std::vector<uint8_t>& mask) const;
};

}  // namespace Tavrik
