// Reading S-57: ISO 8211 parsing throughput on the NOAA cell, and whole-cell decoding of that
// cell with its three updates merged (what an import does before converting).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "s57/iso8211_ddr.h"
#include "s57/s57_reader.h"

namespace {

// The path is built on the first call and kept for the life of the process, so both benchmarks can
// hold the returned reference.
const std::filesystem::path& NoaaCell() {
  static const std::filesystem::path path =
      std::filesystem::path(TAVRIK_SHARED_DATA) / "s57/noaa_US4MD81M/US4MD81M.000";
  return path;
}

void ISO8211Parse(benchmark::State& state) {
  std::ifstream in(NoaaCell(), std::ios::binary);
  // The file is read before the timed loop, so disk time stays out of the result; a file that does
  // not open gives an empty vector, caught below.
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.empty()) {
    state.SkipWithError("shared S-57 data missing");
    return;
  }
  for (auto _ : state) {
    // A new parser each pass keeps one parse from building on the last; its construction and
    // destruction are timed too.
    Tavrik::ISO8211DDR ddr;
    benchmark::DoNotOptimize(ddr.Read(bytes.data(), static_cast<int32_t>(bytes.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(ISO8211Parse)->Unit(benchmark::kMillisecond);

void DecodeCellWithUpdates(benchmark::State& state) {
  if (!std::filesystem::exists(NoaaCell())) {
    state.SkipWithError("shared S-57 data missing");
    return;
  }
  int64_t bytes = 0;
  for (const char* extension : {".000", ".001", ".002", ".003"}) {
    // The extension is replaced on a temporary copy, leaving the shared path at .000.
    bytes += static_cast<int64_t>(std::filesystem::file_size(std::filesystem::path(NoaaCell()).replace_extension(extension)));
  }
  for (auto _ : state) {
    Tavrik::S57Reader reader(nullptr, 0);
    // The byte total covers the cell and three updates, so a pass that does not end at update 3
    // stops the benchmark instead of inflating its throughput.
    if (!reader.ReadCell(NoaaCell().string(), true) || reader.dsid.UPDN != "3") {
      state.SkipWithError("the cell or its updates did not read");
      return;
    }
    benchmark::DoNotOptimize(reader.features.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(DecodeCellWithUpdates)->Unit(benchmark::kMillisecond);

}  // namespace
