// The host's gesture recognisers: tap, double tap, long press and drag.
#include <cmath>

#include "ui/toolkit/ui_clock.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

// Each axis is tested on its own, so the allowed area is a square around the first press.
// Multiplying by scale turns the distance into millimetres, and a distance of exactly the limit
// still counts as inside.
bool uiHost::OutsideDoubleTapSlop(const uiPoint& point) const
{
    return std::fabs(point.x - doubleTap.x) * scale > kDoubleTapSlopMm ||
           std::fabs(point.y - doubleTap.y) * scale > kDoubleTapSlopMm;
}

// Only addresses are compared, so view itself is not read. A null view is enough to disarm the tap
// and the long press, because TapUp and LongPressTimer return on null. The double tap also carries
// a count, a place and a time, so it is reset as a whole.
void uiHost::Forget(const uiView* view)
{
    if (tap.view == view) {
        tap.view = nullptr;
    }
    if (doubleTap.view == view) {
        DoubleTapReset();
    }
    if (longPress.view == view) {
        longPress.view = nullptr;
    }
}

// --- Tap ---------------------------------------------------------------------------------------

void uiHost::TapDown()
{
    // Cleared first, so that a press without a current pointer leaves nothing armed from an
    // earlier one.
    tap.view = nullptr;
    uiPoint point;
    if (CurrentPointer(point)) {
        tap.view = Find(point.x, point.y, &uiView::HandlesClick);
    }
}

// A click needs the press and the release to find the same view. The pointer may wander off and
// come back in between, unless a drag or a long press has cleared tap.view meanwhile.
void uiHost::TapUp()
{
    uiView* armed = tap.view;
    tap.view = nullptr;
    uiPoint point;
    if (armed != nullptr && CurrentPointer(point) && Find(point.x, point.y, &uiView::HandlesClick) == armed) {
        armed->OnClick(*armed, point.x, point.y);
    }
}

// --- Double tap --------------------------------------------------------------------------------

void uiHost::DoubleTapReset()
{
    doubleTap = DoubleTapRecogniser{};
}

// Serves both presses. The first records view, place and time; a second one on the same view
// within the slop leaves them untouched, so distance and time are still measured from the first
// press.
void uiHost::DoubleTapDown()
{
    uiPoint point;
    if (!CurrentPointer(point)) {
        DoubleTapReset();
        return;
    }
    if (doubleTap.view != nullptr && OutsideDoubleTapSlop(point)) {
        // A press too far away is not lost: after the reset it is recorded below as a new first
        // press.
        DoubleTapReset();
    }
    uiView* view = Find(point.x, point.y, &uiView::HandlesDoubleClick);
    if (doubleTap.view != nullptr && view == doubleTap.view) {
        return;  // the second press of a double tap
    }
    DoubleTapReset();
    doubleTap.view = view;
    doubleTap.x = point.x;
    doubleTap.y = point.y;
    doubleTap.time = point.time;
    if (view != nullptr) {
        doubleTap.stopwatch = UiSteadyNowMs();
    }
}

// Runs on both releases and repeats every check each time, so the whole sequence from the first
// press to the second release has to fit into kDoubleTapMs.
void uiHost::DoubleTapUp()
{
    uiView* armed = doubleTap.view;
    uiPoint point;
    if (armed == nullptr || !CurrentPointer(point) || UiSteadyNowMs() - doubleTap.stopwatch > kDoubleTapMs ||
        OutsideDoubleTapSlop(point) ||
        Find(point.x, point.y, &uiView::HandlesDoubleClick) != armed) {
        DoubleTapReset();
        return;
    }
    if (++doubleTap.count < 2) {
        return;
    }
    // Reset before the handler runs, so a handler that calls back into the host finds no
    // half-finished double tap; armed keeps the view for the call.
    DoubleTapReset();
    armed->OnDoubleClick(*armed, point.x, point.y);
}

// --- Long press --------------------------------------------------------------------------------

void uiHost::LongPressDown()
{
    uiPoint point;
    if (!CurrentPointer(point)) {
        return;
    }
    uiView* view = Find(point.x, point.y, &uiView::HandlesLongPress);
    if (view == nullptr) {
        longPress.view = nullptr;
    } else if (view != longPress.view) {
        // The stopwatch restarts only when the view changes. Another call on the view already
        // armed keeps the time of the first.
        longPress.view = view;
        longPress.stopwatch = UiSteadyNowMs();
    }
}

void uiHost::LongPressTimer()
{
    uiView* armed = longPress.view;
    if (armed == nullptr) {
        return;
    }
    uiPoint point;
    if (!CurrentPointer(point) || Find(point.x, point.y, &uiView::HandlesLongPress) != armed) {
        longPress.view = nullptr;
        return;
    }
    if (UiSteadyNowMs() - longPress.stopwatch < kLongPressMs) {
        return;
    }
    // The long press uses up the press: with these records cleared, the coming release gives
    // neither a click nor a double click, and the timer does not fire again until a view is armed
    // anew.
    tap.view = nullptr;
    DoubleTapReset();
    longPress.view = nullptr;
    armed->OnLongPress(*armed, point.x, point.y);
}

// --- Drag --------------------------------------------------------------------------------------

void uiHost::DragReset()
{
    dragRecogniser = DragRecogniser{};
    if (pointerState == kDragging) {
        EndGesture(nullptr);
    }
    // Cleared last, so the drag data is still intact while EndGesture runs.
    drag = uiDragData{};
}

void uiHost::DragDown()
{
    DragReset();
    uiPoint point;
    if (pointer.code == kPointerLeftDown && CurrentPointer(point)) {
        dragRecogniser.armed = 1;
        drag.start = point;
    }
}

void uiHost::DragMove()
{
    if (pointer.code != kPointerLeftDown) {
        DragReset();
        return;
    }
    if (dragRecogniser.armed == 0) {
        // The button is held but no press was recorded, so measuring starts here and this move
        // cannot begin a drag itself.
        dragRecogniser.armed = 1;
        drag.start = pointer;
        return;
    }
    if (pointerState == kDragging) {
        drag.current = pointer;
        uiVelocityTracker::Track(*this, 1);
        tracked->OnDrag(*tracked, 1, drag);
        // Advanced only after the handler, which can then take current minus previous as the
        // distance of this one move, as uiList::Drag does.
        drag.previous = drag.current;
        return;
    }
    const float dx = pointer.x - drag.start.x;
    const float dy = pointer.y - drag.start.y;
    const bool beyondX = std::fabs(dx) * scale > kDragThresholdMm;
    const bool beyondY = std::fabs(dy) * scale > kDragThresholdMm;
    // The recorded axis keeps a failed search from being repeated on every move. Past the
    // threshold in x only, views accepting horizontal drags are sought once; if none starts,
    // further moves in x alone return below. Once y passes too, the axis becomes kDragBoth and a
    // view with any direction will do.
    std::int32_t wanted = 0;  // direction masks a view must accept; 0 any
    if (beyondX && beyondY) {
        dragRecogniser.axis = kDragBoth;
    } else if (beyondX && dragRecogniser.axis == 0) {
        dragRecogniser.axis = kDragHorizontal;
        wanted = kDragHorizontal;
    } else if (beyondY && dragRecogniser.axis == 0) {
        dragRecogniser.axis = kDragVertical;
        wanted = kDragVertical;
    } else if ((beyondX && dragRecogniser.axis == kDragVertical) ||
               (beyondY && dragRecogniser.axis == kDragHorizontal)) {
        dragRecogniser.axis = kDragBoth;
    } else {
        return;
    }
    // Searched at the press point, so the view that was pressed gets the drag even if the pointer
    // has left it by now.
    uiView* view = HitTest(drag.start.x, drag.start.y, [wanted](uiView& candidate) {
        const std::int32_t directions = candidate.DragDirections();
        return wanted == 0 ? directions != 0 : (directions & wanted) != 0;
    });
    if (view != nullptr && view->OnDrag && !view->OnDrag.IsNoOp()) {
        StartDrag(view);
    }
}

void uiHost::StartDrag(uiView* view)
{
    // Any gesture still running ends before tracked and pointerState are overwritten.
    EndGesture(nullptr);
    tracked = view;
    pointerState = kDragging;
    stateTime = UiSystemNowMs();
    tap.view = nullptr;
    DoubleTapReset();
    longPress.view = nullptr;
    // Starting from the press point, the first report includes the distance covered before the
    // threshold was passed.
    drag.previous = drag.start;
    drag.current = pointer;
    uiVelocityTracker::Track(*this, 0);
    view->OnDrag(*view, 0, drag);
    redraw = 1;
    drag.previous = drag.current;
}

}  // namespace Tavrik
