// The shared geometry objects that the converter makes from a cell's vector records: nodes,
// sounding sets and edges. Every feature that points to one vector record refers to the same
// object, so an edge's points are kept (and later stored) once. Coordinates are the file's
// integers until the converter converts them in place to int32 hundredths of a metre of its
// Mercator projection; sounding depths stay the file's raw values.
#pragma once

#include <cstdint>
#include <vector>

#include "core/int_geometry.h"

namespace Tavrik {

struct PointGeom {
  int32_t x = 0;
  int32_t y = 0;
  uint8_t quapos = 0;
};

struct SoundingPoint {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;  // depth times SOMF, never converted
};

struct SoundingGeom {
  std::vector<SoundingPoint> soundings;
  uint8_t quapos = 0;
  int32_t Count() const noexcept { return static_cast<int32_t>(soundings.size()); }
};

// Beginning node, the edge's own points, end node; bounds inclusive.
struct EdgeGeom {
  IntRect bounds;
  std::vector<IntPoint> points;
  uint8_t quapos = 0;
  int32_t PointCount() const noexcept { return static_cast<int32_t>(points.size()); }
  void ComputeBounds() noexcept { bounds = BoundingRect(points); }
};

}  // namespace Tavrik
