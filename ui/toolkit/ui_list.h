// A scrolling list whose rows are small packs handed out by a model.
//
// Only the rows on screen exist as packs: the list acquires a row's pack from its model when the
// row scrolls into view and hands it back when it leaves, so a list of any length holds packs
// for the visible rows alone. It scrolls along one axis by the wheel (a step, then a glide), by
// dragging (the content follows the pointer and flings on release) and by code, and draws a thin
// scroll indicator while it moves. The list owns neither its model nor the row packs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/toolkit/ui_pack.h"
#include "ui/toolkit/ui_tween.h"

namespace Tavrik {

// The source of a list's rows.
class uiListModel {
public:
    virtual ~uiListModel() = default;
    virtual std::int32_t RowCount() = 0;
    // A pack showing row `index` (from the model's pool of released packs or new), or null when
    // the index is not below RowCount.
    virtual uiPack* AcquireRow(std::uint32_t index) = 0;
    // Takes back a pack the list has detached.
    virtual void ReleaseRow(std::uint32_t index, uiPack* pack) = 0;
    // Vertical lists pass their width in `width` and read the height; horizontal lists pass the
    // height and read the width.
    virtual void RowSize(std::uint32_t index, float* width, float* height) = 0;
};

// A length in millimetres (unit 1) or pixels (any other unit).
struct uiLength {
    std::int32_t unit = kUnitMm;
    float value = 0;
};

class uiList : public uiView {
public:
    uiList();
    ~uiList() override;

    std::int32_t Kind() const override { return 2; }
    bool IsHitContainer() const override;
    uiView* HitTest(float x, float y, const uiPredicate& predicate) override;
    bool HandlesWheel() const override;
    std::int32_t DragDirections() const override;

    void SetModel(uiListModel* newModel);
    void Reload();
    void BuildRows();
    void ReleaseRows();
    void ScrollTo(float target, bool force);
    bool AnimateTo(float target, float seconds);
    void StopAnimation() { tween.reset(); }

    float MainExtent() const noexcept { return orientation == 0 ? viewportHeight : viewportWidth; }
    float CrossExtent() const noexcept { return orientation == 0 ? viewportWidth : viewportHeight; }
    float MaxPosition() const noexcept;
    // Whether the scroll indicator is to be shown now.
    bool IndicatorVisible() const;

    std::int32_t orientation = 0;  // 0 vertical, 1 horizontal
    uiHandler<void(uiView&, Canvas*)> background;
    uiHandler<void(uiView&, Canvas*)> overlay;
    uiLength indicatorWidth{kUnitMm, 1.5f};
    uiLength indicatorMargin{kUnitMm, 1.5f};
    Rgba indicatorColor{100, 100, 100, 0};
    std::uint8_t indicatorShown = 0;
    uiListModel* model = nullptr;
    float position = 0;
    std::int64_t lastUserScroll = 0;
    float viewportWidth = 0;
    float viewportHeight = 0;
    float contentLength = 0;
    std::vector<float> rowOffsets;
    std::vector<uiPack*> rows;
    std::uint32_t firstRow = 0;
    std::shared_ptr<uiTween> tween;
    std::int64_t tweenTime = 0;

    // How long the indicator stays after the last movement.
    static constexpr std::int64_t kIndicatorLingerMs = 500;

private:
    bool TweenRunning() const noexcept { return tween != nullptr && !tween->IsOver(); }
    void ClearRows();
    void RaiseRedraw();
    void Paint(Canvas* canvas);
    void PaintIndicator(Canvas* canvas);
    void Wheel(std::int16_t delta);
    void Drag(std::uint32_t phase, const uiDragData& drag);
    void Tick();
    float Pixels(const uiLength& length) const noexcept;
};

}  // namespace Tavrik
