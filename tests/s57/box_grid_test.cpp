// The box grid never misses a box that overlaps the query (edges included), lists each once and
// in ascending order, whatever the boxes' sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "s57/box_grid.h"

namespace {

using Tavrik::BoxGrid;
using Tavrik::IntRect;

bool Overlap(const IntRect& a, const IntRect& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

IntRect RandomBox(std::mt19937& random, int32_t span) {
  std::uniform_int_distribution<int32_t> origin(-1000, 1000);
  std::uniform_int_distribution<int32_t> size(0, span);
  IntRect box;
  box.minX = origin(random);
  box.minY = origin(random);
  box.maxX = box.minX + size(random);
  box.maxY = box.minY + size(random);
  return box;
}

TEST(BoxGrid, FindsEveryOverlappingBoxOnceInOrder) {
  std::mt19937 random(7);
  for (const int32_t span : {0, 20, 3000}) {
    std::vector<IntRect> boxes;
    for (int i = 0; i < 300; ++i) boxes.push_back(RandomBox(random, span));
    BoxGrid grid;
    grid.Build(boxes);
    std::vector<int32_t> found;
    for (int q = 0; q < 300; ++q) {
      const IntRect query = RandomBox(random, q % 2 == 0 ? 0 : 200);  // points and boxes
      grid.Candidates(query, found);
      EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
      EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
      for (size_t i = 0; i < boxes.size(); ++i) {
        if (Overlap(boxes[i], query)) {
          EXPECT_TRUE(std::binary_search(found.begin(), found.end(), static_cast<int32_t>(i))) << span;
        }
      }
    }
  }
  BoxGrid empty;
  std::vector<int32_t> found{1};
  empty.Candidates({0, 0, 1, 1}, found);
  EXPECT_TRUE(found.empty());
}

}  // namespace
