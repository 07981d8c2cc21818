// Vertex lists to and from GPX "wpt" elements.
#include "overlays/vertex_list_gpx.h"

#include "core/code_page.h"
#include "core/mercator_projection.h"
#include "store/chart_library.h"
#include "overlays/gpx_import_limits.h"
#include "overlays/gpx/gpx_file.h"
#include "overlays/gpx_path_reader.h"
#include "overlays/route_legs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

namespace {

constexpr char kGpx11Namespace[] = "http://www.topografix.com/GPX/1/1";
constexpr char kCreator[] = "Vostrafel";
constexpr double kFixedUnitsPerMetre = 100.0;

// The charts' projection, in which the stores keep their vertices.
const MercatorProjection& Projection() { return Tavrik::GetChartLibrary().Projection(); }

// Room for any double in either form below.
constexpr std::size_t kDegreesTextBytes = 48;

gpx::List<gpx::WPT>& RootPoints(gpx::GPX& root) { return root.wpt; }

bool ExportNumberedVertices(const std::u16string& path, const std::vector<Tavrik::IntPoint>& vertices)
{
    return ExportGpxPoints(path, vertices, RootPoints, FixedDegreesText, [](gpx::WPT& wpt, std::size_t i) {
        wpt.name.AttachToParent(nullptr)->SetValue(std::to_string(i + 1));
    });
}

// The common body of the two imports; legs is null for the import without legs.
bool ImportVertices(const std::u16string& path, WorldPointList& points, nlohmann::json* legs,
                    std::u16string& message)
{
    const std::string file = Tavrik::WideToUtf8(path, Tavrik::kCodePageUtf8);
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) return true;
    // The points already held count against the limit; beyond it no point is taken.
    const std::size_t room = points.size() < kMaxRoutePoints ? kMaxRoutePoints - points.size() : 0;
    GpxPathReader reader(GpxPathKinds::kWayPoints, room, legs != nullptr);
    const bool complete = gpx::ParseStream(in, reader);
    gpx::DeleteAllNodes();
    const GpxPath& read = reader.wayPoints;
    const std::string prefix = "[" + FileNameForMessage(file) + "]";
    if (reader.Root() == nullptr) {
        message = Tavrik::FromUtf8(prefix + ReadFailureText(reader));
        return false;
    }
    if (!complete) {
        // A file that breaks off is not imported in part: the user would not see what is missing.
        char dropped[96];
        std::snprintf(dropped, sizeof dropped, "，已读取的%zu个节点未导入", reader.wayPointElements);
        message = Tavrik::FromUtf8(prefix + ReadFailureText(reader) + dropped);
        return false;
    }
    if (reader.wayPointElements == 0) {
        message = Tavrik::FromUtf8(prefix + "没有发现节点数据！");
        return false;
    }
    if (read.tooLarge) {
        char text[160];
        std::snprintf(text, sizeof text, "节点过多（多于%zu个）或说明长于%zu字节，未导入！", kMaxRoutePoints,
                      kMaxGpxTextBytes);
        message = Tavrik::FromUtf8(prefix + text);
        return false;
    }
    // Each imported point gets exactly one leg, after the legs of the points already there.
    if (legs != nullptr) {
        FitLegs(*legs, points.size());
        for (const auto& leg : read.legs) legs->push_back(leg);
    }
    points.insert(points.end(), read.points.begin(), read.points.end());
    std::string loss;
    if (read.pointsOffEarth > 0) loss += std::to_string(read.pointsOffEarth) + "个节点的坐标不是数字或超出范围，未导入！";
    if (read.legsUnreadable > 0)
        loss += std::to_string(read.legsUnreadable) + "个节点的航段数据（限速、偏航距、转向点）无法读取，未导入！";
    if (!loss.empty()) message = Tavrik::FromUtf8(prefix + loss);
    return true;
}

}  // namespace

std::string FixedDegreesText(double degrees)
{
    char buffer[kDegreesTextBytes];
    std::snprintf(buffer, sizeof buffer, "%.8f", degrees);
    return buffer;
}

std::string SignificantDegreesText(double degrees)
{
    char buffer[kDegreesTextBytes];
    std::snprintf(buffer, sizeof buffer, "%.8g", degrees);
    if (std::strchr(buffer, 'e') == nullptr) return buffer;
    // Within about 11 m of the equator or the prime meridian the general form turns to an
    // exponent, which a GPX decimal may not hold: those degrees are written fixed to the same
    // millimetre as the vertex lists, without trailing zeros.
    std::snprintf(buffer, sizeof buffer, "%.8f", degrees);
    std::size_t end = std::strlen(buffer);
    while (buffer[end - 1] == '0') --end;
    if (buffer[end - 1] == '.') --end;
    const std::string text(buffer, end);
    return text == "-0" ? "0" : text;
}

std::string FileNameForMessage(const std::string& path)
{
    std::string name = path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
    if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
    return name;
}

bool ExportGpxPoints(const std::u16string& path, const std::vector<Tavrik::IntPoint>& vertices,
                     const std::function<gpx::List<gpx::WPT>&(gpx::GPX&)>& pointList, DegreesFormat degreesText,
                     const std::function<void(gpx::WPT&, std::size_t)>& fillPoint)
{
    gpx::GPX root;
    root.AddChild("xmlns", gpx::kAttribute, nullptr)->SetValue(kGpx11Namespace);
    root.version.AttachToParent(nullptr)->SetValue("1.1");
    root.creator.AttachToParent(nullptr)->SetValue(kCreator);
    gpx::List<gpx::WPT>& points = pointList(root);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        gpx::WPT& wpt = *points.Attach();
        double longitude = 0;
        double latitude = 0;
        Projection().Inverse(vertices[i].x / kFixedUnitsPerMetre, vertices[i].y / kFixedUnitsPerMetre, longitude,
                             latitude);
        wpt.lat.AttachToParent(nullptr)->SetValue(degreesText(latitude));
        wpt.lon.AttachToParent(nullptr)->SetValue(degreesText(longitude));
        fillPoint(wpt, i);
    }
    const bool written = gpx::WriteGpxFile(Tavrik::WideToUtf8(path, Tavrik::kCodePageUtf8), root);
    gpx::DeleteAllNodes();
    return written;
}

void SetLegDesc(gpx::WPT& wpt, const nlohmann::json& legs, std::size_t index)
{
    // A leg that is missing or null writes no "desc"; the imports give such a point the default leg.
    if (!legs.is_array() || index >= legs.size() || legs[index].is_null()) return;
    wpt.desc.AttachToParent(nullptr)->SetValue(GpxLegText(legs[index]));
}

bool ExportRouteNodesToGpx(const std::u16string& path, const RouteRecord& route)
{
    return ExportGpxPoints(path, route.vertices, RootPoints, FixedDegreesText,
                           [&](gpx::WPT& wpt, std::size_t i) { SetLegDesc(wpt, route.legs, i); });
}

bool ExportCorrectionNodesToGpx(const std::u16string& path, const CorrectionRecord& correction)
{
    return ExportNumberedVertices(path, correction.vertices);
}

bool ExportAnnounceNodesToGpx(const std::u16string& path, const AnnounceRecord& notice)
{
    return ExportNumberedVertices(path, notice.vertices);
}

bool ImportRouteNodesFromGpx(const std::u16string& path, WorldPointList& points, nlohmann::json& legs,
                             std::u16string& message)
{
    return ImportVertices(path, points, &legs, message);
}

bool ImportNodesFromGpx(const std::u16string& path, WorldPointList& points, std::u16string& message)
{
    return ImportVertices(path, points, nullptr, message);
}
