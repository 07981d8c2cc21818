// What an attached map view owns for drawing: three window-sized images and the transform its
// current picture was drawn for.
//
// Front is what the window shows, back is where the next picture is prepared, and base holds the
// label layer and the render layers over transparent during a full frame, then the complete chart
// picture, which a layers-only frame draws the layers over. Front and back are exchanged under
// g_renderMutex when a new picture is complete; only the front is touched by the UI thread, always
// under that mutex. The view creates the state on attach and frees it on detach.
#pragma once

#include <atomic>

#include "core/view_transform.h"
#include "portrayal/frames/image_canvas.h"
#include "ui/canvas/canvas_types.h"

namespace Tavrik {

class Chart;

// The display background (the no-data colour token) in the palette of the symbol renderer;
// transparent black without a renderer or palette.
Rgba ResolveBackgroundColor();

class ChartRenderState {
public:
    explicit ChartRenderState(Chart& owner);
    ChartRenderState(const ChartRenderState&) = delete;
    ChartRenderState& operator=(const ChartRenderState&) = delete;

    // Ends layers-only drawing, clears a valid front with the background colour and marks the
    // owner frame-ready, so the next frame is a full one.
    void Clear();
    // Render thread, under g_renderMutex: moves the old picture to the new transform of the same
    // scale (on back, then exchanged), or clears the front for a jump of a whole image or more.
    void ShiftFrame(const ViewTransform& before, const ViewTransform& after);
    // As ShiftFrame for a change of scale: the old picture scaled about the view's centre, or the
    // front cleared when the scale changed by more than 16 times.
    void ReprojectFrame(const ViewTransform& before, const ViewTransform& after);
    // UI thread, under g_renderMutex: draws the front scaled from `before` to `after` on the
    // window's `canvas`, and the background wherever it does not land.
    void DrawScaled(const ViewTransform& before, const ViewTransform& after, Canvas& canvas, Rgba background);
    // Exchanges front and back.
    void SwapFrontAndBack() noexcept;
    // Clears the front with a colour: begin, clear, end.
    void ClearFront(Rgba colour);

    ImageCanvas& Front() noexcept { return *front_; }
    ImageCanvas& Back() noexcept { return *back_; }
    ImageCanvas& Base() noexcept { return base_; }
    Chart& Owner() noexcept { return owner_; }

    // The transform of the picture in the front image; no size until the first frame.
    ViewTransform snapshot;
    // The base holds the complete chart picture for the snapshot.
    std::atomic<bool> layersOnly{false};
    // The images could not be made at the last try; the render loop waits before the next.
    // Render thread only.
    bool imagesUnavailable = false;

private:
    // The screen offset and scale of a move from `before` to `after`, about the centre of the
    // visible part of the new view; false when that part is empty.
    struct Move {
        Tavrik::IntPoint centre;
        Tavrik::IntPoint target;
        ::PixelRect visible;
    };
    static bool MoveOf(const ViewTransform& before, const ViewTransform& after, Move& move) noexcept;
    // Draws the front on `canvas` moved by `move` and scaled by `ratio` (1 for none).
    void DrawMoved(Canvas& canvas, const Move& move, float ratio);
    // Fills `canvas`, `width` x `height` from its origin, with the background where the moved
    // front will not cover it.
    void ClearAroundMovedFront(Canvas& canvas, const Move& move, float ratio, Rgba background, float width,
                               float height);
    // On the back: the background, then the front moved within the visible part; then the back
    // becomes the front.
    void MoveOntoBack(const Move& move, float ratio, Rgba background);

    Chart& owner_;
    ImageCanvas imageA_;
    ImageCanvas imageB_;
    ImageCanvas base_;
    ImageCanvas* front_ = &imageA_;
    ImageCanvas* back_ = &imageB_;
};

}  // namespace Tavrik
