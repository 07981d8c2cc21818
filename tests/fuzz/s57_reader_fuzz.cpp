// Feeds arbitrary bytes to the ISO 8211 parser and the S-57 decoder, then builds the geometry of
// what was decoded and merges the input into a base made from itself, so that every length,
// count, pointer and position read from a file meets hostile values.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/mercator_projection.h"
#include "s57/iso8211_ddr.h"
#include "s57/s57_feature.h"
#include "s57/s57_reader.h"
#include "s57/vector_topology.h"

namespace {

constexpr uint8_t kPrimPoint = 1;
constexpr uint8_t kPrimLine = 2;
constexpr uint8_t kPrimArea = 3;

// Any factor works for exercising the conversion; the file's own may be 0 or negative.
constexpr int32_t kFallbackCoordinateFactor = 10000000;
// Inputs above this size (real cells) skip the pairwise area tests, which take seconds on a
// full-sized cell under the sanitizers and would pass the per-input time limit; reading,
// topology and geometry building still see them whole.
constexpr size_t kMaxSizeForAreaPairs = size_t{1} << 20;

void BuildGeometry(const Tavrik::S57Reader& reader, bool areaPairs) {
  Tavrik::VectorTopology topology;
  topology.Build(reader);
  const int32_t factor = reader.dspm.COMF > 0 ? reader.dspm.COMF : kFallbackCoordinateFactor;
  topology.Convert(MercatorProjection::DefaultInstance(), factor);
  std::unique_ptr<Tavrik::S57FeatureA> previousArea;
  for (const auto& record : reader.features) {
    if (record->PRIM == kPrimPoint) {
      if (record->OBJL == Tavrik::kSoundingClass) {
        topology.BuildSoundingFeature(*record);
      } else if (auto point = topology.BuildPointFeature(*record)) {
        Tavrik::CopyAttributes(*record, *point);
        point->GetScamin(nullptr);
      }
    } else if (record->PRIM == kPrimLine) {
      topology.BuildLineFeature(*record);
    } else if (record->PRIM == kPrimArea) {
      auto area = topology.BuildAreaFeature(*record);
      if (!area) continue;
      area->GetGeometry();
      if (!areaPairs) continue;
      bool boundary = false;
      area->ContainsPoint(area->bounds.minX, area->bounds.maxY, &boundary);
      if (previousArea) area->IntersectsArea(*previousArea);
      previousArea = std::move(area);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return 0;
  Tavrik::ISO8211DDR ddr;
  if (!ddr.Read(data, static_cast<int32_t>(size))) return 0;
  Tavrik::S57Reader reader(nullptr, 0);
  if (!reader.ReadRecords(ddr)) return 0;
  const bool areaPairs = size <= kMaxSizeForAreaPairs;
  BuildGeometry(reader, areaPairs);

  // The input as a base cell, and again, one version up, as its next update.
  if (reader.dsid.EXPP != Tavrik::kExppNew) return 0;
  reader.dsid.EDTN = "1";
  reader.dsid.UPDN = "0";
  Tavrik::S57Reader update(nullptr, 0);
  update.ReadRecords(ddr);
  update.dsid.EXPP = Tavrik::kExppRevision;
  update.dsid.EDTN = "1";
  update.dsid.UPDN = "1";
  for (auto& record : update.features) ++record->RVER;
  for (auto& record : update.edges) ++record->RVER;
  if (reader.ApplyUpdate(update)) BuildGeometry(reader, areaPairs);
  return 0;
}
