// Tavrik::RStar: the in-memory R*-tree over int32 boxes that indexes one layer of a cell while it
// is converted. The cell writer stores each tree top down as the layer's spatial index, so the
// shape of the tree is part of the cell's bytes: every choice below (subtree choice, forced
// reinsertion, split axis and index, the order children are moved in) follows fixed tie-breaks
// and stable sorts, never addresses, so the same insertions always give the same tree.
//
// A node owns its children; the tree owns its root. Leaves (kind 3) are the caller's own
// subclasses of Node that name a feature without owning it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Tavrik {

class RStar {
 public:
  // Node kinds.
  static constexpr int32_t kInner = 1;   // children are nodes
  static constexpr int32_t kBottom = 2;  // children are leaves
  static constexpr int32_t kLeaf = 3;

  // Areas and overlaps of int32 boxes can reach 2^64 and their sums more: they are kept in a
  // 128-bit integer so that no box the coordinates allow overflows the comparisons.
  using Measure = __int128;

  struct Interval {
    int32_t min = 0;
    int32_t max = 0;
    friend bool operator==(const Interval&, const Interval&) = default;
  };

  // The most dimensions a tree may have: the cell's trees have two, and a box held in place
  // keeps a node and its box one allocation, which the subtree choice reads child after child.
  static constexpr size_t kMaxDimensions = 4;

  // An interval per dimension, held in place.
  class Box {
   public:
    Box() noexcept = default;
    // `dimensions` intervals of [0, 0]; more than kMaxDimensions is a caller's fault and is cut.
    explicit Box(size_t dimensions) noexcept : size_(std::min(dimensions, kMaxDimensions)) {}
    Box(std::initializer_list<Interval> intervals) noexcept : size_(std::min(intervals.size(), kMaxDimensions)) {
      std::copy_n(intervals.begin(), size_, intervals_.begin());
    }

    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    void resize(size_t dimensions) noexcept { size_ = std::min(dimensions, kMaxDimensions); }
    Interval& operator[](size_t d) noexcept { return intervals_[d]; }
    const Interval& operator[](size_t d) const noexcept { return intervals_[d]; }
    Interval* begin() noexcept { return intervals_.data(); }
    Interval* end() noexcept { return intervals_.data() + size_; }
    const Interval* begin() const noexcept { return intervals_.data(); }
    const Interval* end() const noexcept { return intervals_.data() + size_; }
    friend bool operator==(const Box& a, const Box& b) noexcept {
      return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }

   private:
    std::array<Interval, kMaxDimensions> intervals_{};
    size_t size_ = 0;
  };

  class Node {
   public:
    Node(int32_t kind, int32_t dimensions, int32_t capacity);
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Appends the child, becoming its parent, and widens the box by the child's box.
    void AddChild(std::unique_ptr<Node> child);
    // Recomputes the box from the children; [0, 0] in every dimension without children.
    void UpdateBox() noexcept;

    // Appends this node when it is inner, then the inner nodes of each child's subtree
    // (pre-order): the order of the written node records.
    void CollectInnerNodes(std::vector<const Node*>& list) const;
    // Appends the bottom nodes of this subtree from left to right: the order of the entry arrays.
    void CollectBottomNodes(std::vector<const Node*>& list) const;

    int32_t ChildCount() const noexcept { return static_cast<int32_t>(children.size()); }
    const Node* Child(int32_t i) const noexcept { return children[static_cast<size_t>(i)].get(); }

    int32_t kind;
    Box box;
    Node* parent = nullptr;  // none for the root and for a detached node
    std::vector<std::unique_ptr<Node>> children;
  };

  // A tree of `dimensions` with minimum fill `minFill` and capacity `capacity`, whose root is an
  // empty bottom node. Requires 1 <= dimensions <= kMaxDimensions, 1 <= minFill and
  // 2 * minFill <= capacity + 1.
  RStar(int32_t dimensions, int32_t minFill, int32_t capacity);

  // Inserts a leaf whose box has the tree's dimension count.
  void Insert(std::unique_ptr<Node> leaf);

  const Node& Root() const noexcept { return *root_; }
  int32_t Height() const noexcept { return height_; }
  int32_t Dimensions() const noexcept { return dimensions_; }
  // Empties `list` and fills it with the bottom nodes of the whole tree, left to right.
  void CollectBottomNodes(std::vector<const Node*>& list) const;

  // Box arithmetic.
  static Measure Area(const Box& box) noexcept;
  static Measure Margin(const Box& box) noexcept;
  static void BoxUnion(Box& into, const Box& other) noexcept;
  static Measure BoxEnlargement(const Box& a, const Box& b) noexcept;
  static Measure BoxOverlap(const Box& a, const Box& b) noexcept;

 private:
  struct Scored {
    int32_t index = 0;
    Measure score = 0;
  };

  Node* ChooseSubtree(const Node& entry, int32_t levels);
  int32_t ChooseLeastOverlap(const Node& node, const Node& entry);
  static int32_t ChooseLeastEnlargement(const Node& node, const Node& entry);
  void OverflowTreatment(Node* node, int32_t level);
  // Splits an overflowing node: returns its new sibling and, when the node had a parent, the
  // node itself detached from it.
  std::pair<std::unique_ptr<Node>, std::unique_ptr<Node>> Split(Node* node);
  int32_t ChooseSplitAxis();
  std::pair<bool, int32_t> ChooseSplitIndex();
  std::vector<std::unique_ptr<Node>> TakeReinsertEntries(Node* node);
  void ReinsertLeaf(std::unique_ptr<Node> leaf);
  void GroupBox(const std::vector<Node*>& entries, int32_t first, int32_t end, Box& box) const;
  void SortByBound(std::vector<Node*>& entries, int32_t axis, bool byMaximum) const;

  int32_t dimensions_;
  int32_t minFill_;
  int32_t capacity_;
  int32_t distributions_;  // split distributions per sort: capacity - 2 * minFill + 2
  std::unique_ptr<Node> root_;
  int32_t height_ = 1;
  std::map<int32_t, bool> reinsertedLevels_;

  // Work space of one insertion, sized once for capacity + 1 entries.
  std::vector<Scored> scored_;
  std::vector<Box> unions_;
  std::vector<Node*> lower_;
  std::vector<Node*> upper_;
  Box groupA_;
  Box groupB_;
};

}  // namespace Tavrik
