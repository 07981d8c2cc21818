// Tavrik::RunInParallel: work whose items are independent of one another (the converter's
// projection of coordinates and building of features, the PNG encoder's strips) goes through runs
// of items on several threads at once. Each run's results are the caller's to merge in run order,
// so the outcome is the same as one thread's.
#pragma once

#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Tavrik {

// Calls work(run, begin, end) for each run [starts[run], starts[run + 1]) of items, the first run
// on this thread and the others on threads of their own (on this thread too where a thread cannot
// be started), and returns when all have ended. The first exception that a run throws is rethrown
// then.
template <class Work>
void RunInParallel(const std::vector<std::size_t>& starts, const Work& work) {
  if (starts.size() < 2) return;
  const std::size_t runs = starts.size() - 1;
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto run = [&](std::size_t index) {
    try {
      work(index, starts[index], starts[index + 1]);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  std::size_t next = 1;
  for (; next < runs; ++next) {
    try {
      helpers.emplace_back(run, next);
    } catch (const std::system_error&) {
      break;
    }
  }
  run(0);
  for (; next < runs; ++next) run(next);
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

// Where `runs` runs of about equal weight (weightOf(i) for item i) begin among `count` items, with
// the end of the last: at most runs + 1 positions, from 0 to count.
template <class Weight>
std::vector<std::size_t> EqualRuns(std::size_t count, std::size_t runs, const Weight& weightOf) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) total += weightOf(i);
  std::vector<std::size_t> starts{0};
  std::size_t counted = 0;
  for (std::size_t i = 0; i < count && starts.size() < runs; ++i) {
    counted += weightOf(i);
    if (counted * runs >= total * starts.size()) starts.push_back(i + 1);
  }
  starts.push_back(count);
  return starts;
}

}  // namespace Tavrik
