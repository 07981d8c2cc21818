// The route export and the file names of a multi-route export.
#include "overlays/route_gpx_export.h"

#include "overlays/vertex_list_gpx.h"

namespace {

// Most file systems take 255 bytes per name; ".gpx" takes four of them.
constexpr std::size_t kMaxNameBytes = 251;

bool IsUnsafeByte(unsigned char c)
{
    static constexpr std::string_view kReserved = "/\\<>:\"|?*";
    return c < 0x20 || c == 0x7f || kReserved.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool ExportRoutesToGpx(const std::u16string& path, const RouteRecord& route)
{
    const auto routePoints = [&](gpx::GPX& root) -> gpx::List<gpx::WPT>& {
        gpx::RTE& rte = *root.rte.Attach();
        rte.name.AttachToParent(nullptr)->SetValue(route.name);
        return rte.rtept;
    };
    return ExportGpxPoints(path, route.vertices, routePoints, SignificantDegreesText,
                           [&](gpx::WPT& wpt, std::size_t i) { SetLegDesc(wpt, route.legs, i); });
}

std::string RouteExportFileName(const std::string& routeName)
{
    std::string name = routeName;
    for (char& c : name)
        if (IsUnsafeByte(static_cast<unsigned char>(c))) c = '_';
    if (name.size() > kMaxNameBytes) {
        std::size_t end = kMaxNameBytes;
        // Back to the first byte of a character, which is then cut with the rest.
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
        name.resize(end);
    }
    for (std::size_t i = name.size(); i > 0 && (name[i - 1] == '.' || name[i - 1] == ' '); --i) name[i - 1] = '_';
    if (!name.empty() && name[0] == '.') name[0] = '_';
    return name.empty() ? "_" : name;
}

std::filesystem::path RouteExportPath(const std::filesystem::path& folder, const std::string& routeName)
{
    return folder / std::filesystem::path(RouteExportFileName(routeName) + ".gpx");
}
