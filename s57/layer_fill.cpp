// Filling the layers' trees side by side; see layer_fill.h.
#include "s57/layer_fill.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace Tavrik {

void LayerFill::Add(RStar* tree, std::unique_ptr<RStar::Node> leaf) {
  const auto [slot, added] = slotOf_.try_emplace(tree, pending_.size());
  if (added) pending_.push_back(Pending{tree, {}});
  pending_[slot->second].leaves.push_back(std::move(leaf));
}

void LayerFill::Run() {
  // The largest trees first, so that no thread starts a large one when the others are done.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Pending& a, const Pending& b) { return a.leaves.size() > b.leaves.size(); });
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto fillTrees = [&] {
    try {
      for (std::size_t i = next++; i < pending_.size() && !failed; i = next++) {
        for (auto& leaf : pending_[i].leaves) pending_[i].tree->Insert(std::move(leaf));
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  };
  const unsigned threads =
      std::min({kMaxThreads, std::max(1u, std::thread::hardware_concurrency()), static_cast<unsigned>(pending_.size())});
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) {
    // Without another thread the trees are filled by the ones there are.
    try {
      helpers.emplace_back(fillTrees);
    } catch (const std::system_error&) {
      break;
    }
  }
  fillTrees();
  for (std::thread& helper : helpers) helper.join();
  pending_.clear();
  slotOf_.clear();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace Tavrik
