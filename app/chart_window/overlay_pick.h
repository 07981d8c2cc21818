// What a tap or a right-button box on the chart hits among the user's overlays, when no object
// is being edited: a tap hits a shape within 1.5 mm of it (inside an area), a box a shape that
// crosses it; a notice is also hit by a tap on its marker, whose box is the one it is drawn in.
#pragma once

#include <cstdint>
#include <vector>

#include "core/int_geometry.h"
#include "overlays/overlay_records.h"

namespace Tavrik {

class PixelTransform;

class OverlayPick {
public:
    // Corners in client pixels; a tap gives the same point twice.
    OverlayPick(const PixelTransform& pixels, int x0, int y0, int x1, int y1);

    // A shape of kind 1 (points), 2 (line) or 3 (area) in world hundredths; a shape of fewer
    // than two points is taken as a point.
    bool Hits(std::uint8_t kind, const std::vector<IntPoint>& vertices) const;
    // A tap on one of the notice's markers; `scratch` holds the mapped outline.
    bool HitsMarker(const AnnounceRecord& notice, std::vector<IntPoint>& scratch) const;

    static constexpr double kTapToleranceMm = 1.5;

private:
    const PixelTransform& pixels_;
    bool tap_ = true;
    IntPoint screen_;
    IntPoint world_;
    double tolerance_ = 0;  // world hundredths
    IntRect box_;           // world hundredths
};

}  // namespace Tavrik
