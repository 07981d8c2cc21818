// Conversion of the NOAA cell US4MD81M with its three updates into a chart cell, without the
// network time of the rule request: the stand-in chart service is asked once, before the timed
// loops, and its reply records are replayed. Measured: reading with updates plus feature building
// (geometry, features, layers, extension records), the write alone, and the whole conversion;
// then reading every feature record of the written cell back, and a full walk of records and
// geometry.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/embedded_tables.h"
#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "presentation/presentation_library.h"
#include "s57/chart_rule_request.h"
#include "s57/s57_reader.h"
#include "s57/to_oec.h"
#include "store/oec_file.h"
#include "store/s57_dictionary.h"
#include "tests/net/standin_process.h"

namespace {

using namespace Tavrik;

constexpr uint8_t kEncProduct = 1;
constexpr int32_t kImportCodePage = 0;
constexpr int32_t kRequestTimeoutSeconds = 120;

std::string CellPath() { return std::string(TAVRIK_SHARED_DATA) + "/s57/noaa_US4MD81M/US4MD81M.000"; }

std::filesystem::path OutputPath() {
  return std::filesystem::temp_directory_path() / ("tavrik_oec_bench_" + std::to_string(getpid()) + ".oec");
}

// The dictionary, the presentation library and the rule reply for the cell, made once.
struct Prepared {
  PresentationLibrary library;
  std::vector<uint8_t> records;
  std::string error;

  Prepared() {
    error = Bench::LoadEmbeddedTables(library);
    if (!error.empty()) return;
    if (!std::filesystem::exists(CellPath())) {
      error = "shared S-57 data missing: " + CellPath();
      return;
    }
    Testing::StandinProcess standin;
    if (!standin.Started()) {
      error = "the stand-in server did not start";
      return;
    }
    InitRequestCipher();
    g_chartServiceHost = "127.0.0.1";
    g_chartServicePort = standin.Port();
    RawHttp client;
    client.sendTimeout = kRequestTimeoutSeconds;
    client.receiveTimeout = kRequestTimeoutSeconds;
    client.firstAnswerTimeout = kRequestTimeoutSeconds;
    S57Reader reader(&g_dictionary, kImportCodePage);
    ToOEC converter(false);
    if (!reader.ReadCell(CellPath(), true) || !converter.BuildGeometry(reader)) {
      error = "the cell does not read";
      return;
    }
    const std::vector<uint8_t> payload = converter.RulePayload(kEncProduct);
    if (ChartRuleRequest::RequestRules(client, "workspace", "bench", 0, payload.data(), payload.size(), &records) !=
        kRulesSucceeded) {
      error = "the rule request failed";
    }
  }
};

Prepared& Once() {
  static Prepared prepared;
  return prepared;
}

bool Ready(benchmark::State& state) {
  if (Once().error.empty()) return true;
  state.SkipWithError(Once().error.c_str());
  return false;
}

bool Build(ToOEC& converter) {
  S57Reader reader(&g_dictionary, kImportCodePage);
  return reader.ReadCell(CellPath(), true) && converter.BuildGeometry(reader) &&
         converter.ApplyRules(kEncProduct, Once().records);
}

// Converts the cell and writes it to `path`; false, with the benchmark skipped, when that fails.
bool WriteConvertedCell(benchmark::State& state, const std::string& path) {
  ToOEC converter(false);
  if (Build(converter) && converter.WriteOEC(path)) return true;
  state.SkipWithError("the conversion failed");
  return false;
}

void BM_ReadAndBuildFeatures(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    ToOEC converter(false);
    if (!Build(converter)) {
      state.SkipWithError("the conversion failed");
      return;
    }
    benchmark::DoNotOptimize(converter.layers.size());
  }
}

// Applying the rules alone (extension records, layers and their trees), as the conversion does
// once the reply is in: geometry and depth contexts are made anew outside the timing.
void BM_ApplyRules(benchmark::State& state) {
  if (!Ready(state)) return;
  S57Reader reader(&g_dictionary, kImportCodePage);
  if (!reader.ReadCell(CellPath(), true)) {
    state.SkipWithError("the cell does not read");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto converter = std::make_unique<ToOEC>(false);
    const bool built = converter->BuildGeometry(reader);
    if (built) converter->WorkOutDepthContextsAhead();
    state.ResumeTiming();
    if (!built || !converter->ApplyRules(kEncProduct, Once().records)) {
      state.SkipWithError("the conversion failed");
      return;
    }
    state.PauseTiming();
    converter.reset();
    state.ResumeTiming();
  }
}

void BM_WriteCell(benchmark::State& state) {
  if (!Ready(state)) return;
  ToOEC converter(false);
  if (!Build(converter)) {
    state.SkipWithError("the conversion failed");
    return;
  }
  const std::string path = OutputPath().string();
  for (auto _ : state) {
    if (!converter.WriteOEC(path)) {
      state.SkipWithError("the write failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}

void BM_ConvertWithUpdates(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string path = OutputPath().string();
  for (auto _ : state) {
    ToOEC converter(false);
    if (!Build(converter) || !converter.WriteOEC(path)) {
      state.SkipWithError("the conversion failed");
      return;
    }
  }
  std::filesystem::remove(path);
}

void BM_ReadEveryFeature(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string path = OutputPath().string();
  if (!WriteConvertedCell(state, path)) return;
  int64_t features = 0;
  for (auto _ : state) {
    OECFile cell;
    if (!cell.Open(path)) {
      state.SkipWithError("the written cell does not open");
      return;
    }
    OECFile::Feature feature;
    for (const OecDescriptor& descriptor : cell.Descriptors()) {
      OECFile::FeatureIterator walk;
      walk.StartAll(cell.Stream(), descriptor);
      while (walk.Next()) {
        int32_t offset = 0;
        if (walk.EntrySize() == kOecPointEntrySize) {
          OecPointEntry entry;
          walk.GetPointEntry(entry);
          offset = entry.offset;
        } else if (walk.EntrySize() == kOecSoundingEntrySize) {
          OecSoundingEntry entry;
          walk.GetSoundingEntry(entry);
          offset = entry.offset;
        } else {
          OecExtentEntry entry;
          walk.GetExtentEntry(entry);
          offset = entry.offset + entry.size;
        }
        if (feature.Read(cell.Stream(), offset)) ++features;
      }
    }
  }
  state.SetItemsProcessed(features);
  std::filesystem::remove(path);
}

// A full walk as identify and drawing make it: every entry's feature record and geometry, through
// the index and the checks that hold each record against its entry.
void BM_WalkEveryFeatureAndGeometry(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string path = OutputPath().string();
  if (!WriteConvertedCell(state, path)) return;
  int64_t read = 0;
  OECFile::Feature feature;
  GeometryI geometry;
  for (auto _ : state) {
    OECFile cell;
    if (!cell.Open(path)) {
      state.SkipWithError("the written cell does not open");
      return;
    }
    for (const OecDescriptor& descriptor : cell.Descriptors()) {
      OECFile::FeatureIterator walk;
      walk.StartAll(cell.Stream(), descriptor);
      while (walk.Next()) {
        const auto handle = OECFile::FeatureHandle::FromWalk(walk, descriptor);
        if (handle.ReadFeature(cell, feature) && handle.ReadGeometry(cell, geometry)) ++read;
      }
    }
  }
  state.SetItemsProcessed(read);
  std::filesystem::remove(path);
}

BENCHMARK(BM_ReadAndBuildFeatures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWithUpdates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEveryFeature)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkEveryFeatureAndGeometry)->Unit(benchmark::kMillisecond);

}  // namespace
