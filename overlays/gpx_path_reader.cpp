// The element-by-element reading of GPX paths; see gpx_path_reader.h.
#include "overlays/gpx_path_reader.h"

#include "overlays/coordinate_text.h"
#include "overlays/gpx/elements.h"
#include "overlays/route_legs.h"

#include <cstdio>

namespace {

using gpx::EqualsNoCase;

bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// A refused path keeps nothing of its points.
void MarkTooLarge(GpxPath& path)
{
    path.tooLarge = true;
    WorldPointList().swap(path.points);
    path.legs = nlohmann::json::array();
}

}  // namespace

GpxPathReader::GpxPathReader(GpxPathKinds kinds, std::size_t maxPoints, bool readLegs)
    : gpx::Parser(nullptr), kinds_(kinds), maxPoints_(maxPoints), readLegs_(readLegs)
{
    LimitTexts(kMaxGpxTextBytes);
}

bool GpxPathReader::StartsPoint(GpxPath* path)
{
    ++path->pointElements;
    if (path->pointElements > maxPoints_ && !path->tooLarge) MarkTooLarge(*path);
    if (path->tooLarge) return false;
    pointMark_ = gpx::g_gpxNodes.size();
    return true;
}

bool GpxPathReader::Builds(const std::string& name, std::int32_t kind)
{
    const gpx::Node* current = Current();
    // Without a document the parser only reports; a second "gpx" start tag it handles itself.
    if (current == nullptr || (kind == gpx::kElement && EqualsNoCase(name, "gpx"))) return true;
    const bool element = kind == gpx::kElement;
    if (dynamic_cast<const gpx::GPX*>(current) != nullptr) {
        if (!element) return false;
        const bool readsRoutes = kinds_ == GpxPathKinds::kRoutesAndTracks;
        if (EqualsNoCase(name, "rte")) {
            ++routeElements;
            if (readsRoutes) routes.emplace_back();
        } else if (EqualsNoCase(name, "trk")) {
            ++trackElements;
            if (readsRoutes) tracks.emplace_back();
        } else if (EqualsNoCase(name, "wpt")) {
            ++wayPointElements;
            return !readsRoutes && StartsPoint(&wayPoints);
        } else {
            return false;  // the file's metadata and extensions
        }
        pathMark_ = gpx::g_gpxNodes.size();
        return readsRoutes;
    }
    // What is not built here is a detail of the path or point that holds it.
    std::size_t* details = nullptr;
    bool builds = false;
    if (dynamic_cast<const gpx::RTE*>(current) != nullptr) {
        if (element && EqualsNoCase(name, "rtept")) return StartsPoint(&routes.back());
        builds = EqualsNoCase(name, "name");
        details = &routes.back().otherDetails;
    } else if (dynamic_cast<const gpx::TRK*>(current) != nullptr) {
        if (element && EqualsNoCase(name, "trkseg")) {
            tracks.back().segments.emplace_back();
            segmentMark_ = gpx::g_gpxNodes.size();
            return true;
        }
        builds = EqualsNoCase(name, "name");
        details = &tracks.back().otherDetails;
    } else if (dynamic_cast<const gpx::TRKSeg*>(current) != nullptr) {
        if (element && EqualsNoCase(name, "trkpt")) return StartsPoint(&tracks.back().segments.back());
        details = &tracks.back().segments.back().otherDetails;
    } else if (dynamic_cast<const gpx::WPT*>(current) != nullptr) {
        builds = EqualsNoCase(name, "lat") || EqualsNoCase(name, "lon") || EqualsNoCase(name, "name") ||
                 EqualsNoCase(name, "desc");
        if (GpxPath* path = PathOf(*current->Parent())) details = &path->otherDetails;
    } else {
        return false;  // inside a value: the parser would keep it beside the text
    }
    if (!builds && details != nullptr) ++*details;
    return builds;
}

void GpxPathReader::OnStartElement(const std::string& name)
{
    if (skipDepth_ > 0 || !Builds(name, gpx::kElement)) {
        ++skipDepth_;
        return;
    }
    gpx::Parser::OnStartElement(name);
}

void GpxPathReader::OnAttribute(const std::string& name)
{
    if (skipDepth_ > 0 || !Builds(name, gpx::kAttribute)) {
        ++skipDepth_;
        return;
    }
    gpx::Parser::OnAttribute(name);
}

void GpxPathReader::OnText(const std::string& text)
{
    if (skipDepth_ == 0) gpx::Parser::OnText(text);
}

GpxPath* GpxPathReader::PathOf(const gpx::Node& parent)
{
    if (dynamic_cast<const gpx::RTE*>(&parent) != nullptr) return &routes.back();
    if (dynamic_cast<const gpx::TRKSeg*>(&parent) != nullptr) return &tracks.back().segments.back();
    if (dynamic_cast<const gpx::GPX*>(&parent) != nullptr) return &wayPoints;
    return nullptr;
}

void GpxPathReader::TakePoint(const gpx::WPT& point, GpxPath& path, bool barForm) const
{
    if (path.tooLarge) return;
    for (const std::string* text : {&point.lat.Value(), &point.lon.Value(), &point.name.Value(), &point.desc.Value()}) {
        if (text->size() > kMaxGpxTextBytes) {
            MarkTooLarge(path);
            return;
        }
    }
    std::pair<double, double> world;
    switch (PointInWorldMetres(point, world)) {
    case PointCoordinates::kNotNumbers: ++path.notNumbers; return;
    case PointCoordinates::kOutOfRange: ++path.outOfRange; return;
    case PointCoordinates::kValid: break;
    }
    path.points.push_back(world);
    if (!readLegs_) return;
    const std::string& desc = point.desc.Value();
    const std::string& name = point.name.Value();
    std::optional<nlohmann::json> leg = LegInDesc(desc, barForm);
    // A description for people is lost, unless it only repeats the name, which is kept.
    if (!leg && !IsBlank(desc) && desc != name) ++path.descsNotLegs;
    // The point's own name is its turning-point name, the one place a route keeps for it; but a
    // name that repeats a leg's JSON is none: programs that give every way point a name
    // (gpsbabel among them) fill one in from the description.
    const bool ownName = !name.empty() && !(leg && name == desc);
    nlohmann::json taken = leg ? std::move(*leg) : DefaultLeg();
    if (ownName && !taken.contains("tgname")) taken["tgname"] = name;
    path.legs.push_back(std::move(taken));
}

void GpxPathReader::Drop(gpx::Node& node, std::size_t mark)
{
    if (gpx::Node* parent = node.Parent()) parent->RemoveChild(&node, nullptr);
    gpx::DeleteNodesMadeSince(mark);
}

void GpxPathReader::OnEndElement()
{
    if (skipDepth_ > 0) {
        --skipDepth_;
        return;
    }
    gpx::Node* ending = Current();
    gpx::Parser::OnEndElement();
    if (ending == nullptr || ending->Parent() == nullptr) return;
    if (auto* point = dynamic_cast<gpx::WPT*>(ending)) {
        if (GpxPath* path = PathOf(*point->Parent()))
            TakePoint(*point, *path, dynamic_cast<const gpx::TRKSeg*>(point->Parent()) == nullptr);
        Drop(*point, pointMark_);
    } else if (auto* rte = dynamic_cast<gpx::RTE*>(ending)) {
        routes.back().name = rte->name.Value();
        Drop(*rte, pathMark_);
    } else if (auto* segment = dynamic_cast<gpx::TRKSeg*>(ending)) {
        Drop(*segment, segmentMark_);
    } else if (auto* trk = dynamic_cast<gpx::TRK*>(ending)) {
        tracks.back().name = trk->name.Value();
        Drop(*trk, pathMark_);
    }
}

std::string ReadErrorPosition(const gpx::Parser& parser)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "，位置：第%d行，第%d列", parser.ErrorLine(), parser.ErrorColumn());
    return parser.ErrorText() + buffer;
}
