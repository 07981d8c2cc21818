// The element-by-element reading of GPX paths; see gpx_path_reader.h.
#include "overlays/gpx_path_reader.h"

#include "overlays/coordinate_text.h"
#include "overlays/gpx/elements.h"
#include "overlays/route_legs.h"

#include <cstdio>
#include <optional>
#include <utility>

namespace {

using gpx::EqualsNoCase;

// A refused path keeps nothing of its points.
void MarkTooLarge(GpxPath& path)
{
    path.tooLarge = true;
    WorldPointList().swap(path.points);
    path.legs = nullptr;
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
    if (dynamic_cast<const gpx::RTE*>(current) != nullptr) {
        if (element && EqualsNoCase(name, "rtept")) return StartsPoint(&routes.back());
        return EqualsNoCase(name, "name");
    }
    if (dynamic_cast<const gpx::TRK*>(current) != nullptr) {
        if (element && EqualsNoCase(name, "trkseg")) {
            tracks.back().segments.emplace_back();
            segmentMark_ = gpx::g_gpxNodes.size();
            return true;
        }
        return EqualsNoCase(name, "name");
    }
    if (dynamic_cast<const gpx::TRKSeg*>(current) != nullptr)
        return element && EqualsNoCase(name, "trkpt") && StartsPoint(&tracks.back().segments.back());
    if (dynamic_cast<const gpx::WPT*>(current) != nullptr)
        return EqualsNoCase(name, "lat") || EqualsNoCase(name, "lon") || EqualsNoCase(name, "desc");
    return false;  // inside a value: the parser would keep it beside the text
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
    for (const std::string* text : {&point.lat.Value(), &point.lon.Value(), &point.desc.Value()}) {
        if (text->size() > kMaxGpxTextBytes) {
            MarkTooLarge(path);
            return;
        }
    }
    const std::optional<std::pair<double, double>> world = PointInWorldMetres(point);
    if (!world) {
        ++path.pointsOffEarth;
        return;
    }
    path.points.push_back(*world);
    if (!readLegs_) return;
    const std::string& desc = point.desc.Value();
    if (kinds_ == GpxPathKinds::kWayPoints) {
        path.legs.push_back(ParseGpxLeg(desc));
        return;
    }
    // A route's point without a "desc" adds no leg; but where a later point has one, the points
    // before it take the default leg, or that leg would belong to the first of them.
    if (desc.empty()) return;
    FitLegs(path.legs, path.points.size() - 1);
    path.legs.push_back(barForm ? ParseGpxLeg(desc) : ParseTrackLeg(desc));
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

std::string ReadFailureText(const gpx::Parser& parser)
{
    // Well-formed XML of another kind: expat met no error, so it has neither a text nor a place.
    if (parser.ErrorText().empty()) return "没有发现GPX数据（文件中没有gpx元素）！";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "，位置：第%d行，第%d列", parser.ErrorLine(), parser.ErrorColumn());
    return parser.ErrorText() + buffer;
}
