// Feeds arbitrary bytes to the GPX parser in the blocks a file import uses, then works the tree:
// validating, copying and writing it. Whatever parsed completely must parse again completely
// after the writer has written it, into the same text. The imports' reader takes the same bytes
// path by path: its limits must hold, its coordinates come out finite, and what it drops must be
// gone from the registry, each path as the reader hands it over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "overlays/gpx/elements.h"
#include "overlays/gpx/parser.h"
#include "overlays/gpx/writer.h"
#include "overlays/gpx_path_reader.h"

#include <cmath>

namespace {

bool ParseAll(const std::string& text, gpx::GPX*& root)
{
    std::istringstream in(text);
    gpx::Parser parser(nullptr);
    const bool complete = gpx::ParseStream(in, parser);
    root = parser.Root();
    return complete;
}

std::string Written(const gpx::Node& node)
{
    std::ostringstream out;
    gpx::Writer().Write(out, &node);
    return out.str();
}

// What the imports read of the same bytes: every kept point finite, no more legs than points
// where legs are read (a route's legs end with its last way point that has one), and no path
// holding more than the limit.
void CheckPath(const GpxPath& path, std::size_t maxPoints, bool legs)
{
    if (path.points.size() > maxPoints || (legs && path.legs.size() > path.points.size())) std::abort();
    if (path.tooLarge && !path.points.empty()) std::abort();
    for (const auto& [x, y] : path.points)
        if (!std::isfinite(x) || !std::isfinite(y)) std::abort();
}

// Whether a route, track, segment or point is left in the registry: the reader drops each as it
// ends, keeping only the root and what stands beside the paths under it. While a segment is
// handed over, its track is still being read (`trackOpen`).
bool HoldsAPath(bool trackOpen = false)
{
    for (const gpx::Node* node : gpx::g_gpxNodes)
        if (dynamic_cast<const gpx::WPT*>(node) != nullptr || dynamic_cast<const gpx::RTE*>(node) != nullptr ||
            (!trackOpen && dynamic_cast<const gpx::TRK*>(node) != nullptr) ||
            dynamic_cast<const gpx::TRKSeg*>(node) != nullptr)
            return true;
    return false;
}

void CheckImports(const std::string& text)
{
    // A small limit, so that short inputs reach it too.
    constexpr std::size_t kMaxPoints = 3;
    for (const GpxPathKinds kinds : {GpxPathKinds::kRoutesAndTracks, GpxPathKinds::kWayPoints}) {
        std::istringstream in(text);
        const bool legs = kinds == GpxPathKinds::kRoutesAndTracks;
        std::size_t routes = 0;
        GpxPathReader reader(kinds, kMaxPoints, legs, [&](GpxPath& path) {
            // Each path comes alone: the reader holds no other part of the document then.
            if (HoldsAPath(path.segment > 0)) std::abort();
            CheckPath(path, kMaxPoints, legs);
            if (path.segment == 0) ++routes;
            return true;
        });
        const bool complete = gpx::ParseStream(in, reader);
        // Every route begun in a document read whole is handed over once.
        if (complete && (HoldsAPath() || (legs && routes != reader.routeElements))) std::abort();
        CheckPath(reader.wayPoints, kMaxPoints, legs);
        gpx::DeleteAllNodes();
    }
    // A taker that stops at the first path is never called again, and the stop is no error.
    std::istringstream in(text);
    int taken = 0;
    GpxPathReader stopping(GpxPathKinds::kRoutesAndTracks, kMaxPoints, true, [&](GpxPath&) { return ++taken > 1; }, false);
    gpx::ParseStream(in, stopping);
    if (taken > 1 || (stopping.Stopped() && !stopping.ErrorText().empty())) std::abort();
    gpx::DeleteAllNodes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckImports(text);
    gpx::GPX* root = nullptr;
    const bool complete = ParseAll(text, root);
    if (root != nullptr) {
        root->Validate(nullptr);
        gpx::GPX copy;
        copy.CopyFrom(*root, nullptr);
        const std::string first = Written(*root);
        if (Written(copy) != first) std::abort();
        if (complete) {
            gpx::GPX* again = nullptr;
            if (!ParseAll(first, again) || again == nullptr) std::abort();
            if (Written(*again) != first) std::abort();
        }
    }
    gpx::DeleteAllNodes();
    return 0;
}
