// The pack that a window embeds: pointer input, gestures, ticks and modal forms.
//
// The window feeds it pointer events in client pixels and a 10 ms timer, paints it, and repaints
// when `redraw` is raised. The host routes each event to the deepest, last-painted view that
// handles it, recognises taps, double taps (two taps within 500 ms and 6 mm), long presses
// (500 ms), and drags (beyond 3 mm on an axis), tracks the clickable view under the pointer
// (hover) or held down (pressed), runs tick handlers on the timer, and puts modal forms over its
// tree as layers with ids from 0x20000 up. Lengths are millimetres divided by `scale`.
//
// Every entry point is a dispatch: views removed with deletion by a handler during it are
// detached at once and deleted when the outermost dispatch returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/toolkit/ui_pack.h"

namespace Tavrik {

class uiForm;

class uiHost : public uiPack {
public:
    // Pointer states.
    enum PointerStateCode : std::int32_t { kNone = 0, kHover = 1, kPressed = 2, kDragging = 3 };

    uiHost();
    ~uiHost() override;

    void Paint(Canvas* canvas) override;

    // Pointer input in client pixels.
    void OnLeftDown(float x, float y);
    bool OnLeftUp(float x, float y);
    bool OnMouseMove(float x, float y);
    void OnWheel(float x, float y, std::int16_t delta);
    void OnRightDown(float x, float y);
    void OnRightUp(float x, float y);
    // The periodic work of the window's timer.
    void OnTimer();

    // The last pointer event, once a button event has happened.
    bool CurrentPointer(uiPoint& out) const;
    // Recomputes the hover or pressed view (given a view: that view as pressed); true when the
    // state changed.
    bool UpdateHover(uiView* view);
    // Ends the gesture of the tracked view; given a view, only when it is the tracked one.
    void EndGesture(uiView* view);
    // Releases a pack this host feeds (ending a gesture inside it); false when it is not ours.
    bool DetachPack(uiPack& pack);

    // Shows `form` as a modal layer over the tree. The host's pack owns the form from then on;
    // when the tree refuses it (for one, a form whose id is already shown) the form is deleted
    // and the answer is false.
    bool ShowForm(std::unique_ptr<uiForm> form);
    // Removes the top-most modal layer with its form; false when there is none.
    bool CloseTopModal();
    // Gives the top modal layer the shade painter and takes it from the others.
    void UpdateModalShade();

    // Keyboard modifiers at the time of the call (bits of `KeyModifier`); the window sets the
    // source. None without one.
    enum KeyModifier : std::uint32_t { kShift = 1, kControl = 2, kAlt = 4 };
    std::uint32_t KeyboardModifiers() const { return keyboardModifiers ? keyboardModifiers() : 0; }
    std::function<std::uint32_t()> keyboardModifiers;

    // Clears the recognisers armed with a view that is leaving the tree, so that no later event
    // reaches it.
    void Forget(const uiView* view);

    // Deferred deletion: views removed during a dispatch are deleted when it returns.
    bool InDispatch() const noexcept { return dispatchDepth_ > 0; }
    void DeleteLater(uiView* view) { pendingDeletes_.push_back(view); }

    std::uint8_t redraw = 0;
    float scale = kDefaultUiPixelSizeMm;
    uiPoint pointer{-32767, -32767, 0, 0};
    std::int32_t pointerState = kNone;
    uiView* tracked = nullptr;
    std::int64_t stateTime = 0;
    std::uint8_t pressRepainted = 0;
    uiDragData drag;

    struct TapRecogniser {
        uiView* view = nullptr;
    } tap;
    struct DoubleTapRecogniser {
        uiView* view = nullptr;
        float x = 0;
        float y = 0;
        std::int64_t time = 0;
        std::int32_t count = 0;
        std::int64_t stopwatch = 0;  // steady ms at the first press
    } doubleTap;
    struct LongPressRecogniser {
        uiView* view = nullptr;
        std::int64_t stopwatch = 0;
    } longPress;
    struct DragRecogniser {
        std::uint8_t armed = 0;
        std::int32_t axis = 0;  // 0 undecided, 1 vertical, 2 horizontal, 3 both
    } dragRecogniser;

    std::uint32_t nextModalId = kFirstModalId;

    static constexpr std::uint32_t kFirstModalId = 0x20000;
    static constexpr std::int64_t kDoubleTapMs = 500;
    static constexpr float kDoubleTapSlopMm = 6.0f;
    static constexpr std::int64_t kLongPressMs = 500;
    static constexpr std::int64_t kPressRepaintMs = 200;
    static constexpr float kDragThresholdMm = 3.0f;

private:
    // Counts nested dispatches and deletes the deferred views when the outermost one returns.
    class Dispatch {
    public:
        explicit Dispatch(uiHost& host) : host_(host) { ++host_.dispatchDepth_; }
        ~Dispatch();
        Dispatch(const Dispatch&) = delete;
        Dispatch& operator=(const Dispatch&) = delete;

    private:
        uiHost& host_;
    };

    void StampPointer(float x, float y);
    uiView* Find(float x, float y, bool (uiView::*handles)() const);
    bool RaiseIfChanged(bool changed);

    void TapDown();
    void TapUp();
    void DoubleTapReset();
    void DoubleTapDown();
    void DoubleTapUp();
    void LongPressDown();
    void LongPressTimer();
    void DragReset();
    void DragDown();
    void DragMove();
    void StartDrag(uiView* view);
    bool OutsideDoubleTapSlop(const uiPoint& point) const;

    int dispatchDepth_ = 0;
    std::vector<uiView*> pendingDeletes_;
};

}  // namespace Tavrik
