// A uniform grid over a set of boxes, for finding the boxes a query box may overlap without
// testing every one. The converter keeps the depth areas in one so that each obstruction and
// wreck looks at the few depth areas near it rather than at all of them (a cost that otherwise
// grows with the square of the cell).
#pragma once

#include <cstdint>
#include <vector>

#include "core/int_geometry.h"

namespace Tavrik {

class BoxGrid {
 public:
  // Indexes `boxes` by their positions in the list; a later Build replaces the index.
  void Build(const std::vector<IntRect>& boxes);
  void Clear() noexcept;

  // Replaces `out` by the positions, ascending and each once, of every indexed box whose bounds
  // (edges included) overlap `box`, and possibly of some that do not.
  void Candidates(const IntRect& box, std::vector<int32_t>& out) const;

 private:
  // The column or row of a coordinate, clamped to the grid.
  int32_t Column(int64_t x) const noexcept;
  int32_t Row(int64_t y) const noexcept;

  IntRect extent_{};
  int32_t side_ = 0;  // columns and rows; 0 when nothing is indexed
  std::vector<std::vector<int32_t>> cells_;  // row by row, box positions ascending
};

}  // namespace Tavrik
