// Why a feature record built no feature; see feature_left_out.h.
#include "s57/feature_left_out.h"

#include "s57/s57_feature.h"
#include "s57/s57_records.h"
#include "s57/vector_topology.h"

namespace Tavrik {
namespace {

// Works out, after the fact, why a record gave no feature by checking its pointers against the
// topology again. LeftOutReason chooses the check by PRIM, and lines and areas share one. Causes
// are tested in turn and the last one is reached by elimination, so the text makes sense only for
// a record that the topology could not build.
constexpr uint8_t kPrimPoint = 1;
constexpr uint8_t kPrimLine = 2;
constexpr uint8_t kPrimArea = 3;

std::string PointerName(const S57SpatialPointer& pointer) {
  return "RCNM " + std::to_string(pointer.RCNM) + ", RCID " + std::to_string(pointer.RCID);
}

std::string PointReason(const S57FeatureRecord& record, const VectorTopology& topology) {
  if (record.spatialPointers.size() != 1) {
    return "a point needs one spatial pointer, it has " + std::to_string(record.spatialPointers.size());
  }
  const S57SpatialPointer& pointer = record.spatialPointers[0];
  if (record.OBJL == kSoundingClass) {
    // A set that is present and yet gave no feature must have been unreadable; otherwise the
    // pointer is taken as one to a single sounding node.
    return pointer.RCNM == kRcnmIsolatedNode && topology.soundingSets.count(pointer.RCID) != 0
               ? "its sounding set cannot be read"
               : "the sounding node it points to (" + PointerName(pointer) + ") is missing or has no depth";
  }
  return "the node it points to (" + PointerName(pointer) + ") is missing or has no position";
}

std::string EdgesReason(const S57FeatureRecord& record, const VectorTopology& topology) {
  if (record.spatialPointers.empty()) return "it has no spatial pointers";
  // Names the first edge that fails; later ones are not looked at.
  for (const S57SpatialPointer& pointer : record.spatialPointers) {
    if (pointer.RCNM != kRcnmEdge || topology.edgeGeoms.count(pointer.RCID) == 0) {
      return "the edge it points to (" + PointerName(pointer) + ") is missing or has no geometry";
    }
  }
  return "its edges do not close into rings";
}

}  // namespace

std::string LeftOutReason(const S57FeatureRecord& record, const VectorTopology& topology) {
  switch (record.PRIM) {
    case kPrimPoint:
      return PointReason(record, topology);
    case kPrimLine:
    case kPrimArea:
      return EdgesReason(record, topology);
    default:
      return "PRIM " + std::to_string(record.PRIM) + " is no geometric primitive";
  }
}

}  // namespace Tavrik
