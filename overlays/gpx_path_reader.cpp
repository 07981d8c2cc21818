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

GpxPathReader::GpxPathReader(GpxPathKinds kinds, std::size_t maxPoints, bool readLegs, PathTaker take,
                             bool reportUnknown)
    : gpx::Parser(reportUnknown ? CerrReport() : nullptr),
      kinds_(kinds),
      maxPoints_(maxPoints),
      readLegs_(readLegs),
      take_(std::move(take))
{
    LimitTexts(kMaxGpxTextBytes);
}

bool GpxPathReader::TakesRoutes() const noexcept
{
    return kinds_ == GpxPathKinds::kRoutesAndTracks || kinds_ == GpxPathKinds::kRoutes;
}

bool GpxPathReader::TakesTracks() const noexcept
{
    return kinds_ == GpxPathKinds::kRoutesAndTracks || kinds_ == GpxPathKinds::kTracks;
}

void GpxPathReader::StartsPoint(GpxPath* path, std::size_t mark)
{
    pointMark_ = mark;
    if (path == nullptr) return;
    ++path->pointElements;
    if (path->pointElements > maxPoints_ && !path->tooLarge) MarkTooLarge(*path);
}

void GpxPathReader::NoteStart(const gpx::Node* before, std::size_t mark)
{
    const gpx::Node* started = Current();
    // The parser enters a node for every element and attribute it places, a new one for each
    // route, track, segment and point; it stays where it was for one it cannot place.
    if (started == before || started == nullptr || started->Parent() == nullptr) return;
    const gpx::Node& parent = *started->Parent();
    if (dynamic_cast<const gpx::RTE*>(started) != nullptr) {
        ++routeElements;
        if (trackElements > 0) routeAfterTrack_ = true;
        open_ = GpxPath();
        pathMark_ = mark;
    } else if (dynamic_cast<const gpx::TRK*>(started) != nullptr) {
        ++trackElements;
        segments_ = 0;
        segmentTrackName_.reset();
        trackNameVaried_ = false;
        pathMark_ = mark;
    } else if (dynamic_cast<const gpx::TRKSeg*>(started) != nullptr) {
        open_ = GpxPath();
        open_.segment = ++segments_;
        segmentMark_ = mark;
    } else if (dynamic_cast<const gpx::WPT*>(started) != nullptr) {
        if (dynamic_cast<const gpx::GPX*>(&parent) != nullptr) ++wayPointElements;
        StartsPoint(PathOf(parent), mark);
    }
}

void GpxPathReader::OnStartElement(const std::string& name)
{
    const gpx::Node* before = Current();
    const std::size_t mark = gpx::g_gpxNodes.size();
    gpx::Parser::OnStartElement(name);
    NoteStart(before, mark);
}

// The model places an attribute that bears the name of a child element as that child (a route
// made by a "rte" attribute is a route of the document): it is read like the element.
void GpxPathReader::OnAttribute(const std::string& name)
{
    const gpx::Node* before = Current();
    const std::size_t mark = gpx::g_gpxNodes.size();
    gpx::Parser::OnAttribute(name);
    NoteStart(before, mark);
}

GpxPath* GpxPathReader::PathOf(const gpx::Node& parent)
{
    if (dynamic_cast<const gpx::RTE*>(&parent) != nullptr) return TakesRoutes() ? &open_ : nullptr;
    if (dynamic_cast<const gpx::TRKSeg*>(&parent) != nullptr) return TakesTracks() ? &open_ : nullptr;
    if (dynamic_cast<const gpx::GPX*>(&parent) != nullptr)
        return kinds_ == GpxPathKinds::kWayPoints ? &wayPoints : nullptr;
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
    // A route's point without a "desc" adds no leg; but where a later point has one, the points
    // before it take the default leg, or that leg would belong to the first of them. A vertex
    // list's point always has its leg.
    if (kinds_ != GpxPathKinds::kWayPoints) {
        if (desc.empty()) return;
        FitLegs(path.legs, path.points.size() - 1);
    }
    DescLeg read = barForm ? ParseGpxLeg(desc) : ParseTrackLeg(desc);
    if (read.unreadable) ++path.legsUnreadable;
    path.legs.push_back(std::move(read.leg));
}

void GpxPathReader::Drop(gpx::Node& node, std::size_t mark)
{
    if (gpx::Node* parent = node.Parent()) parent->RemoveChild(&node, nullptr);
    gpx::DeleteNodesMadeSince(mark);
}

void GpxPathReader::HandOver()
{
    if (!Stopped() && take_ && !take_(open_)) Stop();
    open_ = GpxPath();
}

void GpxPathReader::SegmentEnds(const std::string& trackName)
{
    // A name the file gives the track only after this segment is the one a first reading found.
    const auto late = lateTrackNames_.find(trackElements - 1);
    open_.name = late != lateTrackNames_.end() ? late->second : trackName;
    if (!segmentTrackName_)
        segmentTrackName_ = trackName;
    else if (*segmentTrackName_ != trackName)
        trackNameVaried_ = true;
    if (TakesTracks()) HandOver();
}

void GpxPathReader::TrackEnds(const std::string& trackName)
{
    if (segmentTrackName_ && (trackNameVaried_ || *segmentTrackName_ != trackName))
        lateTrackNames_[trackElements - 1] = trackName;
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
        open_.name = rte->name.Value();
        Drop(*rte, pathMark_);
        if (TakesRoutes()) HandOver();
    } else if (auto* segment = dynamic_cast<gpx::TRKSeg*>(ending)) {
        const std::string trackName = static_cast<const gpx::TRK*>(segment->Parent())->name.Value();
        Drop(*segment, segmentMark_);
        SegmentEnds(trackName);
    } else if (auto* trk = dynamic_cast<gpx::TRK*>(ending)) {
        TrackEnds(trk->name.Value());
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
