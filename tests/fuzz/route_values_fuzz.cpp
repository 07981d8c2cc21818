// Feeds arbitrary text to what the route import and export make of a file's values and a
// route's name: legs from "desc", coordinates, scale denominators and export file names. Each
// must hold its promise: a leg is an object, and one whose texts hold anything at all comes back
// from its "desc" as it was; a file name stays one name inside the folder.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editing/object_scale_edit.h"
#include "overlays/coordinate_text.h"
#include "overlays/route_gpx_export.h"
#include "overlays/route_legs.h"
#include "overlays/route_waypoint_edit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const DescLeg& read : {ParseGpxLeg(text), ParseTrackLeg(text)})
        if (!read.leg.is_object() || (read.unreadable && read.leg != DefaultLeg())) std::abort();

    // The text as a turning-point name and as a key: its "desc" reads back as the same leg (as
    // JSON holds the text, invalid UTF-8 replaced), and holds nothing an XML text would change:
    // no double quote, no control character, neither of the characters XML cannot hold.
    const nlohmann::json leg = {{"maxv", 12.0}, {"tgname", text}, {text, text}};
    const std::string desc = GpxLegText(leg);
    const DescLeg back = ParseGpxLeg(desc);
    if (back.unreadable || back.leg != nlohmann::json::parse(CompactLegText(leg))) std::abort();
    if (std::any_of(desc.begin(), desc.end(), [](char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20; }))
        std::abort();
    if (desc.find("\xEF\xBF\xBE") != std::string::npos || desc.find("\xEF\xBF\xBF") != std::string::npos) std::abort();

    // A coordinate read is a number or infinite (then off the earth), never NaN, and is read
    // only from a decimal or exponent form: signs, digits, a point, an exponent's letter and
    // blanks.
    const auto coordinate = CoordinateDegrees(text);
    if (coordinate && std::isnan(*coordinate)) std::abort();
    if (coordinate && text.find_first_not_of(" \t\r\n+-.0123456789eE") != std::string::npos) std::abort();
    const auto scale = ParseScaleDenominator(text);
    if (scale && *scale < 0) std::abort();

    const std::filesystem::path folder = "/folder";
    const std::filesystem::path path = RouteExportPath(folder, text);
    const std::string name = RouteExportFileName(text);
    if (path.parent_path() != folder || name.empty() || name.size() > 251 || name == "." || name == "..") std::abort();
    if (name.find('/') != std::string::npos || name[0] == '.') std::abort();

    // Whatever the legs hold, the editor shows numbers and keeps one leg per way point.
    const nlohmann::json legs = nlohmann::json::parse(text, nullptr, false);
    const std::vector<Tavrik::IntPoint> points(3);
    (void)ReadLeg(legs, 1);
    if (InsertWayPoints(points, legs, 1, points, legs).legs.size() != 6) std::abort();
    if (DeleteWayPoints(points, legs, {0}).legs.size() != 2) std::abort();
    return 0;
}
