// The R*-tree of a layer during conversion: least-overlap subtree choice just above the bottom
// nodes, forced reinsertion once per level and insertion, and the margin, overlap and area
// split. Sorts are stable insertion sorts (at most capacity + 1 items), so equal keys keep the
// current child order and the tree's shape depends only on the order of insertion.
#include "s57/rstar.h"

#include <algorithm>
#include <cassert>

namespace Tavrik {

namespace {

// Candidates whose overlap enlargement is computed when choosing a bottom node; with capacity 8
// every child is a candidate.
constexpr size_t kOverlapCandidates = 32;

// Share of a node's entries taken out for forced reinsertion (R*-tree paper: 30 %).
constexpr double kReinsertShare = 0.3;

// Sorts only the first `count` items. The scratch vectors are sized for an overflowing node, so
// with fewer children the slots behind `count` still hold entries of an earlier call and must stay
// out of the order.
template <typename T, typename Less>
void StableInsertionSort(std::vector<T>& items, size_t count, Less less) {
  for (size_t i = 1; i < count; ++i) {
    T item = std::move(items[i]);
    size_t j = i;
    // The comparison has to be strict: with "less or equal", items of equal key would pass each
    // other and the sort would no longer be stable.
    while (j > 0 && less(item, items[j - 1])) {
      items[j] = std::move(items[j - 1]);
      --j;
    }
    items[j] = std::move(item);
  }
}

// The sum is formed in 64 bits because two large int32 bounds can overflow. Halving truncates
// towards zero, so (0, 3) gives 1 and (-3, 0) gives -1.
int64_t Centre(const RStar::Interval& interval) noexcept {
  return (static_cast<int64_t>(interval.min) + interval.max) / 2;
}

// Boxes of the cell's trees have two dimensions: their measures are one product of two 64-bit
// factors, the value the general loops below give for them.
constexpr size_t kPlane = 2;

// Gives the same value as Area() of the united box without building that box. For [0,10]x[0,10]
// and [20,30]x[0,5] the sides are 30 and 10, hence 300.
RStar::Measure UnionArea(const RStar::Box& a, const RStar::Box& b) noexcept {
  if (a.empty()) return 0;
  if (a.size() == kPlane) {
    const int64_t width = int64_t{std::max(a[0].max, b[0].max)} - std::min(a[0].min, b[0].min);
    const int64_t height = int64_t{std::max(a[1].max, b[1].max)} - std::min(a[1].min, b[1].min);
    // Each side can be almost 2^32 long, and the product of two such sides does not fit int64_t;
    // the cast makes the multiplication happen in Measure.
    return static_cast<RStar::Measure>(width) * height;
  }
  RStar::Measure area = 1;
  for (size_t d = 0; d < a.size(); ++d) {
    const int64_t low = std::min(a[d].min, b[d].min);
    const int64_t high = std::max(a[d].max, b[d].max);
    area *= high - low;
  }
  return area;
}

}  // namespace

RStar::Node::Node(int32_t nodeKind, int32_t dimensions, int32_t capacity)
    : kind(nodeKind), box(static_cast<size_t>(dimensions)) {
  // One slot beyond the capacity, because AddChild lets a node overflow by one entry before
  // OverflowTreatment deals with it. Leaves have no children and reserve nothing.
  if (nodeKind != kLeaf) children.reserve(static_cast<size_t>(capacity) + 1);
}

// Takes ownership of the child, which must not be null, and widens this node's box only. The boxes
// of the ancestors are stale until the caller updates them, which OverflowTreatment does on its
// way up.
void RStar::Node::AddChild(std::unique_ptr<Node> child) {
  child->parent = this;
  if (children.empty()) {
    // The first child's box replaces the old one: uniting with it would keep bounds that belong to
    // no child.
    box = child->box;
  } else {
    BoxUnion(box, child->box);
  }
  children.push_back(std::move(child));
}

// Recomputes the box from the children. This is needed after a removal, since BoxUnion can only
// widen a box. Ancestors are not touched, so callers work from the bottom up.
void RStar::Node::UpdateBox() noexcept {
  if (children.empty()) {
    for (Interval& interval : box) interval = Interval{};
    return;
  }
  box = children.front()->box;
  for (size_t i = 1; i < children.size(); ++i) BoxUnion(box, children[i]->box);
}

// Lists a parent before its children and appends without clearing the list. A tree whose root is
// still a bottom node contributes nothing.
void RStar::Node::CollectInnerNodes(std::vector<const Node*>& list) const {
  if (kind != kInner) return;
  list.push_back(this);
  for (const auto& child : children) child->CollectInnerNodes(list);
}

void RStar::Node::CollectBottomNodes(std::vector<const Node*>& list) const {
  if (kind == kBottom) {
    list.push_back(this);
    return;
  }
  for (const auto& child : children) child->CollectBottomNodes(list);
}

// `distributions_` is the number of ways to cut capacity + 1 sorted entries into two groups of at
// least `minFill`. With capacity 8 and minFill 3 it is 8 - 6 + 2 = 4: the cuts 3/6, 4/5, 5/4 and
// 6/3.
RStar::RStar(int32_t dimensions, int32_t minFill, int32_t capacity)
    : dimensions_(dimensions),
      minFill_(minFill),
      capacity_(capacity),
      distributions_(capacity - 2 * minFill + 2),
      root_(std::make_unique<Node>(kBottom, dimensions, capacity)) {
  assert(dimensions >= 1 && static_cast<size_t>(dimensions) <= kMaxDimensions && minFill >= 1 &&
         distributions_ >= 1);
  // The scratch buffers are allocated once, for the largest node that can occur, and reused by
  // later insertions. `scored_` serves both the subtree choice and the reinsertion, so its content
  // must be used up before the other one runs.
  const size_t slots = static_cast<size_t>(capacity) + 1;
  scored_.resize(slots);
  unions_.assign(slots, Box(static_cast<size_t>(dimensions)));
  lower_.resize(slots);
  upper_.resize(slots);
  groupA_.resize(static_cast<size_t>(dimensions));
  groupB_.resize(static_cast<size_t>(dimensions));
}

// A box without dimensions has area 0, not the empty product 1. Points and axis-parallel lines
// also have area 0, so ties between areas are common.
RStar::Measure RStar::Area(const Box& box) noexcept {
  if (box.empty()) return 0;
  if (box.size() == kPlane)
    return static_cast<Measure>(int64_t{box[0].max} - box[0].min) * (int64_t{box[1].max} - box[1].min);
  Measure area = 1;
  for (const Interval& interval : box) area *= static_cast<int64_t>(interval.max) - interval.min;
  return area;
}

// The sum of the side lengths, half the perimeter in the plane: a 10 by 4 box gives 14. Unlike the
// area, it still tells flat boxes of different length apart.
RStar::Measure RStar::Margin(const Box& box) noexcept {
  Measure margin = 0;
  for (const Interval& interval : box) margin += static_cast<int64_t>(interval.max) - interval.min;
  return margin;
}

void RStar::BoxUnion(Box& into, const Box& other) noexcept {
  for (size_t d = 0; d < into.size() && d < other.size(); ++d) {
    into[d].min = std::min(into[d].min, other[d].min);
    into[d].max = std::max(into[d].max, other[d].max);
  }
}

// The area `a` would gain by growing to hold `b`; the arguments are not interchangeable.
RStar::Measure RStar::BoxEnlargement(const Box& a, const Box& b) noexcept {
  return UnionArea(a, b) - Area(a);
}

// Boxes that only touch do not overlap. Each side must be tested before multiplying: for
// [0,2]x[0,2] and [5,6]x[7,9] the sides come out as -3 and -5, whose product would be a false
// overlap of 15.
RStar::Measure RStar::BoxOverlap(const Box& a, const Box& b) noexcept {
  if (a.empty()) return 0;
  if (a.size() == kPlane) {
    const int32_t left = std::max(a[0].min, b[0].min);
    const int32_t right = std::min(a[0].max, b[0].max);
    const int32_t bottom = std::max(a[1].min, b[1].min);
    const int32_t top = std::min(a[1].max, b[1].max);
    if (left >= right || bottom >= top) return 0;
    return static_cast<Measure>(int64_t{right} - left) * (int64_t{top} - bottom);
  }
  Measure overlap = 1;
  for (size_t d = 0; d < a.size(); ++d) {
    const int32_t low = std::max(a[d].min, b[d].min);
    const int32_t high = std::min(a[d].max, b[d].max);
    if (low >= high) return 0;
    overlap *= static_cast<int64_t>(high) - low;
  }
  return overlap;
}

void RStar::CollectBottomNodes(std::vector<const Node*>& list) const {
  list.clear();
  root_->CollectBottomNodes(list);
}

// Clearing the marks gives each insertion its own single forced reinsertion per level. The leaf
// goes into a bottom node, and OverflowTreatment then repairs sizes and boxes from there to the
// root.
void RStar::Insert(std::unique_ptr<Node> leaf) {
  reinsertedLevels_.clear();
  Node* node = ChooseSubtree(*leaf, height_);
  node->AddChild(std::move(leaf));
  OverflowTreatment(node, 0);
}

// `levels` counts node levels from the root, with the root as 1. In a tree of height 3, levels 3
// ends at a bottom node and levels 2 one step above it.
RStar::Node* RStar::ChooseSubtree(const Node& entry, int32_t levels) {
  Node* node = root_.get();
  for (int32_t step = 1; step < levels && !node->children.empty(); ++step) {
    // The first child's kind stands for all, since the children of one node are on the same level.
    const int32_t chosen = node->children.front()->kind == kBottom ? ChooseLeastOverlap(*node, entry)
                                                                   : ChooseLeastEnlargement(*node, entry);
    node = node->children[static_cast<size_t>(chosen)].get();
  }
  return node;
}

// Ranks the children by overlap enlargement, then area enlargement, then area. For children
// [0,10]x[0,10] and [12,20]x[0,10] and a point at (11,5), both overlaps stay 0 and both areas grow
// by 10, so the second wins with area 80 against 100. The early exit below must therefore let
// equal scores through.
int32_t RStar::ChooseLeastOverlap(const Node& node, const Node& entry) {
  const size_t count = node.children.size();
  for (size_t j = 0; j < count; ++j) {
    const Box& child = node.children[j]->box;
    unions_[j] = child;
    BoxUnion(unions_[j], entry.box);
    // The index leads back to the child, because sorting moves the scores while the children and
    // `unions_` stay in place.
    scored_[j] = Scored{static_cast<int32_t>(j), Area(unions_[j]) - Area(child)};
  }
  StableInsertionSort(scored_, count, [](const Scored& a, const Scored& b) { return a.score < b.score; });

  const size_t candidates = std::min(count, kOverlapCandidates);
  size_t best = 0;
  Measure bestOverlap = 0;
  Measure bestArea = 0;
  for (size_t c = 0; c < candidates; ++c) {
    // A child's union with the entry holds the child, so no sibling overlaps it less: the overlap
    // enlargement is never negative. Once a candidate has none, a later one with a larger area
    // enlargement cannot be better, and the candidates come by area enlargement.
    if (c > 0 && bestOverlap == 0 && scored_[c].score > scored_[best].score) break;
    const size_t index = static_cast<size_t>(scored_[c].index);
    const Box& child = node.children[index]->box;
    Measure overlap = 0;
    // A child that already holds the entry is not enlarged and overlaps no sibling more.
    if (!(unions_[index] == child)) {
      for (size_t l = 0; l < count; ++l) {
        if (l == index) continue;
        const Box& other = node.children[l]->box;
        overlap += BoxOverlap(other, unions_[index]) - BoxOverlap(other, child);
      }
    }
    const Measure area = Area(child);
    const bool better = c == 0 || overlap < bestOverlap ||
                        (overlap == bestOverlap && (scored_[c].score < scored_[best].score ||
                                                    (scored_[c].score == scored_[best].score && area < bestArea)));
    if (better) {
      best = c;
      bestOverlap = overlap;
      bestArea = area;
    }
  }
  return scored_[best].index;
}

// The linear choice used higher up, where the children are not bottom nodes. On a full tie the
// earliest child stays chosen.
int32_t RStar::ChooseLeastEnlargement(const Node& node, const Node& entry) {
  int32_t best = 0;
  Measure bestEnlargement = 0;
  Measure bestArea = 0;
  for (size_t j = 0; j < node.children.size(); ++j) {
    const Box& child = node.children[j]->box;
    const Measure enlargement = BoxEnlargement(child, entry.box);
    const Measure area = Area(child);
    if (j == 0 || enlargement < bestEnlargement || (enlargement == bestEnlargement && area < bestArea)) {
      best = static_cast<int32_t>(j);
      bestEnlargement = enlargement;
      bestArea = area;
    }
  }
  return best;
}

// Climbs from `node` to the root, with `level` counted from the bottom nodes as 0. An overfull
// node is reinserted from or split; otherwise only its parent's box is refreshed.
void RStar::OverflowTreatment(Node* node, int32_t level) {
  const size_t capacity = static_cast<size_t>(capacity_);
  while (node != root_.get()) {
    Node* parent = node->parent;
    if (node->children.size() > capacity) {
      bool& reinserted = reinsertedLevels_[level];
      if (!reinserted) {
        reinserted = true;
        auto removed = TakeReinsertEntries(node);
        // The boxes must shrink before any entry is put back, because ChooseSubtree reads them on
        // its way down.
        for (Node* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent) ancestor->UpdateBox();
        const bool leaves = node->kind == kBottom;
        for (auto& child : removed) {
          if (leaves) {
            ReinsertLeaf(std::move(child));
          } else {
            // The entry must return to the level it came from, or the bottom nodes would end up at
            // different depths. `height_` is read anew for each entry, since an earlier one may
            // have split the root.
            Node* target = ChooseSubtree(*child, height_ - level);
            target->AddChild(std::move(child));
            OverflowTreatment(target, level);
          }
        }
        // The climb ends here: each reinsertion has already run its own up to the root, and
        // `parent` may have been split or moved meanwhile.
        return;
      }
      // Split takes the node out of its parent, so both halves are added back. The parent gains
      // one child and may itself overflow, which the next round handles.
      auto [self, sibling] = Split(node);
      parent->AddChild(std::move(self));
      parent->AddChild(std::move(sibling));
    } else {
      parent->UpdateBox();
    }
    node = parent;
    ++level;
  }
  // The root is split, never reinserted from. Having no parent, it comes back from Split as a null
  // first half, and its ownership passes from `root_` to the new root. The tree grows in height
  // only here, so levels counted from the bottom stay valid.
  if (root_->children.size() > capacity) {
    auto newRoot = std::make_unique<Node>(kInner, dimensions_, capacity_);
    auto split = Split(root_.get());
    newRoot->AddChild(std::move(root_));
    newRoot->AddChild(std::move(split.second));
    root_ = std::move(newRoot);
    ++height_;
  }
}

// Differs from Insert in keeping the reinsertion marks. A second overflow on a marked level then
// splits, which keeps the recursion finite.
void RStar::ReinsertLeaf(std::unique_ptr<Node> leaf) {
  Node* node = ChooseSubtree(*leaf, height_);
  node->AddChild(std::move(leaf));
  OverflowTreatment(node, 0);
}

// Removes the entries whose centres lie farthest from the node's centre, by squared distance, and
// returns them farthest first; they are reinserted in that order.
std::vector<std::unique_ptr<RStar::Node>> RStar::TakeReinsertEntries(Node* node) {
  const size_t count = node->children.size();
  for (size_t i = 0; i < count; ++i) {
    Measure score = 0;
    for (size_t d = 0; d < node->box.size(); ++d) {
      const Measure difference = Centre(node->children[i]->box[d]) - Centre(node->box[d]);
      score += difference * difference;
    }
    scored_[i] = Scored{static_cast<int32_t>(i), score};
  }
  StableInsertionSort(scored_, count, [](const Scored& a, const Scored& b) { return a.score > b.score; });

  // Rounded to the nearest count, but at least one: capacity 8 gives 2.4 + 0.5, cut to 2.
  const size_t take = std::max<size_t>(1, static_cast<size_t>(kReinsertShare * capacity_ + 0.5));
  // All pointers are collected before the first removal, because the scored indices no longer fit
  // once children change places.
  std::vector<Node*> chosen;
  for (size_t r = 0; r < take && r < count; ++r) chosen.push_back(node->children[static_cast<size_t>(scored_[r].index)].get());

  std::vector<std::unique_ptr<Node>> removed;
  for (Node* child : chosen) {
    // Removal moves the last child into the freed slot, so children are found by identity.
    auto slot = std::find_if(node->children.begin(), node->children.end(),
                             [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
    removed.push_back(std::move(*slot));
    if (slot + 1 != node->children.end()) *slot = std::move(node->children.back());
    node->children.pop_back();
    child->parent = nullptr;
  }
  node->UpdateBox();
  return removed;
}

// Sorts exactly capacity + 1 entries, so Split must have filled the whole vector.
void RStar::SortByBound(std::vector<Node*>& entries, int32_t axis, bool byMaximum) const {
  const size_t d = static_cast<size_t>(axis);
  const size_t count = static_cast<size_t>(capacity_) + 1;
  if (byMaximum) {
    StableInsertionSort(entries, count, [d](const Node* a, const Node* b) { return a->box[d].max < b->box[d].max; });
  } else {
    StableInsertionSort(entries, count, [d](const Node* a, const Node* b) { return a->box[d].min < b->box[d].min; });
  }
}

// Covers the half-open range from `first` to before `end`, which must not be empty.
void RStar::GroupBox(const std::vector<Node*>& entries, int32_t first, int32_t end, Box& box) const {
  box = entries[static_cast<size_t>(first)]->box;
  for (int32_t i = first + 1; i < end; ++i) BoxUnion(box, entries[static_cast<size_t>(i)]->box);
}

// Adds up the margins of both groups over every cut and both sort orders, and takes the axis with
// the smallest sum, the earlier one on a tie. It leaves `lower_` sorted by maximum on the last
// axis.
int32_t RStar::ChooseSplitAxis() {
  const int32_t total = capacity_ + 1;
  int32_t bestAxis = 0;
  Measure bestSum = 0;
  for (int32_t axis = 0; axis < dimensions_; ++axis) {
    Measure sum = 0;
    for (const bool byMaximum : {false, true}) {
      SortByBound(lower_, axis, byMaximum);
      for (int32_t k = 1; k <= distributions_; ++k) {
        const int32_t split = minFill_ - 1 + k;
        GroupBox(lower_, 0, split, groupA_);
        GroupBox(lower_, split, total, groupB_);
        sum += Margin(groupA_) + Margin(groupB_);
      }
    }
    if (axis == 0 || sum < bestSum) {
      bestAxis = axis;
      bestSum = sum;
    }
  }
  return bestAxis;
}

// Picks the cut with the least overlap between the groups, then the least total area. Returns the
// winning order and the index of the first group's last entry: with minFill 3 and k = 2 the cut is
// after 4 entries, so the index is 3.
std::pair<bool, int32_t> RStar::ChooseSplitIndex() {
  const int32_t total = capacity_ + 1;
  bool bestLower = true;
  int32_t bestK = 1;
  Measure bestOverlap = 0;
  Measure bestArea = 0;
  bool first = true;
  for (const bool lower : {true, false}) {
    const std::vector<Node*>& entries = lower ? lower_ : upper_;
    for (int32_t k = 1; k <= distributions_; ++k) {
      const int32_t split = minFill_ - 1 + k;
      GroupBox(entries, 0, split, groupA_);
      GroupBox(entries, split, total, groupB_);
      const Measure overlap = BoxOverlap(groupA_, groupB_);
      const Measure area = Area(groupA_) + Area(groupB_);
      if (first || overlap < bestOverlap || (overlap == bestOverlap && area < bestArea)) {
        first = false;
        bestLower = lower;
        bestK = k;
        bestOverlap = overlap;
        bestArea = area;
      }
    }
  }
  return {bestLower, minFill_ - 2 + bestK};
}

// Divides a node of exactly capacity + 1 children between itself and a new sibling of the same
// kind. Both come back without a parent, and the caller must attach them.
std::pair<std::unique_ptr<RStar::Node>, std::unique_ptr<RStar::Node>> RStar::Split(Node* node) {
  const size_t total = static_cast<size_t>(capacity_) + 1;
  assert(node->children.size() == total);
  auto sibling = std::make_unique<Node>(node->kind, dimensions_, capacity_);
  for (size_t i = 0; i < total; ++i) {
    lower_[i] = node->children[i].get();
    upper_[i] = lower_[i];
  }
  const int32_t axis = ChooseSplitAxis();
  // `lower_` has to be sorted again after the axis choice. Equal minima keep the order those sorts
  // left, while `upper_` still starts from the child order, so changing the sequence of sorts can
  // change the tree.
  SortByBound(lower_, axis, false);
  SortByBound(upper_, axis, true);
  const auto [lowerWon, lastOfFirst] = ChooseSplitIndex();

  // Redistribute ownership: the winning order's first group stays with one node, the rest goes
  // to the other, each group in that order.
  for (auto& child : node->children) child.release();
  node->children.clear();
  const std::vector<Node*>& order = lowerWon ? lower_ : upper_;
  Node* keeper = lowerWon ? node : sibling.get();
  Node* receiver = lowerWon ? sibling.get() : node;
  const size_t keep = static_cast<size_t>(lastOfFirst) + 1;
  for (size_t i = 0; i < keep; ++i) {
    keeper->children.emplace_back(order[i]);
    order[i]->parent = keeper;
  }
  // The keeper's box is computed once its group is complete. The receiver needs no such step, as
  // its first AddChild replaces the old box.
  keeper->UpdateBox();
  for (size_t i = keep; i < total; ++i) receiver->AddChild(std::unique_ptr<Node>(order[i]));

  std::unique_ptr<Node> detached;
  if (Node* parent = node->parent) {
    auto slot = std::find_if(parent->children.begin(), parent->children.end(),
                             [node](const std::unique_ptr<Node>& c) { return c.get() == node; });
    detached = std::move(*slot);
    // The last child fills the gap, so the parent's child order changes, and with it later
    // tie-breaks and the order of collection.
    if (slot + 1 != parent->children.end()) *slot = std::move(parent->children.back());
    parent->children.pop_back();
    node->parent = nullptr;
  }
  return {std::move(detached), std::move(sibling)};
}

}  // namespace Tavrik
