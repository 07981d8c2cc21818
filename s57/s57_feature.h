// Tavrik::S57Feature and its five subclasses: the converter's in-memory form of one S-57
// feature (identity, class, attributes, feature references) with a reference to its geometry in
// the converter's shared maps, plus the small attribute readers that the converter and the cell
// writer use. Features live for one conversion; the converter owns them and deletes them through
// the virtual destructor. The geometry objects they point to belong to the converter's maps; a
// line's or area's assembled geometry belongs to the feature.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry_buffer.h"
#include "core/int_geometry.h"
#include "s57/edge_bands.h"
#include "s57/s57_records.h"
#include "s57/topology_geometry.h"

namespace Tavrik {

class S57Dictionary;

// Feature kinds.
inline constexpr uint8_t kFeaturePoint = 1;
inline constexpr uint8_t kFeatureSounding = 2;
inline constexpr uint8_t kFeatureLine = 3;
inline constexpr uint8_t kFeatureArea = 4;
inline constexpr uint8_t kFeatureNoGeometry = 5;

// Number of flags a list attribute can set (values 0 to 31).
inline constexpr int kListFlagCount = 32;

// A feature object identifier (FIDN, FIDS, AGEN) as one 8-byte value, FIDN in the low bytes.
constexpr uint64_t MakeLnam(uint32_t fidn, uint16_t fids, uint16_t agen) noexcept {
  return static_cast<uint64_t>(fidn) | (static_cast<uint64_t>(fids) << 32) |
         (static_cast<uint64_t>(agen) << 48);
}

// The codes of the attributes that mark a feature as dated or as carrying information, looked up
// once in a dictionary for callers that ask it of every feature (the cell writer); 0 for an
// acronym the dictionary lacks.
struct FeatureMarkCodes {
  explicit FeatureMarkCodes(const S57Dictionary* dictionary);
  std::array<int32_t, 4> dates;        // DATSTA, DATEND, PERSTA, PEREND
  std::array<int32_t, 5> information;  // INFORM, TXTDSC, PICREP, NINFOM, NTXTDS
};

class S57Feature {
 public:
  explicit S57Feature(uint8_t featureKind) noexcept : kind(featureKind) {}
  virtual ~S57Feature() = default;
  S57Feature(const S57Feature&) = delete;
  S57Feature& operator=(const S57Feature&) = delete;

  // The first attribute with the code, or null.
  const S57Attribute* FindAttribute(int32_t code) const noexcept;
  // SCAMIN as a non-negative integer, 0 when absent or not a plain integer.
  int32_t GetScamin(const S57Dictionary* dictionary) const;
  // Clears `flags` and sets flag v for each value 0..31 of the list attribute; true when the
  // attribute exists, even with an empty value.
  bool GetListFlags(int32_t code, uint8_t (&flags)[kListFlagCount]) const;
  // Whether DATSTA, DATEND, PERSTA or PEREND holds a date that ParseS57Date accepts.
  bool HasDate(const S57Dictionary* dictionary) const { return HasDate(FeatureMarkCodes(dictionary)); }
  bool HasDate(const FeatureMarkCodes& codes) const;
  // Whether any information attribute (INFORM, TXTDSC, PICREP, NINFOM, NTXTDS) has a value.
  bool HasInformation(const S57Dictionary* dictionary) const { return HasInformation(FeatureMarkCodes(dictionary)); }
  bool HasInformation(const FeatureMarkCodes& codes) const;

  uint8_t kind;
  uint8_t ownsGeometry = 0;
  uint8_t prim = kS57Absent;
  uint8_t grup = 0;
  int32_t objl = 0;
  uint64_t lnam = 0;
  std::vector<S57Attribute> attributes;
  std::vector<uint64_t> slaveRefs;  // feature pointers with RIND 2
  std::vector<uint64_t> peerRefs;   // feature pointers with RIND 3

 protected:
  bool HasListValue(const S57Dictionary* dictionary, std::string_view acronym,
                    std::initializer_list<int> values) const;
};

class S57FeatureP final : public S57Feature {
 public:
  S57FeatureP() noexcept : S57Feature(kFeaturePoint) {}
  const PointGeom* point = nullptr;
};

class S57FeatureS final : public S57Feature {
 public:
  S57FeatureS() noexcept : S57Feature(kFeatureSounding) {}
  // swept: TECSOU holds 6 (found by swath sweep). lowAccuracy: the set's QUAPOS is 2 to 9, or
  // QUASOU holds 3, 4, 5, 8 or 9, or STATUS holds 18.
  void GetSoundingFlags(const S57Dictionary* dictionary, uint8_t& swept, uint8_t& lowAccuracy) const;
  const SoundingGeom* soundings = nullptr;
};

class S57FeatureL : public S57Feature {
 public:
  S57FeatureL() noexcept : S57Feature(kFeatureLine) {}
  int32_t EdgeCount() const noexcept { return static_cast<int32_t>(edges.size()); }

  // Edges in the order of the spatial pointers (for areas: ring by ring), with one ORNT and one
  // MASK byte each.
  std::vector<const EdgeGeom*> edges;
  std::vector<uint8_t> ornt;
  std::vector<uint8_t> mask;
  IntRect bounds;
  std::unique_ptr<GeometryI> geometry;  // assembled on first use

 protected:
  explicit S57FeatureL(uint8_t featureKind) noexcept : S57Feature(featureKind) {}
};

class S57FeatureA final : public S57FeatureL {
 public:
  S57FeatureA() noexcept : S57FeatureL(kFeatureArea) {}

  // The full ring geometry: one part per ring (one part in all for fewer than two rings), each
  // edge's points oriented and the point shared with the previous edge of the ring left out.
  const GeometryI& GetGeometry();
  // Even-odd containment over all rings; a point on a ring's boundary is not inside and sets
  // `onBoundary`.
  bool ContainsPoint(double x, double y, bool* onBoundary = nullptr);
  bool IntersectsLine(const S57FeatureL& line);
  // True when the insides of the two areas meet: a vertex of one strictly inside the other, a
  // stretch between two boundary vertices through the other, a proper crossing, or (for rings
  // that coincide or run along each other) a point strictly inside one lying inside or on the
  // other. Areas that only touch from outside do not meet.
  bool IntersectsArea(S57FeatureA& other);

  std::vector<uint8_t> usag;
  std::vector<int32_t> ringEdgeCounts;  // exterior rings first
  std::unique_ptr<EdgeBands> edgeBands;  // of the geometry, made by the first containment test
};

class S57FeatureN final : public S57Feature {
 public:
  S57FeatureN() noexcept : S57Feature(kFeatureNoGeometry) {}
};

// Fills the base fields of a feature from its record: PRIM, GRUP, OBJL, the LNAM, the ATTF then
// the NATF attributes (as UTF-8, each cut before its first invalid UTF-8 sequence), and the
// feature pointers with RIND 2 (slaves) and 3 (peers).
void CopyAttributes(const S57FeatureRecord& record, S57Feature& feature);

// Splits an S-57 date: CCYYMMDD, --MMDD or --MM. Parts the form does not carry are 0. No
// calendar check is made.
bool ParseS57Date(std::string_view text, int32_t& year, int32_t& month, int32_t& day);

}  // namespace Tavrik
