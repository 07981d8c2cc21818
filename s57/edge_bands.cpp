// Building the bands and the crossing test over one band.
#include "s57/edge_bands.h"

#include <algorithm>
#include <cmath>

#include "core/point_in_polygon.h"

namespace Tavrik {
namespace {

// About this many edges per band on average; more bands cost memory for edges that span many.
constexpr int64_t kEdgesPerBand = 4;
constexpr int64_t kMaxBands = 4096;

}  // namespace

EdgeBands::EdgeBands(const GeometryI& rings) {
  const auto addRing = [this](const IntPoint* ring, int32_t count) {
    if (ring == nullptr || count < 1) return;
    for (int32_t i = 1; i < count; ++i) edges_.push_back({ring[i - 1], ring[i]});
    if (ring[count - 1] != ring[0]) edges_.push_back({ring[count - 1], ring[0]});
  };
  edges_.reserve(static_cast<size_t>(rings.PointCount()) + static_cast<size_t>(rings.PartCount()) + 1);
  if (rings.PartCount() == 0) {
    addRing(rings.Points(), rings.PointCount());
  } else {
    int32_t start = 0;
    for (int32_t p = 0; p < rings.PartCount(); ++p) {
      addRing(rings.Points() + start, rings.PartSizes()[p]);
      start += rings.PartSizes()[p];
    }
  }
  if (edges_.empty()) return;
  int64_t minY = edges_.front().a.y;
  int64_t maxY = minY;
  for (const Edge& edge : edges_) {
    minY = std::min<int64_t>({minY, edge.a.y, edge.b.y});
    maxY = std::max<int64_t>({maxY, edge.a.y, edge.b.y});
  }
  const int64_t count = std::clamp<int64_t>(static_cast<int64_t>(edges_.size()) / kEdgesPerBand, 1, kMaxBands);
  minY_ = minY;
  bandHeight_ = (maxY - minY + count) / count;  // rounded up: count bands cover minY..maxY
  bandCount_ = count;
  // Counted first, then filled, so that each band's list is in place without growing.
  bandStart_.assign(static_cast<size_t>(count) + 1, 0);
  const auto forEachBand = [this](const Edge& edge, auto&& visit) {
    const int64_t last = Band(std::max(edge.a.y, edge.b.y));
    for (int64_t band = Band(std::min(edge.a.y, edge.b.y)); band <= last; ++band) visit(static_cast<size_t>(band));
  };
  for (const Edge& edge : edges_) forEachBand(edge, [this](size_t band) { ++bandStart_[band + 1]; });
  for (size_t band = 0; band < static_cast<size_t>(count); ++band) bandStart_[band + 1] += bandStart_[band];
  bandEdges_.resize(static_cast<size_t>(bandStart_.back()));
  std::vector<int64_t> filled(bandStart_.begin(), bandStart_.end() - 1);
  for (size_t i = 0; i < edges_.size(); ++i) {
    forEachBand(edges_[i], [&](size_t band) { bandEdges_[static_cast<size_t>(filled[band]++)] = static_cast<int32_t>(i); });
  }
}

bool EdgeBands::InteriorPoint(double& x, double& y) const {
  if (bandCount_ == 0) return false;
  int64_t maxY = minY_;
  for (const Edge& edge : edges_) maxY = std::max<int64_t>({maxY, edge.a.y, edge.b.y});
  if (maxY == minY_) return false;
  // Vertices lie on whole units, so a row half way between two never meets one, and every edge
  // that crosses it does so at a single point.
  const double row = static_cast<double>(minY_ + (maxY - minY_ - 1) / 2) + 0.5;
  std::vector<double> crossings;
  for (const Edge& edge : edges_) {
    if ((edge.a.y < row) == (edge.b.y < row)) continue;
    const double t = (row - edge.a.y) / (static_cast<double>(edge.b.y) - edge.a.y);
    crossings.push_back(edge.a.x + t * (static_cast<double>(edge.b.x) - edge.a.x));
  }
  std::sort(crossings.begin(), crossings.end());
  double widest = 0;
  for (size_t i = 1; i < crossings.size(); i += 2) {
    if (crossings[i] - crossings[i - 1] > widest) {
      widest = crossings[i] - crossings[i - 1];
      x = (crossings[i] + crossings[i - 1]) / 2;
      y = row;
    }
  }
  return widest > 0;
}

int64_t EdgeBands::Band(double y) const noexcept {
  const int64_t offset = static_cast<int64_t>(std::floor(y)) - minY_;
  return std::clamp<int64_t>(offset / bandHeight_, 0, bandCount_ - 1);
}

int EdgeBands::Test(double x, double y) const {
  if (bandCount_ == 0) return 0;
  // An edge outside the band cannot hold y in its height range, and only such edges count.
  int crossings = 0;
  const auto band = static_cast<size_t>(Band(y));
  for (int64_t k = bandStart_[band]; k < bandStart_[band + 1]; ++k) {
    const Edge& edge = edges_[static_cast<size_t>(bandEdges_[static_cast<size_t>(k)])];
    const int r = RayEdgeTest(x, y, edge.b, edge.a);
    if (r < 0) return -1;
    crossings += r;
  }
  return crossings & 1;
}

}  // namespace Tavrik
