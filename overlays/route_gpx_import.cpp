// The route import: the GPX file read whole into the model, then one route per "rte" and per
// track segment.
#include "overlays/route_gpx_import.h"

#include "core/code_page.h"
#include "core/path.h"
#include "overlays/coordinate_text.h"
#include "overlays/gpx_import_limits.h"
#include "overlays/gpx/gpx_file.h"
#include "overlays/route_legs.h"
#include "overlays/route_store.h"
#include "overlays/vertex_list_gpx.h"
#include "portrayal/view/world_coordinates.h"

#include <cstdio>
#include <utility>

namespace {

struct PathPoints {
    std::vector<Tavrik::IntPoint> vertices;
    nlohmann::json legs = nlohmann::json::array();
};

// The way points of a route or segment with one leg each; points without numeric coordinates or
// with coordinates beyond the earth are counted and left out together with their legs.
PathPoints ReadPoints(const std::vector<gpx::WPT*>& points, bool barForm, RouteImportResult& result)
{
    PathPoints path;
    path.vertices.reserve(points.size());
    for (const gpx::WPT* point : points) {
        std::pair<double, double> world;
        const PointCoordinates coordinates = PointInWorldMetres(*point, world);
        if (coordinates != PointCoordinates::kValid) {
            ++(coordinates == PointCoordinates::kNotNumbers ? result.pointsSkipped : result.pointsOutOfRange);
            continue;
        }
        path.vertices.push_back(Tavrik::WorldToFixed(world.first, world.second));
        const std::string& desc = point->desc.Value();
        path.legs.push_back(barForm ? ParseGpxLeg(desc) : ParseTrackLeg(desc));
    }
    return path;
}

class RouteImporter {
public:
    RouteImporter(const DuplicateQuestion& ask, std::string fileStem) : ask_(ask), fileStem_(std::move(fileStem)) {}

    // The name of route `number` (from 1) of the file: its own, or the file's with the number.
    std::string RouteName(const std::string& name, int number)
    {
        if (!name.empty()) return name;
        std::string madeUp = fileStem_ + " #" + std::to_string(number);
        if (result.routesNamed++ == 0) firstMadeUpName = madeUp;
        return madeUp;
    }

    // False when the user chose to stop.
    bool Import(const std::string& name, const std::vector<gpx::WPT*>& points, bool barForm)
    {
        if (name.size() > kMaxGpxTextBytes || !PointsFitTheLimits(points, 0)) {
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
        PathPoints path = ReadPoints(points, barForm, result);
        if (id > 0 && SaveRouteGeometry(id, path.vertices, path.legs))
            ++result.routesImported;
        else
            ++result.routesDropped;
        return true;
    }

    RouteImportResult result;
    std::string firstMadeUpName;

private:
    const DuplicateQuestion& ask_;
    const std::string fileStem_;
};

std::string LossText(const RouteImportResult& result)
{
    std::string text;
    char buffer[160];
    if (result.routesDropped > 0) {
        std::snprintf(buffer, sizeof buffer, "%d条航线保存失败！", result.routesDropped);
        text += buffer;
    }
    if (result.routesTooLarge > 0) {
        std::snprintf(buffer, sizeof buffer, "%d条航线过大（航点多于%zu个或文字长于%zu字节），未导入！",
                      result.routesTooLarge, kMaxRoutePoints, kMaxGpxTextBytes);
        text += buffer;
    }
    if (result.pointsSkipped > 0) {
        std::snprintf(buffer, sizeof buffer, "%d个航点的坐标不是数字，已跳过！", result.pointsSkipped);
        text += buffer;
    }
    if (result.pointsOutOfRange > 0) {
        std::snprintf(buffer, sizeof buffer, "%d个航点的坐标超出范围，已跳过！", result.pointsOutOfRange);
        text += buffer;
    }
    return text;
}

std::string NoteText(const RouteImportResult& result, const std::string& firstMadeUpName)
{
    if (result.routesNamed == 0) return {};
    return std::to_string(result.routesNamed) + "条航线没有名称，已按文件名和序号命名（“" + firstMadeUpName +
           (result.routesNamed > 1 ? "”等）！" : "”）！");
}

// Runs the routes and then the track segments of the document; false when the user stopped.
bool ImportDocument(const gpx::GPX& root, RouteImporter& importer)
{
    int routeNumber = 0;
    for (const gpx::RTE* rte : root.rte.Items())
        if (!importer.Import(importer.RouteName(rte->name.Value(), ++routeNumber), rte->rtept.Items(), true))
            return false;
    for (const gpx::TRK* trk : root.trk.Items()) {
        int segmentNumber = 0;
        for (const gpx::TRKSeg* segment : trk->trkseg.Items()) {
            const std::string name = trk->name.Value() + " (Track Segment #" + std::to_string(++segmentNumber) + ")";
            if (!importer.Import(name, segment->trkpt.Items(), false)) return false;
        }
    }
    return true;
}

}  // namespace

RouteImportResult ImportRoutesFromGpx(const std::u16string& path, const DuplicateQuestion& askDuplicate)
{
    const std::string file = Tavrik::WideToUtf8(path, Tavrik::kCodePageUtf8);
    // The model's warnings (unknown elements and the like) change nothing the user sees: no report.
    const gpx::GpxFileRead read = gpx::ReadGpxFile(file, nullptr);
    RouteImporter importer(askDuplicate, Tavrik::PathBaseName(file));
    RouteImportResult& result = importer.result;
    if (!read.opened) return result;

    const std::string prefix = "[" + FileNameForMessage(file) + "]";
    if (read.root == nullptr || !read.complete) {
        // A file that breaks off is not imported in part: the user would not see what is missing.
        result.status = RouteImportStatus::kFailed;
        std::string text = prefix + ReadErrorPosition(read);
        if (read.root != nullptr) {
            char dropped[96];
            std::snprintf(dropped, sizeof dropped, "，已读取的%zu条航线未导入",
                          read.root->rte.Items().size() + read.root->trk.Items().size());
            text += dropped;
        }
        result.message = Tavrik::FromUtf8(text);
    } else if (read.root->rte.Items().empty() && read.root->trk.Items().empty()) {
        result.status = RouteImportStatus::kFailed;
        result.message = Tavrik::FromUtf8(prefix + "没有发现航线数据！");
    } else {
        if (!ImportDocument(*read.root, importer)) result.status = RouteImportStatus::kStopped;
        const std::string loss = LossText(result);
        if (!loss.empty()) result.message = Tavrik::FromUtf8(prefix + loss);
        const std::string note = NoteText(result, importer.firstMadeUpName);
        if (!note.empty()) result.note = Tavrik::FromUtf8(prefix + note);
    }
    gpx::DeleteAllNodes();
    return result;
}
