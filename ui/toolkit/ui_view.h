// The element of the retained-mode UI toolkit.
//
// A view is a rectangle in host pixels with an id inside its view tree (`uiPack`), a display
// state, four layout rules and twenty optional event handlers. Behaviour comes from assigning
// handlers, not from subclassing: a button is a plain view whose `OnPaint` draws it and whose
// `OnClick` acts. Subclasses exist only for views with structure of their own (groups, forms,
// lists, the scroll bar). The host asks the virtual predicates which view an event goes to, and
// then calls that view's handler; every handler gets the view itself first.
//
// Ownership: a view is created detached and owned by its creator; once a group adds it to a pack
// the pack owns it and deletes it on removal. A view never detaches itself: its destructor frees
// its rules and handlers only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "ui/canvas/canvas_types.h"
#include "ui/toolkit/ui_handler.h"
#include "ui/toolkit/ui_pointer.h"
#include "ui/toolkit/ui_rule.h"

namespace Tavrik {

class Canvas;
class uiGroup;
class uiHost;
class uiPack;
class uiView;

// The ids that layout has placed completely, placed horizontally or placed vertically; handed to
// measure handlers.
using uiIdSet = std::unordered_set<std::uint32_t>;
// The hit-test question: does this view take the event?
using uiPredicate = std::function<bool(uiView&)>;

// Drag direction masks.
inline constexpr std::int32_t kDragVertical = 1;
inline constexpr std::int32_t kDragHorizontal = 2;
inline constexpr std::int32_t kDragBoth = 3;

// View states.
inline constexpr std::int32_t kViewNormal = 0;
inline constexpr std::int32_t kViewInert = 1;   // laid out and ticked, neither painted nor hit
inline constexpr std::int32_t kViewHidden = 2;  // neither painted, hit nor ticked; empty frame

// The id of a view that has none yet; the pack gives it a free one when it is added.
inline constexpr std::uint32_t kNoViewId = 0x7FFFFFFF;

class uiView {
public:
    uiView() = default;
    virtual ~uiView() = default;
    uiView(const uiView&) = delete;
    uiView& operator=(const uiView&) = delete;

    // --- Handlers, in the toolkit's order (handler 0 to handler 19) ---------------------------
    uiHandler<void(uiView&, Canvas*)> OnPaint;
    uiHandler<void(uiView&, float, float)> OnMouseDown;
    uiHandler<void(uiView&, float, float)> OnMouseUp;
    uiHandler<void(uiView&, float, float)> OnMouseMove;
    uiHandler<void(uiView&, float, float, std::int16_t)> OnWheel;
    uiHandler<void(uiView&, float, float)> OnRightDown;
    uiHandler<void(uiView&, float, float)> OnRightUp;
    uiHandler<void(uiView&, float, float)> OnClick;
    uiHandler<void(uiView&, float, float)> OnDoubleClick;
    uiHandler<void(uiView&, float, float)> OnLongPress;
    uiHandler<void(uiView&, uiPoint*)> OnPoint;
    uiHandler<void(uiView&, std::uint32_t, const uiDragData&)> OnDrag;
    uiHandler<void(uiView&, std::uint32_t, const uiPinchData&)> OnPinch;
    uiHandler<void(uiView&)> OnTick;
    uiHandler<void(uiView&, std::uint32_t, const std::map<std::int64_t, uiPoint>&,
                   const std::map<std::int64_t, uiPoint>&)>
        OnMultiTouch;
    uiHandler<void(uiView&)> OnLayout;
    uiHandler<void(uiView&)> OnAttach;
    uiHandler<void(uiView&)> OnDetach;
    uiHandler<bool(uiView&, const uiIdSet&, const uiIdSet&, const uiIdSet&, float&)> OnMeasureWidth;
    uiHandler<bool(uiView&, const uiIdSet&, const uiIdSet&, const uiIdSet&, float&)> OnMeasureHeight;

    // Period of `OnTick` in milliseconds; 0 or less ticks on every timer tick of the host.
    std::int64_t tickInterval = 0;
    std::uint32_t id = kNoViewId;
    std::int32_t state = kViewNormal;
    std::uint8_t visible = 1;  // 0 hides the view from input and ticks, not from painting
    std::unique_ptr<uiRule> xRule;
    std::unique_ptr<uiRule> widthRule;
    std::unique_ptr<uiRule> yRule;
    std::unique_ptr<uiRule> heightRule;
    uiPack* pack = nullptr;      // the tree the view is attached to (not owned)
    uiGroup* parent = nullptr;   // the group holding it (not owned)
    RectF frame;                 // pack coordinates: host pixels before the pack's offset
    std::int64_t lastTick = 0;   // system ms of the last interval tick

    // --- Virtual predicates -------------------------------------------------------------------
    virtual std::int32_t Kind() const { return 0; }
    virtual bool IsShown() const;
    virtual std::uint32_t ChildCount() const { return 0; }
    virtual uiView* ChildAt(std::uint32_t) const { return nullptr; }
    // Appends the descendants in pre-order: each child, then at once its own descendants.
    virtual void CollectDescendants(std::vector<uiView*>&) const {}
    virtual bool IsHitContainer() const { return false; }
    virtual uiView* HitTest(float x, float y, const uiPredicate& predicate);
    virtual bool HandlesMouseDown() const { return IsShown() && static_cast<bool>(OnMouseDown); }
    virtual bool HandlesMouseUp() const { return IsShown() && static_cast<bool>(OnMouseUp); }
    virtual bool HandlesMouseMove() const { return IsShown() && static_cast<bool>(OnMouseMove); }
    virtual bool HandlesWheel() const { return IsShown() && static_cast<bool>(OnWheel); }
    virtual bool HandlesRightDown() const { return IsShown() && static_cast<bool>(OnRightDown); }
    virtual bool HandlesRightUp() const { return IsShown() && static_cast<bool>(OnRightUp); }
    virtual bool HandlesClick() const { return IsShown() && static_cast<bool>(OnClick); }
    virtual bool HandlesDoubleClick() const { return IsShown() && static_cast<bool>(OnDoubleClick); }
    virtual bool HandlesLongPress() const { return IsShown() && static_cast<bool>(OnLongPress); }
    virtual bool HandlesPoint() const { return IsShown() && static_cast<bool>(OnPoint); }
    virtual std::int32_t DragDirections() const { return IsShown() && OnDrag ? kDragBoth : 0; }
    virtual std::int32_t PinchDirections() const { return IsShown() && OnPinch ? kDragBoth : 0; }
    virtual bool HandlesTick() const;
    virtual bool HandlesMultiTouch() const { return IsShown() && static_cast<bool>(OnMultiTouch); }

    // --- Rules --------------------------------------------------------------------------------
    // Each stores a copy of `rule`, replacing the rule in that slot; SetWidth and SetHeight put a
    // second position rule into the size slot.
    uiView& SetX(const uiRule& rule);
    uiView& SetY(const uiRule& rule);
    uiView& SetWidth(const uiRule& rule);
    uiView& SetHeight(const uiRule& rule);
    uiView& SetFixedWidth(const uiRule& rule);
    uiView& SetFixedHeight(const uiRule& rule);

    // Gives every empty pointer handler (1 to 12 and 14) the do-nothing handler, so that the view
    // swallows the events that would reach views below it.
    void FillDefaultHandlers();

    // The host's pointer state when this view is the host's tracked view, else 0: 0 none,
    // 1 hover, 2 pressed, 3 dragged.
    static std::int32_t PointerState(const uiView& view);
    // Whether the left button is held down on the view (or on a view in a pack it owns).
    static bool IsPointerDown(const uiView* view);

    // The host of the pack the view is attached to, or null.
    uiHost* Host() const noexcept;
    // The pixel size in millimetres that millimetre lengths of this view are divided by: the
    // host's, or 0.2 without a host.
    float PixelSizeMm() const noexcept;
};

// Whether the point lies inside the rectangle, its right and bottom edges included.
bool ContainsInclusive(const RectF& rect, float x, float y) noexcept;

}  // namespace Tavrik
