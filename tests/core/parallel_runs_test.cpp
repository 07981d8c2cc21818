// Runs of independent items on several threads: the runs cover every item once, in order, with
// about equal weights, and a run that throws is reported after all runs have ended.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "core/parallel_runs.h"

namespace {

using Tavrik::EqualRuns;
using Tavrik::RunInParallel;

TEST(ParallelRunsTest, EqualRunsCoverEveryItemByWeight) {
  struct Case {
    const char* what;
    std::vector<size_t> weights;
    size_t runs;
    std::vector<size_t> starts;
  };
  const Case cases[] = {
      {"one run", {1, 1, 1}, 1, {0, 3}},
      {"even weights", {1, 1, 1, 1, 1, 1, 1, 1}, 4, {0, 2, 4, 6, 8}},
      {"one heavy item takes a run of its own", {10, 1, 1, 1, 1}, 2, {0, 1, 5}},
      {"more runs than items", {1, 1}, 4, {0, 1, 2, 2}},
      {"no items", {}, 3, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualRuns(c.weights.size(), c.runs, [&](size_t i) { return c.weights[i]; }), c.starts) << c.what;
  }
}

TEST(ParallelRunsTest, EveryRunEndsBeforeAFailureIsRethrown) {
  const std::vector<size_t> starts{0, 100, 200, 300, 400};
  std::vector<int> visits(400, 0);
  std::atomic<int> runsEnded{0};
  EXPECT_THROW(RunInParallel(starts,
                             [&](size_t run, size_t begin, size_t end) {
                               for (size_t i = begin; i < end; ++i) ++visits[i];
                               ++runsEnded;
                               if (run == 2) throw std::runtime_error("run 2 fails");
                             }),
               std::runtime_error);
  EXPECT_EQ(runsEnded, 4);
  for (size_t i = 0; i < visits.size(); ++i) ASSERT_EQ(visits[i], 1) << "item " << i;
}

}  // namespace
