// The edges of an area's rings sorted into horizontal bands, so that testing whether a point lies
// in the area looks only at the edges of the point's band instead of at every edge. Depth areas
// run to thousands of points and are tested against every obstruction and wreck within their
// bounds; the answers are those of a crossing test over every ring.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry_buffer.h"
#include "core/int_geometry.h"

namespace Tavrik {

class EdgeBands {
 public:
  // Takes the edges of every part of `rings` as PointInPolygon walks them (closing an open ring).
  explicit EdgeBands(const GeometryI& rings);

  // -1 when (x, y) lies on an edge; else 1 when the even-odd rule over all rings puts it inside,
  // 0 when outside.
  int Test(double x, double y) const;

  // A point strictly inside by the same even-odd rule: the middle of the widest inside stretch
  // of the half-unit row nearest the middle of the rings' height, a row that passes through no
  // vertex. False when the rings enclose nothing (no edges, or all on one row).
  bool InteriorPoint(double& x, double& y) const;

 private:
  struct Edge {
    IntPoint b, a;
  };
  int64_t Band(double y) const noexcept;

  // Band b holds the edge positions bandEdges_[bandStart_[b] .. bandStart_[b + 1]), ascending:
  // one list for all bands, so that building the bands of an area costs two allocations.
  std::vector<Edge> edges_;
  std::vector<int64_t> bandStart_;  // 64 bits: an area's edges can span many bands each
  std::vector<int32_t> bandEdges_;
  int64_t bandCount_ = 0;
  int64_t minY_ = 0;
  int64_t bandHeight_ = 1;
};

}  // namespace Tavrik
