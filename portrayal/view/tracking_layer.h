// The contract of everything drawn over the charts of a map view that is neither a chart cell nor
// a web map: overlay records, selections, the edited object, tool markers.
//
// A map view holds its layers by shared pointers in two lists: render layers, drawn by the render
// thread into every frame after the cells, and paint overlays, drawn by the UI thread over the
// finished frame at every paint. Draw is the only call into a layer; the list holds a reference
// for the duration of the call. A layer must not change the layer lists.
#pragma once

class ViewTransform;

namespace Tavrik {

class Canvas;
class Chart;

class TrackingLayer {
public:
    virtual ~TrackingLayer() = default;

    // Kept in the contract for the layer kinds that hook in later; no layer overrides it.
    virtual void EmptyHook() {}
    // Draws the layer on `canvas` for `transform`, a snapshot of the view's transform: the
    // frame's on the render thread, a private copy at paint time on the UI thread.
    virtual void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) {
        (void)canvas;
        (void)chart;
        (void)transform;
    }
    // Kept in the contract; no layer overrides it.
    virtual int ZeroQuery() { return 0; }
};

}  // namespace Tavrik
