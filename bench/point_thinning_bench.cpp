// Point thinning of a dense sounding survey: 100,000 soundings over a 10 km square, thinned at
// the cell sizes a user picks (the goal: well under a second for the whole grid).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "auxdata/point_thinning.h"

namespace {

constexpr std::size_t kSoundings = 100000;
constexpr double kSurveySide = 10000.0;
constexpr std::uint32_t kSeed = 20261213;

std::vector<Tavrik::DepthPoint> Survey() {
  std::mt19937 random(kSeed);
  std::uniform_real_distribution<double> position(0.0, kSurveySide);
  std::uniform_real_distribution<double> depth(0.1, 60.0);
  std::vector<Tavrik::DepthPoint> points(kSoundings);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i] = {static_cast<std::int32_t>(i + 1), position(random), position(random), depth(random)};
  }
  return points;
}

void BM_ThinningGrid(benchmark::State& state) {
  const std::vector<Tavrik::DepthPoint> points = Survey();
  const double extent[4] = {0.0, 0.0, kSurveySide, kSurveySide};
  for (auto _ : state) {
    Tavrik::ThinningCells cells;
    Tavrik::ThinningGrid(points, cells, extent, static_cast<double>(state.range(0)));
    benchmark::DoNotOptimize(cells.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSoundings));
}
// Cell sizes in metres: nearly every sounding its own cell, and a coarse grid.
BENCHMARK(BM_ThinningGrid)->Arg(10)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
