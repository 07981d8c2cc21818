// The choice of cells for a view over a world-wide catalogue of 5000 entries: the portrayal
// engine makes it for every frame, so it must stay far below a millisecond. The catalogue spreads
// overview to berthing bands the way a real collection does: a few large coarse charts anywhere,
// the detailed cells clustered around harbours. Views are taken at those harbours across the
// range of display scales, so each finds a realistic mix of bands.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/byte_buffer.h"
#include "store/cell_entry.h"
#include "store/chart_library.h"

namespace {

using namespace Tavrik;

constexpr uint32_t kSeed = 20261212;
constexpr int kHarbours = 60;
constexpr int kViews = 256;
constexpr float kPixelMm = 0.28f;

struct Band {
  uint8_t band;
  int32_t scale;
  double sizeMetres;  // side of a typical cell of the band
  int count;
  bool clustered;  // placed around harbours rather than anywhere
};

// 5000 entries in all.
constexpr Band kBands[] = {
    {1, 3000000, 3.0e6, 40, false}, {2, 1000000, 8.0e5, 160, false}, {3, 250000, 2.0e5, 600, true},
    {4, 80000, 5.0e4, 1400, true},  {5, 20000, 1.2e4, 1800, true},   {6, 5000, 3.0e3, 1000, true},
};

std::vector<uint8_t> SyntheticCatalog(std::vector<std::pair<double, double>>& harbours) {
  std::mt19937 random(kSeed);
  std::uniform_real_distribution<double> anywhere(-1.9e7, 1.9e7);
  std::uniform_real_distribution<double> latitudeBand(-1.2e7, 1.2e7);
  std::normal_distribution<double> spread(0.0, 1.0);
  std::uniform_real_distribution<double> aspect(0.6, 1.6);
  harbours.clear();
  for (int i = 0; i < kHarbours; ++i) harbours.emplace_back(anywhere(random), latitudeBand(random));
  std::vector<uint8_t> bytes = {'C', 'A', 'T', 0};
  AppendLE(bytes, ChartLibrary::kCatalogVersion);
  int total = 0;
  for (const Band& band : kBands) total += band.count;
  AppendLE(bytes, static_cast<int32_t>(total));
  int serial = 0;
  for (const Band& band : kBands) {
    for (int i = 0; i < band.count; ++i) {
      double x = anywhere(random);
      double y = latitudeBand(random);
      if (band.clustered) {
        const auto& harbour = harbours[static_cast<size_t>(serial) % harbours.size()];
        // Detailed cells gather closer around the harbour than approach cells.
        x = harbour.first + spread(random) * band.sizeMetres * 4;
        y = harbour.second + spread(random) * band.sizeMetres * 4;
      }
      const double w = band.sizeMetres * aspect(random) / 2;
      const double h = band.sizeMetres * aspect(random) / 2;
      CellEntry entry;
      entry.band = band.band;
      entry.scale = band.scale;
      entry.extent[0] = x - w;
      entry.extent[1] = y - h;
      entry.extent[2] = x + w;
      entry.extent[3] = y + h;
      entry.name = "XX" + std::to_string(band.band) + "C" + std::to_string(serial++);
      AppendCellEntry(entry, bytes);
    }
  }
  return bytes;
}

std::vector<ViewTransform> Views(const ChartLibrary& library, const std::vector<std::pair<double, double>>& harbours) {
  std::mt19937 random(kSeed + 1);
  std::uniform_real_distribution<double> logScale(std::log10(4000.0), std::log10(8e6));
  std::normal_distribution<double> offset(0.0, 2e4);
  std::vector<ViewTransform> views;
  for (int i = 0; i < kViews; ++i) {
    const auto& harbour = harbours[static_cast<size_t>(i) % harbours.size()];
    const double x = harbour.first + offset(random);
    const double y = harbour.second + offset(random);
    ViewTransform view;
    view.width = 1600;
    view.height = 1000;
    view.CenterOn(x, y);
    view.SetScaleAt(std::pow(10.0, logScale(random)), x, y, library.Projection(), kPixelMm);
    views.push_back(view);
  }
  return views;
}

void BM_CellsForView(benchmark::State& state) {
  std::vector<std::pair<double, double>> harbours;
  ChartLibrary library;
  if (!library.LoadCatalogBytes(SyntheticCatalog(harbours))) {
    state.SkipWithError("the synthetic catalogue did not load");
    return;
  }
  const std::vector<ViewTransform> views = Views(library, harbours);
  std::vector<const CellEntry*> chosen;
  size_t view = 0;
  size_t cells = 0;
  for (auto _ : state) {
    library.CellsForView(views[view], kPixelMm, chosen);
    cells += chosen.size();
    view = (view + 1) % views.size();
    benchmark::DoNotOptimize(chosen.data());
  }
  state.counters["cells_per_view"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
  state.counters["entries"] = static_cast<double>(library.Entries().size());
}
BENCHMARK(BM_CellsForView)->Unit(benchmark::kMicrosecond);

// The rebuild after a catalogue change (a cell imported or removed): once per change, not per frame.
void BM_RebuildIndex(benchmark::State& state) {
  std::vector<std::pair<double, double>> harbours;
  ChartLibrary library;
  if (!library.LoadCatalogBytes(SyntheticCatalog(harbours))) {
    state.SkipWithError("the synthetic catalogue did not load");
    return;
  }
  for (auto _ : state) library.RebuildIndex();
}
BENCHMARK(BM_RebuildIndex)->Unit(benchmark::kMicrosecond);

}  // namespace
