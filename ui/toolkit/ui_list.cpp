// Lists: row packs placed from a model, scrolling by wheel, drag, fling and code.
#include "ui/toolkit/ui_list.h"

#include <algorithm>
#include <cmath>

#include "ui/canvas/canvas.h"
#include "ui/toolkit/ui_clock.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

namespace {

// Two positions or frames closer than this are the same.
constexpr float kSamePosition = 1e-6f;
// Wheel: a tenth of the viewport per notch, at most 30 mm, then a glide of up to 160 mm that
// takes 1.6 s for the whole distance.
constexpr float kWheelStepMaxMm = 30.0f;
constexpr float kWheelGlideMm = 160.0f;
constexpr float kWheelGlideSeconds = 1.6f;
// Fling: a release of at least 0.1 mm/ms glides for 800 ms of travel at up to 1 mm/ms.
constexpr float kFlingMinMmPerMs = 0.1f;
constexpr float kFlingMaxMmPerMs = 1.0f;
constexpr float kFlingTravelMs = 800.0f;
// The indicator is never shorter than this.
constexpr float kIndicatorMinMm = 3.0f;

// Lets ScrollTo tell a row that merely moved from one whose size changed and needs a new layout.
bool SameFrame(const RectF& a, const RectF& b)
{
    return std::fabs(a.left - b.left) <= kSamePosition && std::fabs(a.top - b.top) <= kSamePosition &&
           std::fabs(a.right - b.right) <= kSamePosition && std::fabs(a.bottom - b.bottom) <= kSamePosition;
}

}  // namespace

// The handlers capture nothing and cast the view they are given, so they may be called only with a
// uiList. They sit in ordinary handler slots, which is why HandlesWheel and DragDirections test
// whether the slot is still filled.
uiList::uiList()
{
    OnPaint = [](uiView& view, Canvas* canvas) { static_cast<uiList&>(view).Paint(canvas); };
    OnWheel = [](uiView& view, float, float, std::int16_t delta) { static_cast<uiList&>(view).Wheel(delta); };
    OnLayout = [](uiView& view) { static_cast<uiList&>(view).BuildRows(); };
    OnDrag = [](uiView& view, std::uint32_t phase, const uiDragData& drag) {
        static_cast<uiList&>(view).Drag(phase, drag);
    };
    OnTick = [](uiView& view) { static_cast<uiList&>(view).Tick(); };
}

// Giving the rows back calls the model, so a model still set must outlive the list.
// SetModel(nullptr) before the model goes away returns the rows to it and drops the pointer.
uiList::~uiList()
{
    ClearRows();
    tween.reset();
}

float uiList::Pixels(const uiLength& length) const noexcept
{
    return length.unit == kUnitMm ? length.value / PixelSizeMm() : length.value;
}

// Content of 1000 in a viewport of 300 scrolls up to 700. Content that fits gives 0, which also
// keeps the bounds of the clamp in ScrollTo in order.
float uiList::MaxPosition() const noexcept
{
    return std::max(0.0f, contentLength - MainExtent());
}

void uiList::RaiseRedraw()
{
    if (uiHost* host = Host()) {
        host->redraw = 1;
    }
}

bool uiList::IsHitContainer() const
{
    return IsShown() && !TweenRunning();
}

bool uiList::HandlesWheel() const
{
    return IsShown() && static_cast<bool>(OnWheel) && contentLength > MainExtent();
}

// These are the masks uiHost::DragMove asks for. Returning 0 when the content fits makes its
// search pass over the list, so another view can take the drag.
std::int32_t uiList::DragDirections() const
{
    if (!IsShown() || !OnDrag || !(contentLength > MainExtent())) {
        return 0;
    }
    return orientation == 0 ? kDragVertical : kDragHorizontal;
}

uiView* uiList::HitTest(float x, float y, const uiPredicate& predicate)
{
    if (!ContainsInclusive(frame, x, y) || !IsShown()) {
        return nullptr;
    }
    // x and y are relative to the pack, like frame, but ScrollTo stores row offsets with the
    // pack's offset added in. With a pack offset of 50, x = 20 is looked up in the rows as 70.
    const float hostX = x + pack->offset.x;
    const float hostY = y + pack->offset.y;
    for (uiPack* row : rows) {
        if (uiView* found = row->HitTest(hostX, hostY, predicate)) {
            return found;
        }
    }
    // The list comes last, so a view inside a row that accepts the point wins over it.
    return predicate(*this) ? this : nullptr;
}

// --- Rows --------------------------------------------------------------------------------------

void uiList::ClearRows()
{
    ReleaseRows();
    viewportWidth = viewportHeight = 0;
    contentLength = 0;
    // Empty offsets make the next BuildRows ask the model for all sizes again. The position is
    // kept, which lets Reload return to the same place, clamped to the new length.
    rowOffsets.clear();
    RaiseRedraw();
}

void uiList::SetModel(uiListModel* newModel)
{
    // Must come before model is replaced, because ReleaseRow hands each pack to the current model.
    ClearRows();
    position = 0;
    model = newModel;
    BuildRows();
    RaiseRedraw();
}

void uiList::Reload()
{
    ClearRows();
    BuildRows();
    RaiseRedraw();
}

namespace {

// Hands one row pack back to the model, first releasing it from the host.
void ReleaseRow(uiList& list, std::uint32_t index, uiPack* row)
{
    row->ownerList = nullptr;
    // A list being destroyed has left its pack already; the host its rows have is then the one
    // it gave them.
    uiHost* host = list.Host();
    // A pack that came with a different host is not detached, since ScrollTo gives its host only
    // to packs that have none.
    if (row->host != nullptr && (row->host == host || host == nullptr)) {
        row->host->DetachPack(*row);
    }
    if (list.model != nullptr) {
        list.model->ReleaseRow(index, row);
    }
}

}  // namespace

void uiList::ReleaseRows()
{
    std::vector<uiPack*> released;
    // The list is emptied before any row is released, so code called during the release does not
    // find packs already given back.
    released.swap(rows);
    const std::uint32_t first = firstRow;
    firstRow = 0;
    for (std::size_t i = 0; i < released.size(); ++i) {
        ReleaseRow(*this, first + static_cast<std::uint32_t>(i), released[i]);
    }
}

// Does nothing until there is a model, a host and a frame with an area; the layout handler calls
// it again later. Row sizes are asked for only when none are known or the size across the
// scrolling direction has changed. A change along it just places the rows anew.
void uiList::BuildRows()
{
    if (model == nullptr || Host() == nullptr || !(frame.Width() > 0) || !(frame.Height() > 0)) {
        return;
    }
    const float cross = orientation == 0 ? frame.Width() : frame.Height();
    // Decided before the viewport fields below take over the new size.
    const bool rebuild = rowOffsets.empty() || cross != CrossExtent();
    viewportWidth = frame.Width();
    viewportHeight = frame.Height();
    if (rebuild) {
        const std::int32_t count = std::max(0, model->RowCount());
        // A running glide aims at a position in the old content, so it is dropped.
        tween.reset();
        rowOffsets.resize(static_cast<std::size_t>(count));
        float sum = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            float width = orientation == 0 ? cross : 0;
            float height = orientation == 0 ? 0 : cross;
            model->RowSize(static_cast<std::uint32_t>(i), &width, &height);
            // Each offset is the sum of the rows before it: heights 40, 60 and 50 give offsets 0,
            // 40 and 100 and a content length of 150.
            rowOffsets[static_cast<std::size_t>(i)] = sum;
            sum += orientation == 0 ? height : width;
        }
        contentLength = sum;
    }
    // Forced, because the frame or the rows may have changed while the position stayed the same.
    ScrollTo(position, true);
}

// Scrolling by any means ends here. The target is clamped, the range of visible rows is found,
// packs out of range are released, and the rest are moved or acquired. Without force, a target
// equal to the current position costs nothing.
void uiList::ScrollTo(float target, bool force)
{
    target = std::clamp(target, 0.0f, MaxPosition());
    if (!force && std::fabs(target - position) <= kSamePosition) {
        return;
    }
    std::vector<uiPack*> old;
    old.swap(rows);
    const std::uint32_t oldFirst = firstRow;
    std::uint32_t first = 0;
    if (!rowOffsets.empty()) {
        // Finds the last row starting at or before the target. With offsets 0, 40 and 100 and
        // target 70, upper_bound stops at index 2, so the first row is 1.
        const auto after = std::upper_bound(rowOffsets.begin(), rowOffsets.end(), target);
        first = after == rowOffsets.begin() ? 0 : static_cast<std::uint32_t>(after - rowOffsets.begin() - 1);
    }
    const bool vertical = orientation == 0;
    const PointF packOffset = pack != nullptr ? pack->offset : PointF{};
    const float baseX = frame.left + packOffset.x;
    const float baseY = frame.top + packOffset.y;
    const float main = MainExtent();
    const float cross = CrossExtent();
    uiHost* host = Host();
    std::size_t last = first;
    // Takes rows while their start lies before the end of the viewport. In the same example with
    // an extent of 50, row 2 starts at 30 and is included.
    while (last < rowOffsets.size() && rowOffsets[last] - target < main) {
        ++last;
    }
    // Rows that leave the screen go back first, so that the model can hand their packs out again
    // for the rows coming in: a jump holds no more packs than a screenful.
    for (std::size_t k = 0; k < old.size(); ++k) {
        const std::size_t index = oldFirst + k;
        if (old[k] != nullptr && (index < first || index >= last)) {
            ReleaseRow(*this, static_cast<std::uint32_t>(index), old[k]);
            old[k] = nullptr;
        }
    }
    for (std::size_t i = first; i < last; ++i) {
        // Negative for a first row that is partly scrolled out: 40 - 70 = -30.
        const float lead = rowOffsets[i] - target;
        const float next = i + 1 < rowOffsets.size() ? rowOffsets[i + 1] : contentLength;
        const float extent = next - rowOffsets[i];
        const RectF rootFrame{0, 0, vertical ? cross : extent, vertical ? extent : cross};
        const PointF rowOffset = vertical ? PointF{baseX, baseY + lead} : PointF{baseX + lead, baseY};
        uiPack* row = nullptr;
        if (i >= oldFirst && i - oldFirst < old.size() && old[i - oldFirst] != nullptr) {
            row = old[i - oldFirst];
            old[i - oldFirst] = nullptr;
            row->offset = rowOffset;
            if (SameFrame(row->root.frame, rootFrame)) {
                // The size is unchanged, so the row needs no new layout, only word of its new
                // offset.
                uiGroup::NotifyLayoutDone(row->root);
            } else {
                row->root.frame = rootFrame;
                row->Layout();
            }
        } else {
            row = model != nullptr ? model->AcquireRow(static_cast<std::uint32_t>(i)) : nullptr;
            if (row == nullptr) {
                // Stops instead of leaving a gap: rows[k] must be row firstRow + k, which is how
                // later scrolling and ReleaseRows work out the index they give the model.
                break;
            }
            row->ownerList = this;
            row->offset = rowOffset;
            if (row->host == nullptr) {
                row->host = host;
            }
            row->root.frame = rootFrame;
            row->Layout();
        }
        rows.push_back(row);
    }
    for (std::size_t k = 0; k < old.size(); ++k) {
        if (old[k] != nullptr) {  // in range, but placing stopped at a row the model refused
            ReleaseRow(*this, oldFirst + static_cast<std::uint32_t>(k), old[k]);
        }
    }
    // Set after placing, so model calls and layout handlers that ran above still saw the old
    // position.
    firstRow = first;
    position = target;
    RaiseRedraw();
}

// --- Animation ---------------------------------------------------------------------------------

bool uiList::AnimateTo(float target, float seconds)
{
    if (std::fabs(position - target) <= kSamePosition) {
        return false;
    }
    // Replaces any glide in progress; the new one starts from where the list is now.
    tween = std::make_shared<uiTween>();
    tween->from = position;
    tween->to = target;
    tween->duration = seconds;
    tween->easing = &uiEaseOutCubic;
    tween->OnUpdate([this](float value) {
        const float before = position;
        ScrollTo(value, false);
        // Hitting an end stops the glide.
        if (position == before && std::fabs(value - before) > kSamePosition && tween != nullptr) {
            tween->Stop();
        }
    });
    tween->Start();
    // Tick measures its first step from this moment.
    tweenTime = UiSystemNowMs();
    RaiseRedraw();
    return true;
}

void uiList::Wheel(std::int16_t delta)
{
    if (rowOffsets.empty()) {
        return;
    }
    const float scale = PixelSizeMm();
    const float step = std::min(MainExtent() / 10, kWheelStepMaxMm / scale);
    const bool forward = delta < 0;  // turned toward the user
    // The notch moves the list at once, and the glide then continues from the new position.
    ScrollTo(position + (forward ? step : -step), false);
    const float glide = kWheelGlideMm / scale;
    const float target = std::clamp(position + (forward ? glide : -glide), 0.0f, MaxPosition());
    // A glide cut short by an end gets proportionally less time. At 0.25 mm per pixel the full
    // glide is 640 pixels in 1.6 s, so 320 pixels take 0.8 s.
    AnimateTo(target, std::fabs(target - position) / glide * kWheelGlideSeconds);
    lastUserScroll = UiSystemNowMs();
}

void uiList::Drag(std::uint32_t phase, const uiDragData& drag)
{
    if (Host() == nullptr || rowOffsets.empty()) {
        return;
    }
    const bool vertical = orientation == 0;
    // The content follows the pointer: moving it up from 100 to 90 raises the position by 10.
    ScrollTo(position - (vertical ? drag.current.y - drag.previous.y : drag.current.x - drag.previous.x), false);
    if (phase == 2) {
        const float scale = PixelSizeMm();
        const float velocity = vertical ? drag.tracker.velocityY : drag.tracker.velocityX;
        if (std::fabs(velocity) >= kFlingMinMmPerMs / scale) {
            // The sign flips because the content moves against the position. Dividing by scale
            // turns the limits into pixels per millisecond, the unit of the velocity here.
            const float glide = std::clamp(-velocity, -kFlingMaxMmPerMs / scale, kFlingMaxMmPerMs / scale);
            const float travel = glide * kFlingTravelMs;
            const float target = std::clamp(position + travel, 0.0f, MaxPosition());
            // At 0.25 mm per pixel, a velocity of -2 gives a travel of 1600 pixels and a full time
            // of 2 * 0.25 * 1.5 + 0.5 = 1.25 s. With only 800 pixels left it takes half of that.
            // The test above rules out a travel of zero.
            AnimateTo(target, std::fabs(target - position) / std::fabs(travel) * (std::fabs(glide) * scale * 1.5f + 0.5f));
        }
    }
    lastUserScroll = UiSystemNowMs();
}

void uiList::Tick()
{
    if (uiView::IsPointerDown(this)) {
        tween.reset();  // touching a gliding list stops it
    }
    if (tween != nullptr) {
        if (tween->IsOver()) {
            tween.reset();
            RaiseRedraw();
        } else {
            const std::shared_ptr<uiTween> running = tween;  // a step may replace the member
            const std::int64_t now = UiSystemNowMs();
            running->Step(static_cast<float>(now - tweenTime) / 1000.0f);
            // Besides timing the next step, this is the moment from which IndicatorVisible counts
            // the linger after a glide.
            tweenTime = now;
        }
    }
    // A redraw is requested only when the indicator has to appear or vanish, which also removes it
    // once the linger time is over.
    if (IndicatorVisible() != (indicatorShown != 0)) {
        indicatorShown = indicatorShown != 0 ? 0 : 1;
        RaiseRedraw();
    }
    // A row's tick handler may scroll or reload the list: tick the rows of a snapshot that are
    // still shown.
    const std::vector<uiPack*> snapshot = rows;
    for (uiPack* row : snapshot) {
        // Compares addresses only, so a row released by an earlier handler is not touched.
        if (std::find(rows.begin(), rows.end(), row) != rows.end()) {
            row->TickViews(row->root);
        }
    }
}

// --- Painting ----------------------------------------------------------------------------------

bool uiList::IndicatorVisible() const
{
    const uiHost* host = Host();
    if (indicatorColor == Rgba{} || !(Pixels(indicatorWidth) > 0) || host == nullptr ||
        !(contentLength > MainExtent())) {
        return false;
    }
    if ((host->tracked == this && host->pointerState == uiHost::kDragging) || TweenRunning()) {
        return true;
    }
    const std::int64_t now = UiSystemNowMs();
    return now - tweenTime <= kIndicatorLingerMs || now - lastUserScroll <= kIndicatorLingerMs;
}

void uiList::Paint(Canvas* canvas)
{
    if (!(frame.Width() > 0) || !(frame.Height() > 0)) {
        return;
    }
    if (background) {
        background(*this, canvas);
    }
    if (pack != nullptr && !rows.empty()) {
        canvas->Save();
        // Row offsets already contain the pack's offset, so it is taken out here to avoid counting
        // it twice.
        canvas->Translate(-pack->offset.x, -pack->offset.y);
        // Paints from a copy, so a change to rows during painting does not disturb the loop.
        for (uiPack* row : std::vector<uiPack*>(rows)) {
            row->Paint(canvas);
        }
        canvas->Restore();
    }
    // Records what is really drawn; Tick compares against it.
    indicatorShown = IndicatorVisible() ? 1 : 0;
    if (indicatorShown != 0) {
        PaintIndicator(canvas);
    }
    if (overlay) {
        overlay(*this, canvas);
    }
}

void uiList::PaintIndicator(Canvas* canvas)
{
    const float track = MainExtent();
    if (!(contentLength > 0)) {
        return;
    }
    // The bar covers the same share of the track as the viewport does of the content: position 350
    // of 1000 with a track of 300 gives 105 to 195.
    float start = position / contentLength * track;
    float end = (position + track) / contentLength * track;
    const float minimum = kIndicatorMinMm / PixelSizeMm();
    if (end - start < minimum) {
        end = start + minimum;
        if (end > track) {
            // Growing to the minimum must not run past the end. With a track of 300 and a minimum
            // of 12, a bar from 297 to 300 becomes 288 to 300.
            end = track;
            start = track - minimum;
        }
    }
    const float width = Pixels(indicatorWidth);
    const float half = width / 2;
    // Round caps reach half the width beyond each end, so the bar is shifted to keep them on the
    // track. Both ends move together, which preserves its length.
    if (start < half) {
        end += half - start;
        start = half;
    }
    if (end > track - half) {
        start -= end - (track - half);
        end = track - half;
    }
    canvas->SetStrokeWidth(width);
    canvas->SetStrokeColor(indicatorColor.r, indicatorColor.g, indicatorColor.b, indicatorColor.a);
    canvas->SetLineCap(0);  // round
    const float margin = Pixels(indicatorMargin);
    if (orientation == 0) {
        const float x = frame.right - margin - half;
        canvas->DrawLine(x, frame.top + start, x, frame.top + end);
    } else {
        const float y = frame.bottom - margin - half;
        canvas->DrawLine(frame.left + start, y, frame.left + end, y);
    }
}

}  // namespace Tavrik
