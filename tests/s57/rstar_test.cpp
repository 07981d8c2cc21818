#include "s57/rstar.h"
#include "s57/layer_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Tavrik::RStar;

constexpr int32_t kDimensions = 2;
constexpr int32_t kMinFill = 4;
constexpr int32_t kCapacity = 8;

// A leaf naming an integer id, as the converter's leaves name a feature.
class IdLeaf final : public RStar::Node {
 public:
  IdLeaf(int id, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
      : Node(RStar::kLeaf, kDimensions, kCapacity), id(id) {
    box[0] = {minX, maxX};
    box[1] = {minY, maxY};
  }
  int id;
};

RStar MakeTree() { return RStar(kDimensions, kMinFill, kCapacity); }

std::vector<int> LeafIds(const RStar::Node& node) {
  std::vector<int> ids;
  for (const auto& child : node.children) ids.push_back(static_cast<const IdLeaf&>(*child).id);
  return ids;
}

bool Intersects(const RStar::Box& a, const RStar::Box& b) {
  for (size_t d = 0; d < a.size(); ++d)
    if (a[d].max < b[d].min || b[d].max < a[d].min) return false;
  return true;
}

// Checks the tree's invariants below `node` and returns the number of leaves under it.
int CheckSubtree(const RStar::Node& node, const RStar::Node* parent, int level, int height, bool isRoot) {
  EXPECT_EQ(node.parent, parent);
  EXPECT_EQ(static_cast<int>(node.box.size()), kDimensions);
  if (node.kind == RStar::kLeaf) {
    EXPECT_EQ(level, -1) << "a leaf below a node that is not a bottom node";
    EXPECT_TRUE(node.children.empty());
    return 1;
  }
  EXPECT_EQ(node.kind, level == 0 ? RStar::kBottom : RStar::kInner);
  if (!isRoot) {
    EXPECT_GE(node.ChildCount(), kMinFill);
  }
  EXPECT_LE(node.ChildCount(), kCapacity);
  RStar::Box expected = node.children.empty() ? RStar::Box(kDimensions) : node.children.front()->box;
  int leaves = 0;
  for (const auto& child : node.children) {
    RStar::BoxUnion(expected, child->box);
    leaves += CheckSubtree(*child, &node, level - 1, height, false);
  }
  EXPECT_EQ(node.box, expected) << "box not the union of the children at level " << level;
  return leaves;
}

void WindowQuery(const RStar::Node& node, const RStar::Box& window, std::vector<int>& hits) {
  if (!Intersects(node.box, window)) return;
  if (node.kind == RStar::kLeaf) {
    hits.push_back(static_cast<const IdLeaf&>(node).id);
    return;
  }
  for (const auto& child : node.children) WindowQuery(*child, window, hits);
}

// The shape of a tree as text: kinds, counts, boxes and leaf ids in child order.
void Describe(const RStar::Node& node, std::string& out) {
  out += std::to_string(node.kind) + "[";
  for (const auto& interval : node.box) out += std::to_string(interval.min) + ":" + std::to_string(interval.max) + ",";
  if (node.kind == RStar::kLeaf) out += "#" + std::to_string(static_cast<const IdLeaf&>(node).id);
  for (const auto& child : node.children) Describe(*child, out);
  out += "]";
}

TEST(RStarTest, EightLeavesStayInTheRootAndTheNinthSplitsIt) {
  RStar tree = MakeTree();
  for (int x = 0; x < 8; ++x) tree.Insert(std::make_unique<IdLeaf>(x, x, 0, x, 0));
  EXPECT_EQ(tree.Height(), 1);
  EXPECT_EQ(tree.Root().kind, RStar::kBottom);
  EXPECT_EQ(LeafIds(tree.Root()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

  // All points lie on y = 0: every area and overlap is 0, so the first distribution of the
  // lower sort on axis 0 wins: 4 leaves stay, 5 move to the sibling.
  tree.Insert(std::make_unique<IdLeaf>(8, 8, 0, 8, 0));
  ASSERT_EQ(tree.Height(), 2);
  const RStar::Node& root = tree.Root();
  EXPECT_EQ(root.kind, RStar::kInner);
  ASSERT_EQ(root.ChildCount(), 2);
  EXPECT_EQ(LeafIds(*root.Child(0)), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(LeafIds(*root.Child(1)), (std::vector<int>{4, 5, 6, 7, 8}));
  EXPECT_EQ(root.Child(0)->box, (RStar::Box{{0, 3}, {0, 0}}));
  EXPECT_EQ(root.Child(1)->box, (RStar::Box{{4, 8}, {0, 0}}));
  EXPECT_EQ(root.box, (RStar::Box{{0, 8}, {0, 0}}));
}

TEST(RStarTest, FirstOverflowReinsertsTheTwoFarthestThenASecondOneSplits) {
  RStar tree = MakeTree();
  for (int x = 0; x <= 8; ++x) tree.Insert(std::make_unique<IdLeaf>(x, x, 0, x, 0));
  // Zero-area boxes tie everywhere, so these go to the first bottom node, which fills to 8.
  for (int x = 10; x <= 13; ++x) tree.Insert(std::make_unique<IdLeaf>(x, x, 0, x, 0));
  ASSERT_EQ(LeafIds(*tree.Root().Child(0)), (std::vector<int>{0, 1, 2, 3, 10, 11, 12, 13}));

  // The ninth entry overflows it: 0 and 14 lie farthest from its centre 7 and go out (the last
  // child filling each freed slot), 0 comes back without overflow, 14 overflows again and the
  // node splits; the parent then lists its other child in the split node's slot, the split node
  // and the new sibling.
  tree.Insert(std::make_unique<IdLeaf>(14, 14, 0, 14, 0));
  ASSERT_EQ(tree.Height(), 2);
  const RStar::Node& root = tree.Root();
  ASSERT_EQ(root.ChildCount(), 3);
  EXPECT_EQ(LeafIds(*root.Child(0)), (std::vector<int>{4, 5, 6, 7, 8}));
  EXPECT_EQ(LeafIds(*root.Child(1)), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(LeafIds(*root.Child(2)), (std::vector<int>{10, 11, 12, 13, 14}));
  EXPECT_EQ(CheckSubtree(root, nullptr, tree.Height() - 1, tree.Height(), true), 14);
}

TEST(RStarTest, BoxArithmetic) {
  const RStar::Box a{{0, 10}, {0, 10}};
  const RStar::Box touching{{10, 20}, {0, 10}};
  const RStar::Box inside{{2, 4}, {3, 9}};
  const RStar::Box point{{5, 5}, {5, 5}};
  EXPECT_EQ(RStar::Area(a), 100);
  EXPECT_EQ(RStar::Area(point), 0);
  EXPECT_EQ(RStar::Area(RStar::Box{}), 0);
  EXPECT_EQ(RStar::Margin(inside), 8);
  EXPECT_EQ(RStar::BoxOverlap(a, touching), 0) << "boxes that only touch do not overlap";
  EXPECT_EQ(RStar::BoxOverlap(a, inside), 12);
  EXPECT_EQ(RStar::BoxOverlap(a, point), 0);
  EXPECT_EQ(RStar::BoxEnlargement(a, touching), 100);
  EXPECT_EQ(RStar::BoxEnlargement(a, inside), 0);
  // The whole int32 plane: its area exceeds int64 and is still exact.
  const RStar::Box world{{INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX}};
  const RStar::Measure side = static_cast<RStar::Measure>(INT32_MAX) - INT32_MIN;
  EXPECT_TRUE(RStar::Area(world) == side * side);
}

TEST(RStarTest, RandomInsertsKeepTheInvariantsAndWindowQueriesEqualBruteForce) {
  constexpr int kLeaves = 100000;
  constexpr int32_t kExtent = 50000000;   // half a cell's width in centimetres, roughly
  constexpr int32_t kMaxSize = 200000;    // lines and areas up to 2 km across
  constexpr int kWindows = 200;
  std::mt19937 random(20170811);
  std::uniform_int_distribution<int32_t> position(-kExtent, kExtent);
  std::uniform_int_distribution<int32_t> size(0, kMaxSize);
  std::uniform_int_distribution<int> shape(0, 2);

  RStar tree = MakeTree();
  std::vector<RStar::Box> boxes;
  boxes.reserve(kLeaves);
  for (int i = 0; i < kLeaves; ++i) {
    const int32_t x = position(random);
    const int32_t y = position(random);
    // Points, repeated points and boxes, the mix of a cell's layers.
    int32_t w = 0, h = 0;
    int32_t px = x, py = y;
    switch (shape(random)) {
      case 0: break;
      case 1:
        if (!boxes.empty()) {
          px = boxes[static_cast<size_t>(i / 2)][0].min;
          py = boxes[static_cast<size_t>(i / 2)][1].min;
        }
        break;
      default:
        w = size(random);
        h = size(random);
    }
    boxes.push_back(RStar::Box{{px, px + w}, {py, py + h}});
    tree.Insert(std::make_unique<IdLeaf>(i, px, py, px + w, py + h));
  }

  EXPECT_EQ(CheckSubtree(tree.Root(), nullptr, tree.Height() - 1, tree.Height(), true), kLeaves);
  EXPECT_GE(tree.Height(), 6);
  std::vector<const RStar::Node*> bottom;
  tree.CollectBottomNodes(bottom);
  size_t leavesInBottom = 0;
  for (const RStar::Node* node : bottom) {
    EXPECT_EQ(node->kind, RStar::kBottom);
    leavesInBottom += node->children.size();
  }
  EXPECT_EQ(leavesInBottom, static_cast<size_t>(kLeaves));

  std::uniform_int_distribution<int32_t> windowSize(0, kExtent / 4);
  for (int w = 0; w < kWindows; ++w) {
    const int32_t x = position(random);
    const int32_t y = position(random);
    const RStar::Box window{{x, x + windowSize(random)}, {y, y + windowSize(random)}};
    std::vector<int> hits;
    WindowQuery(tree.Root(), window, hits);
    std::sort(hits.begin(), hits.end());
    std::vector<int> expected;
    for (int i = 0; i < kLeaves; ++i)
      if (Intersects(boxes[static_cast<size_t>(i)], window)) expected.push_back(i);
    ASSERT_EQ(hits, expected) << "window " << w;
  }
}

TEST(RStarTest, InnerAndBottomNodesAreCollectedInWriteOrder) {
  RStar tree = MakeTree();
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> position(0, 100000);
  for (int i = 0; i < 2000; ++i) {
    const int32_t x = position(random), y = position(random);
    tree.Insert(std::make_unique<IdLeaf>(i, x, y, x, y));
  }
  ASSERT_GE(tree.Height(), 3);
  std::vector<const RStar::Node*> inner;
  tree.Root().CollectInnerNodes(inner);
  ASSERT_FALSE(inner.empty());
  EXPECT_EQ(inner.front(), &tree.Root());
  // Pre-order: every inner node's parent is listed before it.
  for (size_t i = 1; i < inner.size(); ++i) {
    const auto parent = std::find(inner.begin(), inner.begin() + static_cast<std::ptrdiff_t>(i), inner[i]->parent);
    EXPECT_NE(parent, inner.begin() + static_cast<std::ptrdiff_t>(i));
    EXPECT_EQ(inner[i]->kind, RStar::kInner);
  }
  // Left to right: the bottom nodes of the first child come before those of the second.
  std::vector<const RStar::Node*> all, first;
  tree.CollectBottomNodes(all);
  tree.Root().Child(0)->CollectBottomNodes(first);
  ASSERT_LT(first.size(), all.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
  // A lone bottom root is its own bottom node and has no inner nodes.
  RStar small = MakeTree();
  small.Insert(std::make_unique<IdLeaf>(1, 0, 0, 0, 0));
  std::vector<const RStar::Node*> none, only;
  small.Root().CollectInnerNodes(none);
  small.CollectBottomNodes(only);
  EXPECT_TRUE(none.empty());
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only.front(), &small.Root());
}

TEST(RStarTest, TheSameInsertionsGiveTheSameTree) {
  std::string shapes[2];
  for (std::string& shape : shapes) {
    RStar tree = MakeTree();
    std::mt19937 random(42);
    std::uniform_int_distribution<int32_t> position(-1000, 1000);
    for (int i = 0; i < 5000; ++i) {
      const int32_t x = position(random), y = position(random);
      // Coarse coordinates give many equal keys, where only the tie-breaks decide.
      tree.Insert(std::make_unique<IdLeaf>(i, x / 50, y / 50, x / 50 + (i % 3), y / 50));
    }
    Describe(tree.Root(), shape);
  }
  EXPECT_EQ(shapes[0], shapes[1]);
}

// Layers as the converter fills them: leaves of trees of very different sizes arrive interleaved,
// and the fill, reused for a second round, must give every tree the shape one-by-one insertion
// in arrival order gives it.
TEST(LayerFillTest, TreesFilledSideBySideEqualTreesFilledOneLeafAtATime) {
  constexpr std::array<int, 7> kLeavesPerTree = {3000, 1, 40, 700, 9, 1200, 0};
  std::vector<RStar> alone, filled;
  for (size_t t = 0; t < kLeavesPerTree.size(); ++t) {
    alone.push_back(MakeTree());
    filled.push_back(MakeTree());
  }
  std::vector<size_t> arrivals;
  for (size_t t = 0; t < kLeavesPerTree.size(); ++t) arrivals.insert(arrivals.end(), kLeavesPerTree[t], t);
  std::mt19937 random(7);
  std::shuffle(arrivals.begin(), arrivals.end(), random);
  std::uniform_int_distribution<int32_t> position(-500, 500);

  Tavrik::LayerFill fill;
  for (int round = 0; round < 2; ++round) {
    int id = 0;
    for (const size_t t : arrivals) {
      const int32_t x = position(random), y = position(random);
      alone[t].Insert(std::make_unique<IdLeaf>(id, x / 20, y / 20, x / 20 + id % 4, y / 20));
      fill.Add(&filled[t], std::make_unique<IdLeaf>(id, x / 20, y / 20, x / 20 + id % 4, y / 20));
      ++id;
    }
    fill.Run();
    for (size_t t = 0; t < kLeavesPerTree.size(); ++t) {
      std::string expected, actual;
      Describe(alone[t].Root(), expected);
      Describe(filled[t].Root(), actual);
      EXPECT_EQ(actual, expected) << "tree " << t << " after round " << round;
    }
  }
}

}  // namespace
