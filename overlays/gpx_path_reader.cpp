// The element-by-element reading of GPX paths; see gpx_path_reader.h.
#include "overlays/gpx_path_reader.h"

#include "overlays/coordinate_text.h"
#include "overlays/gpx/elements.h"
#include "overlays/gpx/report.h"
#include "overlays/route_legs.h"

#include <cstdio>
#include <optional>
#include <utility>

namespace {

using gpx::EqualsNoCase;

// The imports' report: unknown elements are printed on the standard error stream.
gpx::Report* CerrReport()
{
    static gpx::ReportCerr report;
    return &report;
}

// A refused path keeps nothing of its points.
void MarkTooLarge(GpxPath& path)
{
    path.tooLarge = true;
    WorldPointList().swap(path.points);
    path.legs = nullptr;
}

}  // namespace

GpxPathReader::GpxPathReader(GpxPathKinds kinds, std::size_t maxPoints, bool readLegs)
    : gpx::Parser(CerrReport()), kinds_(kinds), maxPoints_(maxPoints), readLegs_(readLegs)
{
    LimitTexts(kMaxGpxTextBytes);
}

void GpxPathReader::StartsPoint(GpxPath* path)
{
    pointMark_ = gpx::g_gpxNodes.size();
    if (path == nullptr) return;
    ++path->pointElements;
    if (path->pointElements > maxPoints_ && !path->tooLarge) MarkTooLarge(*path);
}

void GpxPathReader::NoteStart(const std::string& name)
{
    const gpx::Node* current = Current();
    const bool readsRoutes = kinds_ == GpxPathKinds::kRoutesAndTracks;
    if (dynamic_cast<const gpx::GPX*>(current) != nullptr) {
        if (EqualsNoCase(name, "rte")) {
            ++routeElements;
            if (readsRoutes) routes.emplace_back();
            pathMark_ = gpx::g_gpxNodes.size();
        } else if (EqualsNoCase(name, "trk")) {
            ++trackElements;
            if (readsRoutes) tracks.emplace_back();
            pathMark_ = gpx::g_gpxNodes.size();
        } else if (EqualsNoCase(name, "wpt")) {
            ++wayPointElements;
            StartsPoint(readsRoutes ? nullptr : &wayPoints);
        }
    } else if (dynamic_cast<const gpx::RTE*>(current) != nullptr) {
        if (EqualsNoCase(name, "rtept")) StartsPoint(readsRoutes ? &routes.back() : nullptr);
    } else if (dynamic_cast<const gpx::TRK*>(current) != nullptr) {
        if (EqualsNoCase(name, "trkseg")) {
            if (readsRoutes) tracks.back().segments.emplace_back();
            segmentMark_ = gpx::g_gpxNodes.size();
        }
    } else if (dynamic_cast<const gpx::TRKSeg*>(current) != nullptr) {
        if (EqualsNoCase(name, "trkpt")) StartsPoint(readsRoutes ? &tracks.back().segments.back() : nullptr);
    }
}

void GpxPathReader::OnStartElement(const std::string& name)
{
    NoteStart(name);
    gpx::Parser::OnStartElement(name);
}

GpxPath* GpxPathReader::PathOf(const gpx::Node& parent)
{
    const bool readsRoutes = kinds_ == GpxPathKinds::kRoutesAndTracks;
    if (dynamic_cast<const gpx::RTE*>(&parent) != nullptr) return readsRoutes ? &routes.back() : nullptr;
    if (dynamic_cast<const gpx::TRKSeg*>(&parent) != nullptr)
        return readsRoutes ? &tracks.back().segments.back() : nullptr;
    if (dynamic_cast<const gpx::GPX*>(&parent) != nullptr) return readsRoutes ? nullptr : &wayPoints;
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
    gpx::Node* ending = Current();
    gpx::Parser::OnEndElement();
    if (ending == nullptr || ending->Parent() == nullptr) return;
    if (auto* point = dynamic_cast<gpx::WPT*>(ending)) {
        if (GpxPath* path = PathOf(*point->Parent()))
            TakePoint(*point, *path, dynamic_cast<const gpx::TRKSeg*>(point->Parent()) == nullptr);
        Drop(*point, pointMark_);
    } else if (auto* rte = dynamic_cast<gpx::RTE*>(ending)) {
        if (kinds_ == GpxPathKinds::kRoutesAndTracks) routes.back().name = rte->name.Value();
        Drop(*rte, pathMark_);
    } else if (auto* segment = dynamic_cast<gpx::TRKSeg*>(ending)) {
        Drop(*segment, segmentMark_);
    } else if (auto* trk = dynamic_cast<gpx::TRK*>(ending)) {
        if (kinds_ == GpxPathKinds::kRoutesAndTracks) tracks.back().name = trk->name.Value();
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
