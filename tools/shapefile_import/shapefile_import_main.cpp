// Imports a shapefile into a new auxiliary chart, as the import dialog does:
//
//   shapefile_import SHAPEFILE APP_FOLDER DATASET [SOURCE_PROJ4]
//
// The store is written to APP_FOLDER/data/DATASET.ode (the folder must exist); the source
// defaults to WGS 84 longitude and latitude, the target is the Web Mercator of the charts.
// Exits 0 on success, 1 with the reason on standard error otherwise.
#include "auxdata/shape_import.h"
#include "core/code_page.h"
#include "core/path.h"
#include "store/config_db.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: shapefile_import SHAPEFILE APP_FOLDER DATASET [SOURCE_PROJ4]\n");
        return 2;
    }
    Tavrik::g_appFolder = Tavrik::WithTrailingSlash(argv[2]);
    const std::string source = argc == 5 ? argv[4] : "+proj=longlat +datum=WGS84 +no_defs";
    std::string message;
    Tavrik::ShapeImportReport report;
    if (!Tavrik::CExchanger().ImportShapefile(argv[1], argv[3], source, false, false, message, &report)) {
        const std::string text = Tavrik::WideToUtf8(Tavrik::Utf8ToWide(message, Tavrik::kCodePageAnsi), Tavrik::kCodePageUtf8);
        std::fprintf(stderr, "shapefile_import: %s\n", text.empty() ? "the import failed" : text.c_str());
        return 1;
    }
    std::printf("%d rows, %d records skipped, %lld vertices skipped%s\n", report.rows, report.skippedRecords,
                static_cast<long long>(report.skippedVertices),
                report.tableMissing ? ", no attribute table (.dbf): shapes only" : "");
    return 0;
}
