// Chaining area edges into rings by their oriented end points.
#include "s57/ring_assembly.h"

#include <cstddef>
#include <deque>

namespace Tavrik {
namespace {

constexpr uint8_t kReversed = 2;
constexpr uint8_t kInterior = 2;

// A ring needs more points than a single back-and-forth segment.
constexpr int64_t kMinRingPoints = 3;

struct OrientedEdge {
  IntPoint start;
  IntPoint end;
  int64_t pointCount = 0;
};

OrientedEdge Orient(const EdgeGeom& edge, uint8_t ornt) {
  OrientedEdge oriented;
  oriented.pointCount = edge.PointCount();
  if (!edge.points.empty()) {
    oriented.start = ornt == kReversed ? edge.points.back() : edge.points.front();
    oriented.end = ornt == kReversed ? edge.points.front() : edge.points.back();
  }
  return oriented;
}

// Chains the listed edges into rings and appends those of at least kMinRingPoints points.
void ChainPhase(const std::vector<int32_t>& list, const std::vector<OrientedEdge>& oriented,
                std::vector<EdgeRing>& rings) {
  std::vector<bool> taken(list.size(), false);
  std::size_t untaken = list.size();
  // Every position before this one is taken. Rings usually list their edges in order, so the
  // search for the next edge starts here rather than walking past the whole chain again.
  std::size_t firstUntaken = 0;
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (taken[k]) continue;
    taken[k] = true;
    --untaken;
    std::deque<int32_t> chain{list[k]};
    IntPoint chainStart = oriented[static_cast<std::size_t>(list[k])].start;
    IntPoint chainEnd = oriented[static_cast<std::size_t>(list[k])].end;
    int64_t pointCount = oriented[static_cast<std::size_t>(list[k])].pointCount;
    while (!(chainStart == chainEnd) && untaken > 0) {
      bool matched = false;
      while (firstUntaken < list.size() && taken[firstUntaken]) ++firstUntaken;
      for (std::size_t j = firstUntaken; j < list.size() && !matched; ++j) {
        if (taken[j]) continue;
        const OrientedEdge& edge = oriented[static_cast<std::size_t>(list[j])];
        if (edge.start == chainEnd) {
          chain.push_back(list[j]);
          chainEnd = edge.end;
          matched = true;
        } else if (edge.end == chainStart) {
          chain.push_front(list[j]);
          chainStart = edge.start;
          matched = true;
        }
        if (matched) {
          taken[j] = true;
          --untaken;
          pointCount += edge.pointCount - 1;
        }
      }
      if (!matched) break;
    }
    if (pointCount >= kMinRingPoints) rings.push_back(ToRuns({chain.begin(), chain.end()}));
  }
}

}  // namespace

EdgeRing ToRuns(const std::vector<int32_t>& positions) {
  EdgeRing runs;
  for (const int32_t position : positions) {
    if (!runs.empty() && runs.back().first + runs.back().count == position) {
      ++runs.back().count;
    } else {
      runs.push_back({position, 1});
    }
  }
  return runs;
}

bool AssembleRings(const std::vector<const EdgeGeom*>& edges, const std::vector<uint8_t>& orient,
                   const std::vector<uint8_t>& usage, std::vector<EdgeRing>& rings) {
  rings.clear();
  std::vector<OrientedEdge> oriented(edges.size());
  std::vector<int32_t> exterior;
  std::vector<int32_t> interior;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (edges[i] == nullptr) continue;
    oriented[i] = Orient(*edges[i], i < orient.size() ? orient[i] : 0);
    const bool isInterior = i < usage.size() && usage[i] == kInterior;
    (isInterior ? interior : exterior).push_back(static_cast<int32_t>(i));
  }
  ChainPhase(exterior, oriented, rings);
  if (rings.empty()) return false;
  ChainPhase(interior, oriented, rings);
  return true;
}

}  // namespace Tavrik
