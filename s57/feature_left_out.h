// Why a feature record of a decoded cell built no feature, so that a conversion can say which
// features it left out and why instead of dropping them in silence.
#pragma once

#include <string>

namespace Tavrik {

struct S57FeatureRecord;
class VectorTopology;

// The reason a record that the topology could not build (see VectorTopology) was left out: an
// unknown primitive, missing spatial pointers, a node, sounding set or edge that is missing or has no geometry,
// or edges that do not close into rings.
std::string LeftOutReason(const S57FeatureRecord& record, const VectorTopology& topology);

}  // namespace Tavrik
