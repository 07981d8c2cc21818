// Vertex lists to and from GPX "wpt" elements.
#include "overlays/vertex_list_gpx.h"

#include "core/code_page.h"
#include "core/mercator_projection.h"
#include "store/chart_library.h"
#include "overlays/gpx/gpx_file.h"
#include "overlays/gpx/report.h"
#include "overlays/route_legs.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <locale.h>

namespace {

constexpr char kGpx11Namespace[] = "http://www.topografix.com/GPX/1/1";
constexpr char kCreator[] = "Vostrafel";
constexpr double kFixedUnitsPerMetre = 100.0;

// The charts' projection, in which the stores keep their vertices.
const MercatorProjection& Projection() { return Tavrik::GetChartLibrary().Projection(); }

// Degrees with exactly 8 digits after the point (about a millimetre), e.g. 118.60583333.
std::string DegreesText(double degrees)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.8f", degrees);
    return buffer;
}

// The C library's conversion in the C locale: text that does not start with a number is 0, and
// so is anything that is not a finite number.
double ParseDegrees(const std::string& text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double value = strtod_l(text.c_str(), nullptr, cLocale);
    return std::isfinite(value) ? value : 0.0;
}

// The common frame of the three exports: the root with its namespace, version and creator, one
// "wpt" per vertex filled by fillPoint, the file written whole or not at all.
bool ExportVertices(const std::u16string& path, const std::vector<Tavrik::IntPoint>& vertices,
                    const std::function<void(gpx::WPT&, std::size_t)>& fillPoint)
{
    gpx::ReportCerr report;
    gpx::GPX root;
    root.AddChild("xmlns", gpx::kAttribute, nullptr)->SetValue(kGpx11Namespace);
    root.version.AttachToParent(&report)->SetValue("1.1");
    root.creator.AttachToParent(&report)->SetValue(kCreator);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        gpx::WPT& wpt = *root.wpt.Attach();
        double longitude = 0;
        double latitude = 0;
        Projection().Inverse(vertices[i].x / kFixedUnitsPerMetre, vertices[i].y / kFixedUnitsPerMetre, longitude,
                             latitude);
        wpt.lat.AttachToParent(&report)->SetValue(DegreesText(latitude));
        wpt.lon.AttachToParent(&report)->SetValue(DegreesText(longitude));
        fillPoint(wpt, i);
    }
    const bool written = gpx::WriteGpxFile(Tavrik::WideToUtf8(path, Tavrik::kCodePageUtf8), root);
    gpx::DeleteAllNodes();
    return written;
}

bool ExportNumberedVertices(const std::u16string& path, const std::vector<Tavrik::IntPoint>& vertices)
{
    return ExportVertices(path, vertices, [](gpx::WPT& wpt, std::size_t i) {
        wpt.name.AttachToParent(nullptr)->SetValue(std::to_string(i + 1));
    });
}

std::string PositionMessage(const gpx::GpxFileRead& read)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "，位置：第%d行，第%d列", read.errorLine, read.errorColumn);
    return read.errorText + buffer;
}

// The common body of the two imports; legs is null for the import without legs.
bool ImportVertices(const std::u16string& path, WorldPointList& points, nlohmann::json* legs,
                    std::u16string& message)
{
    const std::string file = Tavrik::WideToUtf8(path, Tavrik::kCodePageUtf8);
    gpx::ReportCerr report;
    const gpx::GpxFileRead read = gpx::ReadGpxFile(file, &report);
    if (!read.opened) return true;
    const std::string prefix = "[" + FileNameForMessage(file) + "]";
    bool ok = false;
    if (read.root == nullptr) {
        message = Tavrik::FromUtf8(prefix + PositionMessage(read));
    } else if (!read.complete) {
        // A file that breaks off is not imported in part: the user would not see what is missing.
        char dropped[96];
        std::snprintf(dropped, sizeof dropped, "，已读取的%zu个节点未导入", read.root->wpt.Items().size());
        message = Tavrik::FromUtf8(prefix + PositionMessage(read) + dropped);
    } else if (read.root->wpt.Items().empty()) {
        message = Tavrik::FromUtf8(prefix + "没有发现节点数据！");
    } else {
        // Each imported point gets exactly one leg, after the legs of the points already there.
        if (legs != nullptr) FitLegs(*legs, points.size());
        for (const gpx::WPT* wpt : read.root->wpt.Items()) {
            double x = 0;
            double y = 0;
            Projection().Forward(ParseDegrees(wpt->lon.Value()), ParseDegrees(wpt->lat.Value()), x, y);
            points.emplace_back(x, y);
            if (legs != nullptr) legs->push_back(ParseGpxLeg(wpt->desc.Value()));
        }
        ok = true;
    }
    gpx::DeleteAllNodes();
    return ok;
}

}  // namespace

std::string FileNameForMessage(const std::string& path)
{
    std::string name = path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
    if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
    return name;
}

bool ExportRouteNodesToGpx(const std::u16string& path, const RouteRecord& route)
{
    return ExportVertices(path, route.vertices, [&](gpx::WPT& wpt, std::size_t i) {
        // A leg that is missing or null writes no "desc"; the import gives such a point the default leg.
        if (!route.legs.is_array() || i >= route.legs.size() || route.legs[i].is_null()) return;
        wpt.desc.AttachToParent(nullptr)->SetValue(GpxLegText(route.legs[i]));
    });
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
