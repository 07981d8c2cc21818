// The route import: the file read path by path, then one route per "rte" and per track segment,
// each added and written in turn.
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

namespace {

class RouteImporter {
public:
    RouteImporter(const DuplicateQuestion& ask, std::string fileStem) : ask_(ask), fileStem_(std::move(fileStem)) {}

    // The name of route `number` (from 1) of the file: its own, or the file's with the number.
    std::string RouteName(const std::string& name, int number) const
    {
        return name.empty() ? fileStem_ + " #" + std::to_string(number) : name;
    }

    // Writes the path as a new route named `name`, or over the first route of that name; false
    // when the user chose to stop.
    bool Import(const std::string& name, GpxPath& path)
    {
        if (name.size() > kMaxGpxTextBytes || path.tooLarge) {
            ++result.routesTooLarge;
            return true;
        }
        std::u16string key = Tavrik::FromUtf8(name);
        std::int32_t id = FindRouteByName(key);
        if (id < 0) {
            id = AddRoute(name);
        } else {
            const DuplicateAction action = ask_(name);
            if (action == DuplicateAction::kStop) return false;
            if (action == DuplicateAction::kSkip) return true;
        }
        std::vector<Tavrik::IntPoint> vertices;
        vertices.reserve(path.points.size());
        for (const auto& [x, y] : path.points) vertices.push_back(Tavrik::WorldToFixed(x, y));
        result.wayPointsOffEarth += static_cast<int>(path.pointsOffEarth);
        // A route the store could not add (id 0) or write is counted, not passed over.
        ++(id > 0 && SaveRouteGeometry(id, vertices, path.legs) ? result.routesImported : result.routesDropped);
        return true;
    }

    RouteImportResult result;

private:
    const DuplicateQuestion& ask_;
    const std::string fileStem_;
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
    return text + WayPointsAloneText(result);
}

// Runs the routes and then the track segments of the file; false when the user stopped.
bool ImportPaths(GpxPathReader& reader, RouteImporter& importer)
{
    int routeNumber = 0;
    for (GpxPath& route : reader.routes)
        if (!importer.Import(importer.RouteName(route.name, ++routeNumber), route)) return false;
    for (GpxTrackPaths& track : reader.tracks) {
        int segmentNumber = 0;
        for (GpxPath& segment : track.segments) {
            const std::string name = track.name + " (Track Segment #" + std::to_string(++segmentNumber) + ")";
            if (!importer.Import(name, segment)) return false;
        }
    }
    return true;
}

}  // namespace

RouteImportResult ImportRoutesFromGpx(const std::u16string& path, const DuplicateQuestion& askDuplicate)
{
    const std::string file = Tavrik::WideToUtf8(path, Tavrik::kCodePageUtf8);
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) return {};
    GpxPathReader reader(GpxPathKinds::kRoutesAndTracks, kMaxRoutePoints, true);
    const bool complete = gpx::ParseStream(in, reader);
    const bool hasRoot = reader.Root() != nullptr;
    // The reader has dropped every path's nodes already; only the root is left.
    gpx::DeleteAllNodes();

    EnsureRouteListLoaded(false);
    RouteImporter importer(askDuplicate, Tavrik::PathBaseName(file));
    RouteImportResult& result = importer.result;
    result.wayPointsAlone = static_cast<int>(reader.wayPointElements);
    const std::string prefix = "[" + FileNameForMessage(file) + "]";
    if (!hasRoot || !complete) {
        // A file that breaks off is not imported in part: the user would not see what is missing.
        result.status = RouteImportStatus::kFailed;
        std::string text = prefix + ReadFailureText(reader);
        if (hasRoot) {
            char dropped[96];
            std::snprintf(dropped, sizeof dropped, "，已读取的%zu条航线未导入",
                          reader.routeElements + reader.trackElements);
            text += dropped;
        }
        result.message = Tavrik::FromUtf8(text);
    } else if (reader.routeElements == 0 && reader.trackElements == 0) {
        result.status = RouteImportStatus::kFailed;
        result.message = Tavrik::FromUtf8(prefix + "没有发现航线数据！" + WayPointsAloneText(result));
    } else {
        if (!ImportPaths(reader, importer)) result.status = RouteImportStatus::kStopped;
        const std::string loss = LossText(result);
        if (!loss.empty()) result.message = Tavrik::FromUtf8(prefix + loss);
    }
    return result;
}
