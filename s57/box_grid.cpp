// Building and querying the box grid.
#include "s57/box_grid.h"

#include <algorithm>
#include <cmath>

namespace Tavrik {
namespace {

// At most this many columns (and rows): a cell's depth areas number in the hundreds, so a few
// dozen boxes per grid cell at most, while a box spanning the whole grid costs 4096 entries.
constexpr int32_t kMaxSide = 64;

}  // namespace

// A side of 0 marks the grid as empty. The old extent may stay, because Candidates checks the side
// before it looks at the extent.
void BoxGrid::Clear() noexcept {
  side_ = 0;
  cells_.clear();
}

void BoxGrid::Build(const std::vector<IntRect>& boxes) {
  Clear();
  if (boxes.empty()) return;
  extent_ = boxes.front();
  for (const IntRect& box : boxes) {
    extent_.minX = std::min(extent_.minX, box.minX);
    extent_.minY = std::min(extent_.minY, box.minY);
    extent_.maxX = std::max(extent_.maxX, box.maxX);
    extent_.maxY = std::max(extent_.maxY, box.maxY);
  }
  // The side grows with the square root of the box count, giving roughly one grid cell per box:
  // 500 boxes make 22 by 22 cells, while 5000 would give 70 and are held to 64.
  side_ = std::clamp(static_cast<int32_t>(std::sqrt(static_cast<double>(boxes.size()))), 1, kMaxSide);
  cells_.assign(static_cast<size_t>(side_) * static_cast<size_t>(side_), {});
  for (size_t i = 0; i < boxes.size(); ++i) {
    const IntRect& box = boxes[i];
    // The index goes into each grid cell the box touches, both ends included, so a query finds the
    // box from whichever of these cells it looks at.
    for (int32_t row = Row(box.minY); row <= Row(box.maxY); ++row) {
      for (int32_t column = Column(box.minX); column <= Column(box.maxX); ++column) {
        cells_[static_cast<size_t>(row) * static_cast<size_t>(side_) + static_cast<size_t>(column)].push_back(
            static_cast<int32_t>(i));
      }
    }
  }
}

int32_t BoxGrid::Column(int64_t x) const noexcept {
  // The + 1 counts both end coordinates. With an extent of 0 to 99 and 4 columns, x = 99 gives 99
  // * 4 / 100 = 3, the last column; dividing by 99 would give 4, outside the grid. It also keeps
  // the width above zero when all boxes share one x. The 64-bit arithmetic holds differences and
  // products that would overflow an int32.
  const int64_t width = static_cast<int64_t>(extent_.maxX) - extent_.minX + 1;
  // Coordinates outside the extent fall into the edge columns, so a query box reaching past the
  // grid still gets valid indices.
  const int64_t offset = std::clamp<int64_t>(x - extent_.minX, 0, width - 1);
  return static_cast<int32_t>(offset * side_ / width);
}

int32_t BoxGrid::Row(int64_t y) const noexcept {
  const int64_t height = static_cast<int64_t>(extent_.maxY) - extent_.minY + 1;
  const int64_t offset = std::clamp<int64_t>(y - extent_.minY, 0, height - 1);
  return static_cast<int32_t>(offset * side_ / height);
}

// Gives a superset of the overlapping boxes: sharing a grid cell does not mean that two boxes
// meet, so exact overlap is left to the caller.
void BoxGrid::Candidates(const IntRect& box, std::vector<int32_t>& out) const {
  out.clear();
  // Without this test a box wholly outside would be clamped to the edge cells and return their
  // boxes.
  if (side_ == 0 || box.maxX < extent_.minX || box.minX > extent_.maxX || box.maxY < extent_.minY ||
      box.minY > extent_.maxY) {
    return;
  }
  for (int32_t row = Row(box.minY); row <= Row(box.maxY); ++row) {
    for (int32_t column = Column(box.minX); column <= Column(box.maxX); ++column) {
      const auto& cell = cells_[static_cast<size_t>(row) * static_cast<size_t>(side_) + static_cast<size_t>(column)];
      out.insert(out.end(), cell.begin(), cell.end());
    }
  }
  // A box spanning several cells is collected once per cell. std::unique drops only adjacent
  // repeats, hence the sort, which also puts the result in ascending index order.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace Tavrik
