// Tavrik::LayerFill: fills the R*-trees of a cell's layers, several trees at once.
//
// The converter adds each leaf to its layer's tree in feature order; inserting them there and
// then kept one thread on the trees for most of the time the rules took to apply. A fill holds
// the leaves per tree, in the order they were added, until Run inserts them: each tree gets its
// own leaves in that same order, from one thread, so it comes out as if it had been filled one
// leaf at a time. Trees are independent of one another, so several are filled at once.
//
// The fill owns the leaves until they are inserted; the trees are the caller's and must outlive
// Run. A tree must not be touched by anyone else while Run works on it.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "s57/rstar.h"

namespace Tavrik {

class LayerFill {
 public:
  // Trees filled at once at most. The largest layer (the soundings of a cell) takes about a third
  // of all insertions, so more threads than this wait for it and gain nothing.
  static constexpr unsigned kMaxThreads = 3;

  // Queues a leaf for `tree`, after those queued for it before.
  void Add(RStar* tree, std::unique_ptr<RStar::Node> leaf);

  // Inserts every queued leaf into its tree and empties the fill. When an insertion throws, the
  // other threads stop after their current tree and the first exception is rethrown once all
  // have stopped; the trees are then partly filled.
  void Run();

 private:
  struct Pending {
    RStar* tree = nullptr;
    std::vector<std::unique_ptr<RStar::Node>> leaves;
  };
  std::vector<Pending> pending_;
  std::unordered_map<const RStar*, std::size_t> slotOf_;
};

}  // namespace Tavrik
