// Importing the 156,182-vertex China outline (one record of 1,966 parts with a Chinese UTF-8
// attribute) into a new auxiliary chart, in vertices per second. bench/shapefile_import_compare.sh
// times the whole import process against ogr2ogr writing the same file to SQLite.
#include <benchmark/benchmark.h>

#include "auxdata/shape_import.h"
#include "core/file_system.h"
#include "store/config_db.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

const std::string kChina = std::string(TAVRIK_SHARED_DATA) + "/shp/china_country/country.shp";
constexpr std::int64_t kChinaVertices = 156182;

void ImportChinaOutline(benchmark::State& state) {
    if (!Tavrik::FileExists(kChina)) {
        state.SkipWithError("shared shapefiles missing");
        return;
    }
    const auto folder = std::filesystem::temp_directory_path() / ("tavrik-shp-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "data");
    Tavrik::g_appFolder = folder.string() + "/";
    std::string message;
    for (auto _ : state) {
        std::filesystem::remove(folder / "data" / "china.ode");
        if (!Tavrik::CExchanger().ImportShapefile(kChina, "china", "+proj=longlat +datum=WGS84 +no_defs", false, false,
                                                  message)) {
            state.SkipWithError("the import failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kChinaVertices);
    std::filesystem::remove_all(folder);
}
BENCHMARK(ImportChinaOutline)->Unit(benchmark::kMillisecond);

}  // namespace
