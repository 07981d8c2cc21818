// One whole-process route import of a GPX file as the routes module runs it: a workspace session
// in edit mode on a scratch data folder, the file read into the route store ("route.lst"), every
// duplicate name overwritten. gpx_memory.sh runs it under /usr/bin/time on a long track and on a
// file of many small routes, gpx_route_import.sh on a file of thousands of routes, for the peak
// memory and the time. With "-" for the file it only loads the route store already in the data
// folder, as the program does at its start: the memory of the route list itself.
// Usage: gpx_import_run FILE|- DATA_FOLDER
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cloud/workspace_session.h"
#include "core/code_page.h"
#include "overlays/route_gpx_import.h"
#include "overlays/route_store.h"
#include "store/sqlite_base.h"

int main(int argc, char** argv)
{
    using namespace Tavrik;
    if (argc != 3) {
        std::fprintf(stderr, "usage: gpx_import_run FILE|- DATA_FOLDER\n");
        return 2;
    }
    const std::filesystem::path data = argv[2];
    std::filesystem::create_directories(data);
    SqliteBase settings;
    if (!settings.OpenConfig((data / ".settings").string())) {
        std::fprintf(stderr, "gpx_import_run: the settings do not open\n");
        return 1;
    }
    WorkspaceSession& session = WorkspaceSession::Instance();
    session.UseStorage(&settings, data.string(), "BENCH0123456789A");
    session.name = "bench";
    session.user = "bench";
    session.state = kSessionUsable;
    session.editMode = true;

    const auto start = std::chrono::steady_clock::now();
    if (std::string(argv[1]) == "-") {
        if (!session.MarkFileChanged(kRouteFileName) || !EnsureRouteListLoaded(false)) {
            std::fprintf(stderr, "gpx_import_run: no route store in %s\n", argv[2]);
            return 1;
        }
        std::size_t points = 0;
        for (const auto& route : g_routeRecords.records) points += route->vertices.size();
        std::printf("%zu routes of %zu way points loaded, %.2f s\n", g_routeRecords.records.size(), points,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return 0;
    }
    const RouteImportResult result =
        ImportRoutesFromGpx(FromUtf8(argv[1]), [](const std::string&) { return DuplicateAction::kOverwrite; });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d routes imported, %d too large, %zu in the store, %.2f s\n", result.routesImported,
                result.routesTooLarge, g_routeRecords.records.size(), seconds);
    if (!result.message.empty()) std::printf("%s\n", WideToUtf8(result.message, kCodePageUtf8).c_str());
    return result.status == RouteImportStatus::kFailed ? 1 : 0;
}
