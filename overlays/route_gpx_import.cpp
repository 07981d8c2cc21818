// The route import: the file read once whole to see that it reads and what it holds, then read
// again path by path, each route and track segment added and written as it ends.
#include "overlays/route_gpx_import.h"

#include "core/code_page.h"
#include "core/path.h"
#include "overlays/gpx_import_limits.h"
#include "overlays/gpx_path_reader.h"
#include "overlays/route_store.h"
#include "overlays/vertex_list_gpx.h"
#include "portrayal/view/world_coordinates.h"

#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

namespace {

class RouteImporter {
public:
    RouteImporter(const DuplicateQuestion& ask, std::string fileStem) : ask_(ask), fileStem_(std::move(fileStem)) {}

    // Stores the path as a new route, or over the first route of its name; false when the user
    // chose to stop. A route is named by its own name, or the file's with its number among the
    // file's routes; a track segment by its track's name and its number in the track.
    bool Import(GpxPath& path)
    {
        const std::string name = path.segment == 0 ? RouteName(path.name, ++routeNumber_)
                                                   : path.name + " (Track Segment #" + std::to_string(path.segment) + ")";
        if (name.size() > kMaxGpxTextBytes || path.tooLarge) {
            ++result.routesTooLarge;
            return true;
        }
        std::int32_t id = names_.Find(name);
        if (id < 0) {
            id = AddRoute(name);
            if (id > 0) names_.Added(id, name);
        } else {
            const DuplicateAction action = ask_(name);
            if (action == DuplicateAction::kStop) return false;
            if (action == DuplicateAction::kSkip) return true;
        }
        std::vector<Tavrik::IntPoint> vertices;
        vertices.reserve(path.points.size());
        for (const auto& [x, y] : path.points) vertices.push_back(Tavrik::WorldToFixed(x, y));
        result.wayPointsOffEarth += static_cast<int>(path.pointsOffEarth);
        result.legsUnreadable += static_cast<int>(path.legsUnreadable);
        // A route the store could not add (id 0) or write is counted, not passed over.
        ++(id > 0 && SaveRouteGeometry(id, vertices, std::move(path.legs)) ? result.routesImported : result.routesDropped);
        return true;
    }

    RouteImportResult result;

private:
    std::string RouteName(const std::string& name, int number) const
    {
        return name.empty() ? fileStem_ + " #" + std::to_string(number) : name;
    }

    const DuplicateQuestion& ask_;
    const std::string fileStem_;
    // Routes of the file so far, for the names of those without one.
    int routeNumber_ = 0;
    RouteNameIndex names_;
};

// Way points outside any route, which the import does not take.
std::string WayPointsAloneText(const RouteImportResult& result)
{
    if (result.wayPointsAlone <= 0) return {};
    return std::to_string(result.wayPointsAlone) + "个独立航点不属于任何航线，未导入！";
}

std::string LossText(const RouteImportResult& result)
{
    std::string text;
    if (result.routesDropped > 0) text += std::to_string(result.routesDropped) + "条航线保存失败！";
    if (result.routesTooLarge > 0) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%d条航线过大（航点多于%zu个或文字长于%zu字节），未导入！",
                      result.routesTooLarge, kMaxRoutePoints, kMaxGpxTextBytes);
        text += buffer;
    }
    if (result.wayPointsOffEarth > 0)
        text += std::to_string(result.wayPointsOffEarth) + "个航点的坐标不是数字或超出范围，未导入！";
    if (result.legsUnreadable > 0)
        text += std::to_string(result.legsUnreadable) + "个航点的航段数据（限速、偏航距、转向点）无法读取，未导入！";
    return text + WayPointsAloneText(result);
}

// Reads the file again, storing every route and then every track segment, in the file's order:
// in one reading, or, where a route follows a track, the routes in one and the tracks in a second.
// Sets the status when the user stopped or the file no longer reads.
void ImportPaths(std::ifstream& in, const GpxPathReader& survey, RouteImporter& importer)
{
    std::vector<GpxPathKinds> readings{GpxPathKinds::kRoutesAndTracks};
    if (survey.RouteAfterTrack()) readings = {GpxPathKinds::kRoutes, GpxPathKinds::kTracks};
    bool stopped = false;
    for (std::size_t i = 0; i < readings.size() && !stopped; ++i) {
        in.clear();
        in.seekg(0);
        // The unknown elements are named once, in the first of the readings.
        GpxPathReader reader(
            readings[i], kMaxRoutePoints, true,
            [&](GpxPath& path) {
                stopped = !importer.Import(path);
                return !stopped;
            },
            i == 0);
        reader.UseTrackNames(survey.LateTrackNames());
        const bool complete = gpx::ParseStream(in, reader);
        gpx::DeleteAllNodes();
        if (stopped) {
            importer.result.status = RouteImportStatus::kStopped;
        } else if (!complete) {
            // The file changed since it was first read: what was stored stays, and is said to be partial.
            importer.result.status = RouteImportStatus::kFailed;
            importer.result.message = Tavrik::FromUtf8(ReadFailureText(reader));
            return;
        }
    }
}

}  // namespace

RouteImportResult ImportRoutesFromGpx(const std::u16string& path, const DuplicateQuestion& askDuplicate)
{
    const std::string file = Tavrik::WideToUtf8(path, Tavrik::kCodePageUtf8);
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) return {};
    // The first reading stores nothing: a file that breaks off is refused before any route of it
    // is stored, and what it holds decides the message.
    GpxPathReader survey(GpxPathKinds::kNone, kMaxRoutePoints, true, {}, false);
    const bool complete = gpx::ParseStream(in, survey);
    const bool hasRoot = survey.Root() != nullptr;
    // The reader has dropped every path's nodes already; only the root is left.
    gpx::DeleteAllNodes();

    EnsureRouteListLoaded(false);
    RouteImporter importer(askDuplicate, Tavrik::PathBaseName(file));
    RouteImportResult& result = importer.result;
    result.wayPointsAlone = static_cast<int>(survey.wayPointElements);
    const std::string prefix = "[" + FileNameForMessage(file) + "]";
    if (!hasRoot || !complete) {
        // A file that breaks off is not imported in part: the user would not see what is missing.
        result.status = RouteImportStatus::kFailed;
        std::string text = prefix + ReadFailureText(survey);
        if (hasRoot) {
            char dropped[96];
            std::snprintf(dropped, sizeof dropped, "，已读取的%zu条航线未导入",
                          survey.routeElements + survey.trackElements);
            text += dropped;
        }
        result.message = Tavrik::FromUtf8(text);
    } else if (survey.routeElements == 0 && survey.trackElements == 0) {
        result.status = RouteImportStatus::kFailed;
        result.message = Tavrik::FromUtf8(prefix + "没有发现航线数据！" + WayPointsAloneText(result));
    } else {
        {
            const OverlayStoreHold hold(kRouteFileName);
            ImportPaths(in, survey, importer);
        }
        if (result.status == RouteImportStatus::kFailed)
            result.message = Tavrik::FromUtf8(prefix) + result.message;
        else if (const std::string loss = LossText(result); !loss.empty())
            result.message = Tavrik::FromUtf8(prefix + loss);
    }
    return result;
}
