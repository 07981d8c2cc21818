// Point thinning of a dense sounding survey: 100,000 soundings over a 10 km square, thinned at
// the cell sizes a user picks (the goal: well under a second for the whole grid), and the whole
// job of the auxiliary-chart manager on a store holding the survey: the soundings read, thinned,
// written into a new layer and the chart registered again (the goal: under a second).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "auxdata/auxiliary_chart_registry.h"
#include "auxdata/point_thinning.h"
#include "auxdata/point_thinning_job.h"
#include "cloud/workspace_session.h"
#include "core/shape_ref.h"
#include "portrayal/view/world_coordinates.h"
#include "store/chart_library.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/field_set.h"
#include "store/sqlite_base.h"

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

// A scratch data folder whose auxiliary chart "survey" holds the soundings in "Soundings_Point",
// catalogued, with a workspace session in edit mode over it.
class SurveyStore {
 public:
  SurveyStore() : folder_(std::filesystem::temp_directory_path() / ("tavrik-thinning-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    const std::string data = folder_.string() + "/";
    ok_ = settings_.OpenConfig(data + ".settings") && Write(data + "survey.ode");
    WorkspaceSession& session = WorkspaceSession::Instance();
    session.UseStorage(&settings_, data, "BENCH0123456789A");
    session.name = "bench";
    session.user = "bench";
    session.editMode = true;
    Tavrik::GetChartLibrary().SetFolder(data);
    ok_ = ok_ && Tavrik::RegisterAuxiliaryChartJob(session, "survey").empty();
  }
  ~SurveyStore() {
    WorkspaceSession::Instance().UseStorage(nullptr, "", "");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  bool Ok() const noexcept { return ok_; }

 private:
  static bool Write(const std::string& path) {
    Tavrik::DataSource store;
    Tavrik::FieldSet fields;
    if (!store.Create(path) || !fields.Add("Depth", Tavrik::kFieldDouble)) return false;
    Tavrik::DataLayer* layer = store.CreateLayer("Soundings_Point", fields, Tavrik::kLayerPoint);
    if (layer == nullptr || !store.Begin()) return false;
    for (const Tavrik::DepthPoint& point : Survey()) {
      // The survey lies off the equator's origin, as a real one lies somewhere on the globe.
      const Tavrik::IntPoint stored = Tavrik::WorldToFixed(point.x + 13.0e6, point.y + 4.0e6);
      Tavrik::ShapeRef shape;
      shape.kind = Tavrik::kShapePoints;
      shape.pointCount = 1;
      shape.points = &stored;
      if (!layer->BeginInsert() || !layer->SetGeometry(shape) || !layer->SetDouble(0, point.depth) ||
          layer->WriteRow() <= 0)
        return false;
    }
    return store.Commit();
  }

  std::filesystem::path folder_;
  Tavrik::SqliteBase settings_;
  bool ok_ = false;
};

void BM_ThinPointLayerJob(benchmark::State& state) {
  SurveyStore survey;
  if (!survey.Ok()) {
    state.SkipWithError("the survey store could not be made");
    return;
  }
  Tavrik::PointThinningRequest request;
  request.datasetName = "survey";
  request.sourceLayer = "Soundings_Point";
  request.cellSize = static_cast<double>(state.range(0));
  request.scaleA = 50000;
  request.scaleB = 5000;
  for (auto _ : state) {
    std::string layer;
    const std::string failure = Tavrik::ThinPointLayer(WorkspaceSession::Instance(), request, &layer);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
    benchmark::DoNotOptimize(layer);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSoundings));
}
// Each run adds a thinned layer to the store: a few runs of the job as a user starts it.
BENCHMARK(BM_ThinPointLayerJob)->Arg(10)->Arg(50)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
