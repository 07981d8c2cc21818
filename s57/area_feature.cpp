// The assembled geometry of an area feature and its containment and crossing tests, with which
// the converter decides which depth areas surround an obstruction or a wreck.
#include <algorithm>

#include "s57/s57_feature.h"

namespace Tavrik {
namespace {

constexpr uint8_t kReversed = 2;

bool Overlap(const IntRect& a, const IntRect& b) noexcept {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// Calls visit(start, count) for each part of a geometry; a buffer without part sizes is one part.
template <class Visit>
void ForEachPart(const GeometryI& geometry, Visit visit) {
  if (geometry.PartCount() == 0) {
    visit(0, geometry.PointCount());
    return;
  }
  int32_t start = 0;
  for (int32_t p = 0; p < geometry.PartCount(); ++p) {
    visit(start, geometry.PartSizes()[p]);
    start += geometry.PartSizes()[p];
  }
}

// True when a vertex of the run lies strictly inside the area, or two consecutive vertices lie
// on its boundary with their midpoint inside (a stretch running through the area from boundary
// to boundary).
bool RunEntersArea(S57FeatureA& area, const IntPoint* points, int32_t count) {
  bool previousOnBoundary = false;
  for (int32_t i = 0; i < count; ++i) {
    bool onBoundary = false;
    if (area.ContainsPoint(points[i].x, points[i].y, &onBoundary)) return true;
    if (i > 0 && onBoundary && previousOnBoundary) {
      const double midX = (static_cast<double>(points[i].x) + points[i - 1].x) / 2;
      const double midY = (static_cast<double>(points[i].y) + points[i - 1].y) / 2;
      if (area.ContainsPoint(midX, midY)) return true;
    }
    previousOnBoundary = onBoundary;
  }
  return false;
}

bool GeometryEntersArea(S57FeatureA& area, const GeometryI& geometry) {
  bool enters = false;
  ForEachPart(geometry, [&](int32_t start, int32_t count) {
    enters = enters || RunEntersArea(area, geometry.Points() + start, count);
  });
  return enters;
}

IntRect SegmentBox(const IntPoint& p, const IntPoint& q) noexcept {
  return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

// A proper crossing between a segment of one edge and a segment of the other. Segments whose
// boxes do not meet cannot cross, so only the pairs whose boxes meet are tested: depth areas run
// to thousands of points, and most of their segments lie far from the other edge.
bool EdgesCross(const EdgeGeom& a, const EdgeGeom& b) {
  if (a.points.size() < 2 || b.points.size() < 2 || !Overlap(a.bounds, b.bounds)) return false;
  for (size_t i = 1; i < a.points.size(); ++i) {
    const IntRect segment = SegmentBox(a.points[i - 1], a.points[i]);
    if (!Overlap(segment, b.bounds)) continue;
    for (size_t j = 1; j < b.points.size(); ++j) {
      if (!Overlap(segment, SegmentBox(b.points[j - 1], b.points[j]))) continue;
      bool proper = false;
      if (a.points[i - 1].SegmentIntersection(a.points[i], b.points[j - 1], b.points[j], &proper) != 0 &&
          proper) {
        return true;
      }
    }
  }
  return false;
}

bool AnyEdgesCross(const S57FeatureL& a, const S57FeatureL& b) {
  for (const EdgeGeom* ea : a.edges) {
    for (const EdgeGeom* eb : b.edges) {
      if (ea != nullptr && eb != nullptr && EdgesCross(*ea, *eb)) return true;
    }
  }
  return false;
}

// Appends an edge's points to the geometry, oriented, leaving out its first oriented point when
// it continues a ring (that point is the previous edge's last).
bool AppendEdge(GeometryI& geometry, const EdgeGeom& edge, uint8_t ornt, bool continuesRing) {
  const int32_t count = edge.PointCount();
  const int32_t skip = continuesRing ? 1 : 0;
  for (int32_t k = skip; k < count; ++k) {
    const IntPoint& p = edge.points[static_cast<size_t>(ornt == kReversed ? count - 1 - k : k)];
    if (!geometry.AppendPoint(p.x, p.y)) return false;
  }
  return true;
}

const EdgeBands& BandsOf(S57FeatureA& area) {
  if (area.edgeBands == nullptr) area.edgeBands = std::make_unique<EdgeBands>(area.GetGeometry());
  return *area.edgeBands;
}

// True when a point strictly inside `area` lies inside `other` or on its boundary: then the
// insides of the two meet.
bool InsideMeets(S57FeatureA& area, S57FeatureA& other) {
  double x = 0;
  double y = 0;
  if (!BandsOf(area).InteriorPoint(x, y)) return false;
  bool onBoundary = false;
  return other.ContainsPoint(x, y, &onBoundary) || onBoundary;
}

}  // namespace

const GeometryI& S57FeatureA::GetGeometry() {
  if (geometry != nullptr) return *geometry;
  geometry = std::make_unique<GeometryI>();
  if (ringEdgeCounts.size() < 2) {
    // Fewer than two rings: every edge is part of one ring.
    ringEdgeCounts.assign(1, EdgeCount());
  }
  size_t edge = 0;
  for (const int32_t ringEdges : ringEdgeCounts) {
    const int32_t ringStart = geometry->PointCount();
    for (int32_t k = 0; k < ringEdges && edge < edges.size(); ++k, ++edge) {
      if (edges[edge] == nullptr) continue;
      AppendEdge(*geometry, *edges[edge], edge < ornt.size() ? ornt[edge] : 0, k > 0);
    }
    if (ringEdgeCounts.size() >= 2) geometry->AddPart(geometry->PointCount() - ringStart);
  }
  return *geometry;
}

bool S57FeatureA::ContainsPoint(double x, double y, bool* onBoundary) {
  if (onBoundary != nullptr) *onBoundary = false;
  if (x < bounds.minX || x > bounds.maxX || y < bounds.minY || y > bounds.maxY) return false;
  const int result = BandsOf(*this).Test(x, y);
  if (result < 0 && onBoundary != nullptr) *onBoundary = true;
  return result > 0;
}

bool S57FeatureA::IntersectsLine(const S57FeatureL& line) {
  if (!Overlap(bounds, line.bounds)) return false;
  for (const EdgeGeom* edge : line.edges) {
    if (edge != nullptr && RunEntersArea(*this, edge->points.data(), edge->PointCount())) return true;
  }
  return AnyEdgesCross(*this, line);
}

bool S57FeatureA::IntersectsArea(S57FeatureA& other) {
  if (!Overlap(bounds, other.bounds)) return false;
  if (GeometryEntersArea(*this, other.GetGeometry())) return true;
  if (GeometryEntersArea(other, GetGeometry())) return true;
  if (AnyEdgesCross(*this, other)) return true;
  // Areas whose rings coincide, or one of which lies inside the other along the other's
  // boundary, share no crossing and no vertex strictly inside the other, yet their insides
  // meet: a foul area drawn on the very ring of the depth area it lies in. Areas that touch
  // from outside, or an island that fills a hole, leave every inner point outside the other.
  return InsideMeets(*this, other) || InsideMeets(other, *this);
}

}  // namespace Tavrik
