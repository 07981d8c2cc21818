// Throughput of the Mercator projection: the converter projects every coordinate of a cell
// forward, and the views and editors take screen positions back to degrees.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/mercator_projection.h"

namespace {

// A batch large enough to average over many latitudes, small enough to stay in the L1/L2 cache.
constexpr size_t kPositions = 4096;
constexpr uint32_t kSeed = 20240601;

// Holds degrees as generated; BM_Inverse reuses the same two fields for projected metres.
struct Position {
  double longitude;
  double latitude;
};

std::vector<Position> RandomPositions() {
  std::mt19937 random(kSeed);
  std::uniform_real_distribution<double> longitude(-180.0, 180.0);
  // Mercator's northing grows without bound towards the poles, so latitudes are drawn only within
  // the projection's own limit.
  std::uniform_real_distribution<double> latitude(-MercatorProjection::kLatitudeLimit, MercatorProjection::kLatitudeLimit);
  std::vector<Position> positions(kPositions);
  for (Position& position : positions) position = {longitude(random), latitude(random)};
  return positions;
}

// Without the call to SetSphere the projection keeps its default figure of the Earth; the
// benchmark argument 0 or 1 chooses between the two.
MercatorProjection Setup(bool sphere) {
  MercatorProjection projection;
  if (sphere) projection.SetSphere();
  return projection;
}

void BM_Forward(benchmark::State& state) {
  const MercatorProjection projection = Setup(state.range(0) != 0);
  const std::vector<Position> positions = RandomPositions();
  for (auto _ : state) {
    for (const Position& position : positions) {
      double x = 0.0;
      double y = 0.0;
      projection.Forward(position.longitude, position.latitude, x, y);
      // Both results are marked as used, otherwise the compiler could drop the work behind one of
      // them.
      benchmark::DoNotOptimize(x);
      benchmark::DoNotOptimize(y);
    }
  }
  // One iteration projects the whole batch, so items per second means positions, 4096 for each
  // pass.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(positions.size()));
}
BENCHMARK(BM_Forward)->ArgName("sphere")->Arg(0)->Arg(1);

void BM_Inverse(benchmark::State& state) {
  const MercatorProjection projection = Setup(state.range(0) != 0);
  std::vector<Position> metres = RandomPositions();
  for (Position& position : metres) {
    // The inputs for Inverse are made by the same projection, so they are in range and match its
    // figure of the Earth. The fields serve as input and output at once, which requires Forward to
    // take its degrees by value or read them before writing.
    projection.Forward(position.longitude, position.latitude, position.longitude, position.latitude);
  }
  for (auto _ : state) {
    for (const Position& position : metres) {
      double longitude = 0.0;
      double latitude = 0.0;
      // Here `position.longitude` and `position.latitude` hold metres; the degrees go to the
      // locals, leaving the batch unchanged for the next iteration.
      projection.Inverse(position.longitude, position.latitude, longitude, latitude);
      benchmark::DoNotOptimize(longitude);
      benchmark::DoNotOptimize(latitude);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(metres.size()));
}
BENCHMARK(BM_Inverse)->ArgName("sphere")->Arg(0)->Arg(1);

}  // namespace
