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
  bands_.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < edges_.size(); ++i) {
    const Edge& edge = edges_[i];
    const int64_t first = Band(std::min(edge.a.y, edge.b.y));
    const int64_t last = Band(std::max(edge.a.y, edge.b.y));
    for (int64_t band = first; band <= last; ++band) bands_[static_cast<size_t>(band)].push_back(static_cast<int32_t>(i));
  }
}

int64_t EdgeBands::Band(double y) const noexcept {
  const int64_t offset = static_cast<int64_t>(std::floor(y)) - minY_;
  return std::clamp<int64_t>(offset / bandHeight_, 0, static_cast<int64_t>(bands_.size()) - 1);
}

int EdgeBands::Test(double x, double y) const {
  if (bands_.empty()) return 0;
  // An edge outside the band cannot hold y in its height range, and only such edges count.
  int crossings = 0;
  for (const int32_t i : bands_[static_cast<size_t>(Band(y))]) {
    const int r = RayEdgeTest(x, y, edges_[static_cast<size_t>(i)].b, edges_[static_cast<size_t>(i)].a);
    if (r < 0) return -1;
    crossings += r;
  }
  return crossings & 1;
}

}  // namespace Tavrik
