// Views: predicates, rule setters and the pointer queries.
#include "ui/toolkit/ui_view.h"

#include "ui/toolkit/ui_host.h"

namespace Tavrik {

// A point on the edge shared by two adjacent rectangles lies in both.
bool ContainsInclusive(const RectF& rect, float x, float y) noexcept
{
    return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}

bool uiView::IsShown() const
{
    return visible != 0 && state == kViewNormal && frame.Width() > 0 && frame.Height() > 0 && pack != nullptr &&
           pack->host != nullptr;
}

// Looser than `IsShown`: an inert view, or one with an empty frame, still ticks.
bool uiView::HandlesTick() const
{
    return visible != 0 && state != kViewHidden && pack != nullptr && pack->host != nullptr &&
           static_cast<bool>(OnTick);
}

// A plain view has no children to search, so it offers no hit and never consults the predicate.
uiView* uiView::HitTest(float, float, const uiPredicate&)
{
    return nullptr;
}

uiView& uiView::SetX(const uiRule& rule)
{
    // The copy is complete before the old rule is freed, so `rule` may refer to the rule now in
    // this slot.
    xRule = std::make_unique<uiRule>(rule);
    return *this;
}

uiView& uiView::SetY(const uiRule& rule)
{
    yRule = std::make_unique<uiRule>(rule);
    return *this;
}

uiView& uiView::SetWidth(const uiRule& rule)
{
    widthRule = std::make_unique<uiRule>(rule);
    return *this;
}

uiView& uiView::SetHeight(const uiRule& rule)
{
    heightRule = std::make_unique<uiRule>(rule);
    return *this;
}

// Shares its slot with `SetWidth`, so the later call of the two wins.
uiView& uiView::SetFixedWidth(const uiRule& rule)
{
    return SetWidth(rule);
}

uiView& uiView::SetFixedHeight(const uiRule& rule)
{
    return SetHeight(rule);
}

namespace {

template <typename Handler>
void FillIfEmpty(Handler& handler)
{
    if (!handler) {
        handler = Handler::NoOp();
    }
}

}  // namespace

// Handlers already assigned are kept. Painting, ticking, layout, attach, detach and measuring are
// left out, because a filled `OnTick`, for one, would make `HandlesTick` accept the view.
void uiView::FillDefaultHandlers()
{
    FillIfEmpty(OnMouseDown);
    FillIfEmpty(OnMouseUp);
    FillIfEmpty(OnMouseMove);
    FillIfEmpty(OnWheel);
    FillIfEmpty(OnRightDown);
    FillIfEmpty(OnRightUp);
    FillIfEmpty(OnClick);
    FillIfEmpty(OnDoubleClick);
    FillIfEmpty(OnLongPress);
    FillIfEmpty(OnPoint);
    FillIfEmpty(OnDrag);
    FillIfEmpty(OnPinch);
    FillIfEmpty(OnMultiTouch);
}

uiHost* uiView::Host() const noexcept
{
    return pack != nullptr ? pack->host : nullptr;
}

float uiView::PixelSizeMm() const noexcept
{
    const uiHost* host = Host();
    return host != nullptr ? host->scale : kDefaultUiPixelSizeMm;
}

// Only the tracked view itself matches here; a press on a row of a list leaves the list at 0,
// unlike in `IsPointerDown`.
std::int32_t uiView::PointerState(const uiView& view)
{
    const uiHost* host = view.Host();
    return host != nullptr && host->tracked == &view ? host->pointerState : 0;
}

// Looks first at the view the host tracks, climbing through owning lists, and falls back to
// comparing the pointer with the frame.
bool uiView::IsPointerDown(const uiView* view)
{
    uiHost* host = view != nullptr ? view->Host() : nullptr;
    uiPoint point;
    if (host == nullptr || !host->CurrentPointer(point) || point.code != kPointerLeftDown) {
        return false;
    }
    if (host->tracked != nullptr &&
        (host->pointerState == uiHost::kPressed || host->pointerState == uiHost::kDragging)) {
        // A press inside a pack this view owns (a row of a list) counts as a press on the view.
        for (const uiView* walk = host->tracked; walk != nullptr;) {
            if (walk == view) {
                return true;
            }
            const uiPack* walkPack = walk->pack;
            // Reaching the view's own pack without meeting the view means the press began on
            // another view there, so climbing further cannot find it.
            if (walkPack == nullptr || walkPack == view->pack) {
                break;
            }
            walk = walkPack->ownerList;
        }
    }
    // `pack` is not null here, since `Host` found a host through it. The frame lacks the pack's
    // offset: a top of 100 with an offset of -40 is tested at 60.
    const PointF offset = view->pack->offset;
    const RectF moved{view->frame.left + offset.x, view->frame.top + offset.y, view->frame.right + offset.x,
                      view->frame.bottom + offset.y};
    return ContainsInclusive(moved, point.x, point.y);
}

}  // namespace Tavrik
