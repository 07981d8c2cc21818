// The conditional symbology procedures over every feature of the NOAA cell US4MD81M (with its
// updates) whose plain rule calls one, as the portrayal engine calls them: features per second. The
// cell is converted once, with rules from the stand-in chart service, before the timed loops;
// loading the features alone is timed beside it, so that the procedures' share can be told.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/embedded_tables.h"
#include "tests/s57/converted_cells.h"
#include "tests/support/procedure_runner.h"

namespace {

using namespace Tavrik;

// The converted cell, made once.
struct ConvertedCell {
  PresentationLibrary library;
  std::string path;
  std::string error;

  ConvertedCell() {
    const std::string source = std::string(TAVRIK_SHARED_DATA) + "/s57/noaa_US4MD81M/US4MD81M.000";
    error = Bench::LoadEmbeddedTables(library);
    if (!error.empty()) return;
    InitConditionalSymbology();
    if (!std::filesystem::exists(source)) {
      error = "shared S-57 data missing: " + source;
      return;
    }
    const auto folder = std::filesystem::temp_directory_path();
    const std::string name = "tavrik_cs_bench_" + std::to_string(getpid());
    path = (folder / (name + ".oec")).string();
    if (!TavrikTest::ConvertCellsWithStandin({{source, name}}, folder)) {
      error = "the stand-in server did not start";
    } else if (!std::filesystem::exists(path)) {
      error = "the cell did not convert";
    }
  }
  ~ConvertedCell() { std::filesystem::remove(path); }
};

ConvertedCell& Once() {
  static ConvertedCell cell;
  return cell;
}

void Walk(benchmark::State& state, bool runProcedures) {
  if (!Once().error.empty()) {
    state.SkipWithError(Once().error.c_str());
    return;
  }
  OECFile cell;
  if (!cell.Open(Once().path)) {
    state.SkipWithError("the converted cell does not open");
    return;
  }
  int64_t calls = 0;
  for (auto _ : state) {
    test::ForEachProcedureCall(cell, [&](const test::ProcedureCall& call) {
      ++calls;
      benchmark::DoNotOptimize(call.output->instructions.size());
    }, runProcedures, test::LayerRules::kPlain);
  }
  state.SetItemsProcessed(calls);
}

// Loading each feature and running its procedures.
void BM_ProceduresOverUS4MD81M(benchmark::State& state) { Walk(state, true); }
// Loading each feature only.
void BM_LoadProcedureFeaturesOfUS4MD81M(benchmark::State& state) { Walk(state, false); }

BENCHMARK(BM_ProceduresOverUS4MD81M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProcedureFeaturesOfUS4MD81M)->Unit(benchmark::kMillisecond);

}  // namespace
