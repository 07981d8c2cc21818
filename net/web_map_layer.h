// Drawing one web-map source into a frame of one chart on the render thread: the zoom level
// for the view, the tiles that cover it, the cached ones composed into one mosaic drawn with one
// scaled image draw, and the missing, expired and broken ones handed to download tasks, nearest
// to the view's centre first. The mosaic is kept for the next draws while it holds the view's
// tiles, and the next one, over the view and the tiles a pan moves towards, is made ahead on a worker.
#pragma once

#include <cstdint>
#include <memory>

#include "core/view_transform.h"
#include "net/web_map_def.h"

namespace Tavrik {

class Canvas;
class Chart;
class WebMap;

// Ends drawing on a canvas when a drawing scope is left, early or not.
class EndDrawGuard {
public:
    explicit EndDrawGuard(Canvas& canvas) noexcept : canvas_(canvas) {}
    ~EndDrawGuard();
    EndDrawGuard(const EndDrawGuard&) = delete;
    EndDrawGuard& operator=(const EndDrawGuard&) = delete;

private:
    Canvas& canvas_;
};

// Ellipsoidal Mercator metres to spherical (Web-Mercator) metres, clamped to the world.
void ToWebMercator(double x, double y, double& outX, double& outY);
// Spherical metres of a WGS-84 position to those of its GCJ-02 position, clamped to the world.
void ToWebMercatorGcj(double x, double y, double& outX, double& outY);

// The zoom level at which the source is drawn for a world `worldPixels` wide on a screen of
// `pixelSizeMm` pixels: the first level whose tiles are at least as fine as the screen, one
// coarser while a tile would be shown smaller than the source's minimum tile size.
std::uint8_t ChooseWebMapZoom(const WebMapDef& def, std::uint32_t worldPixels, float pixelSizeMm);

// Draws the source into the frame's canvas for the chart at the frame's transform; with `fetch`,
// starts downloads of the tiles it lacks and cancels those the chart no longer needs.
void DrawWebMapLayer(const std::shared_ptr<WebMap>& map, Canvas& canvas, Chart& chart, const ViewTransform& transform,
                     bool fetch);

}  // namespace Tavrik
