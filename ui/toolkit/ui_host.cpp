// The host: routing of pointer events, hover and press tracking, the timer, modal forms.
#include "ui/toolkit/ui_host.h"

#include "ui/canvas/canvas.h"
#include "ui/toolkit/ui_clock.h"
#include "ui/toolkit/ui_form.h"

namespace Tavrik {

// Routes pointer events and timer ticks to view handlers, keeps hover, press and gesture state,
// and stacks modal forms. Pointer entry points open a Dispatch, stamp the position, call the view
// found there and, for the left button and moves, step the recognisers. Dispatches nest, and only
// the outermost one deletes deferred views, so a handler may remove the view it is running on.
// Changes of `tracked` and `pointerState` raise `redraw`.
uiHost::Dispatch::~Dispatch()
{
    if (--host_.dispatchDepth_ > 0) {
        return;
    }
    // Deleting a form removes the views of its nested pack, which may defer nothing now that
    // the dispatch is over; take the list first so that such additions cannot be lost.
    while (!host_.pendingDeletes_.empty()) {
        std::vector<uiView*> pending;
        pending.swap(host_.pendingDeletes_);
        for (uiView* view : pending) {
            delete view;
        }
    }
}

uiHost::uiHost()
{
    // The host is its own pack's host, so forms placed in this tree bind to it through
    // AttachToHost.
    host = this;
    pointer.time = UiSystemNowMs();
}

uiHost::~uiHost()
{
    // The views go before the fields they refer to; nothing is deferred at this point.
    RemoveView(0, true);
}

void uiHost::Paint(Canvas* canvas)
{
    // Paint handlers may remove views too, so painting counts as a dispatch.
    const Dispatch dispatch(*this);
    uiPack::Paint(canvas);
}

void uiHost::StampPointer(float x, float y)
{
    pointer.x = x;
    pointer.y = y;
    pointer.time = UiSystemNowMs();
}

uiView* uiHost::Find(float x, float y, bool (uiView::*handles)() const)
{
    return HitTest(x, y, [handles](uiView& view) { return (view.*handles)(); });
}

bool uiHost::RaiseIfChanged(bool changed)
{
    if (changed) {
        redraw = 1;
    }
    return changed;
}

bool uiHost::CurrentPointer(uiPoint& out) const
{
    // Only the left button events set the code. A later move updates position and time but keeps
    // it, so the answer can combine a move's position with the last button's code.
    if (pointer.code != kPointerLeftDown && pointer.code != kPointerLeftUp) {
        return false;
    }
    out = pointer;
    return true;
}

void uiHost::OnLeftDown(float x, float y)
{
    const Dispatch dispatch(*this);
    StampPointer(x, y);
    pointer.code = kPointerLeftDown;
    // Passing the found view marks it as pressed at once; with none found, UpdateHover searches
    // again and settles on no state.
    RaiseIfChanged(UpdateHover(Find(x, y, &uiView::HandlesClick)));
    if (uiView* view = Find(x, y, &uiView::HandlesMouseDown)) {
        view->OnMouseDown(*view, x, y);
    }
    TapDown();
    DoubleTapDown();
    LongPressDown();
    DragDown();
}

bool uiHost::OnLeftUp(float x, float y)
{
    const Dispatch dispatch(*this);
    StampPointer(x, y);
    pointer.code = kPointerLeftUp;
    if (uiView* view = Find(x, y, &uiView::HandlesMouseUp)) {
        view->OnMouseUp(*view, x, y);
    }
    TapUp();
    DoubleTapUp();
    longPress.view = nullptr;
    DragReset();
    // This must precede UpdateHover, which refuses to change anything while the state is
    // kDragging.
    EndGesture(nullptr);
    return RaiseIfChanged(UpdateHover(nullptr));
}

bool uiHost::OnMouseMove(float x, float y)
{
    const Dispatch dispatch(*this);
    StampPointer(x, y);
    if (uiView* view = Find(x, y, &uiView::HandlesMouseMove)) {
        view->OnMouseMove(*view, x, y);
    }
    DragMove();
    return RaiseIfChanged(UpdateHover(nullptr));
}

void uiHost::OnWheel(float x, float y, std::int16_t delta)
{
    const Dispatch dispatch(*this);
    StampPointer(x, y);
    if (uiView* view = Find(x, y, &uiView::HandlesWheel)) {
        view->OnWheel(*view, x, y, delta);
    }
    RaiseIfChanged(UpdateHover(nullptr));
}

void uiHost::OnRightDown(float x, float y)
{
    const Dispatch dispatch(*this);
    StampPointer(x, y);
    if (uiView* view = Find(x, y, &uiView::HandlesRightDown)) {
        view->OnRightDown(*view, x, y);
    }
}

void uiHost::OnRightUp(float x, float y)
{
    const Dispatch dispatch(*this);
    StampPointer(x, y);
    if (uiView* view = Find(x, y, &uiView::HandlesRightUp)) {
        view->OnRightUp(*view, x, y);
    }
}

void uiHost::OnTimer()
{
    const Dispatch dispatch(*this);
    // Exactly 500 ms still counts; the reset comes from 501.
    if (doubleTap.view != nullptr && UiSteadyNowMs() - doubleTap.stopwatch > kDoubleTapMs) {
        DoubleTapReset();
    }
    LongPressTimer();
    TickViews(root);
    // One extra repaint per press, 200 ms after the state began; UpdateHover rearms it on the next
    // change.
    if (pointerState == kPressed && pressRepainted == 0 && UiSystemNowMs() - stateTime >= kPressRepaintMs) {
        pressRepainted = 1;
        redraw = 1;
    }
}

bool uiHost::UpdateHover(uiView* view)
{
    if (pointerState == kDragging) {
        return false;
    }
    // A view passed in is pressed without further checks. Otherwise the view under the pointer
    // stays pressed only if it is the armed tap view and the left button is down; any other
    // clickable view is hovered.
    std::int32_t state = kPressed;
    if (view == nullptr) {
        view = Find(pointer.x, pointer.y, &uiView::HandlesClick);
        if (view == nullptr) {
            state = kNone;
        } else if (view != tap.view || pointer.code != kPointerLeftDown) {
            state = kHover;
        }
    }
    // Returning before stateTime is touched lets the 200 ms of a press run on through small moves.
    if (view == tracked && state == pointerState) {
        return false;
    }
    tracked = view;
    pointerState = state;
    stateTime = UiSystemNowMs();
    pressRepainted = 0;
    return true;
}

void uiHost::EndGesture(uiView* view)
{
    if (tracked == nullptr || (view != nullptr && view != tracked)) {
        return;
    }
    // Only a real drag gets the closing OnDrag call, with phase 2, and it comes before `tracked`
    // is cleared.
    if (pointerState == kDragging && tracked->DragDirections() != 0) {
        uiVelocityTracker::Track(*this, 2);
        tracked->OnDrag(*tracked, 2, drag);
        drag.tracker.Clear();
    }
    pointerState = kNone;
    tracked = nullptr;
    stateTime = 0;
    pressRepainted = 0;
    redraw = 1;
}

bool uiHost::DetachPack(uiPack& pack)
{
    if (pack.host != this) {
        return false;
    }
    // The gesture ends while pack.host is still set, so the drag handler can still reach the host.
    if (tracked != nullptr && tracked->pack == &pack) {
        EndGesture(nullptr);
    }
    // The braces copy the three pointers first, so clearing a recogniser in Forget does not
    // disturb the loop.
    for (uiView* armed : {tap.view, doubleTap.view, longPress.view}) {
        if (armed != nullptr && armed->pack == &pack) {
            Forget(armed);
        }
    }
    pack.host = nullptr;
    return true;
}

// --- Modal forms -------------------------------------------------------------------------------

bool uiHost::ShowForm(std::unique_ptr<uiForm> form)
{
    auto* layer = new uiGroup;
    // Set before AddChild, which would otherwise draw a random id; CloseTopModal looks for the top
    // layer under nextModalId - 1.
    layer->id = nextModalId;
    layer->SetX(uiRule::Relative(0, 0, 0));
    layer->SetWidth(uiRule::Relative(1, 1, 0));
    layer->SetY(uiRule::Relative(0, 0, 0));
    layer->SetHeight(uiRule::Relative(1, 1, 0));
    // The do-nothing handlers count as set, so events that miss the form stop at the layer and do
    // not reach the views below.
    layer->FillDefaultHandlers();
    if (!root.AddChild(layer)) {
        delete layer;
        return false;
    }
    if (!layer->AddChild(form.get())) {
        // The pack already owns the layer, so it has to leave through RemoveView. nextModalId has
        // not moved, and the next form reuses the id.
        RemoveView(layer->id, true);
        return false;  // the refused form is freed here
    }
    form.release();  // the pack owns it now
    ++nextModalId;
    UpdateModalShade();
    Layout();
    redraw = 1;
    return true;
}

bool uiHost::CloseTopModal()
{
    // Equal ids mean no modal is open. Layers close in reverse order of opening, which keeps their
    // ids contiguous.
    if (nextModalId <= kFirstModalId || !RemoveView(nextModalId - 1, true)) {
        return false;
    }
    --nextModalId;
    UpdateModalShade();
    Layout();
    redraw = 1;
    return true;
}

void uiHost::UpdateModalShade()
{
    for (std::uint32_t id = kFirstModalId; id < nextModalId; ++id) {
        uiView* layer = FindView(id);
        if (layer == nullptr) {
            continue;
        }
        // With two layers open nextModalId is 0x20002: 0x20001 gets the shade and 0x20000 loses
        // it, so shades do not add up.
        if (id + 1 == nextModalId) {
            layer->OnPaint = [](uiView& view, Canvas* canvas) {
                if (view.frame.Width() > 0 && view.frame.Height() > 0) {
                    canvas->SetFillColor(0, 0, 0, 80);
                    canvas->DrawRect(view.frame.left, view.frame.top, view.frame.right, view.frame.bottom,
                                     Canvas::kFill);
                }
            };
        } else {
            layer->OnPaint = nullptr;
        }
    }
}

}  // namespace Tavrik
