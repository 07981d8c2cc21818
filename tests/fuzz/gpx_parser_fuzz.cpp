// Feeds arbitrary bytes to the GPX parser in the blocks a file import uses, then works the tree:
// validating, copying and writing it. Whatever parsed completely must parse again completely
// after the writer has written it, into the same text. The imports' checks run on every route and
// track segment: the size limits, and the coordinates, which must come out finite wherever they
// are taken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "overlays/coordinate_text.h"
#include "overlays/gpx/elements.h"
#include "overlays/gpx/parser.h"
#include "overlays/gpx/writer.h"
#include "overlays/gpx_import_limits.h"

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

// The imports' checks on one list of points.
void CheckPoints(const std::vector<gpx::WPT*>& points)
{
    PointsFitTheLimits(points, 0);
    for (const gpx::WPT* point : points) {
        std::pair<double, double> world;
        if (PointInWorldMetres(*point, world) == PointCoordinates::kValid &&
            (!std::isfinite(world.first) || !std::isfinite(world.second)))
            std::abort();
    }
}

void CheckImports(const gpx::GPX& root)
{
    CheckPoints(root.wpt.Items());
    for (const gpx::RTE* rte : root.rte.Items()) CheckPoints(rte->rtept.Items());
    for (const gpx::TRK* trk : root.trk.Items())
        for (const gpx::TRKSeg* segment : trk->trkseg.Items()) CheckPoints(segment->trkpt.Items());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gpx::GPX* root = nullptr;
    const bool complete = ParseAll(std::string(reinterpret_cast<const char*>(data), size), root);
    if (root != nullptr) {
        root->Validate(nullptr);
        CheckImports(*root);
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
