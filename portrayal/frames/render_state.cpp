// Moving, scaling and clearing the picture of a view's render state.
#include "portrayal/frames/render_state.h"

#include <algorithm>
#include <cmath>

#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/chart.h"
#include "presentation/color_table.h"
#include "presentation/display_settings.h"

namespace Tavrik {
namespace {

// Scale changes beyond this factor either way clear the picture instead of scaling it: the
// scaled picture would be a blur or a speck.
constexpr float kMaxReprojectRatio = 16.0f;

bool ScaleRatioUsable(const ViewTransform& before, const ViewTransform& after, float& ratio) noexcept {
    ratio = static_cast<float>(after.resolution / before.resolution);
    return after.resolution == before.resolution ||
           (ratio >= 1.0f / kMaxReprojectRatio && ratio <= kMaxReprojectRatio);
}

}  // namespace

Rgba ResolveBackgroundColor() {
    // A private copy of the settings' reference, so each use looks the token up in the
    // renderer's current palette.
    PaletteColor reference = g_displaySettings.background;
    const Palette* palette = g_symbolRenderer != nullptr ? g_symbolRenderer->CurrentPalette() : nullptr;
    if (reference.byToken != 0 && palette != nullptr && palette != reference.palette) {
        const std::int32_t index = palette->Owner() != nullptr ? palette->Owner()->IndexOf(reference.token) : -1;
        const PaletteEntry colour = palette->Color(index);
        return Rgba{colour.r, colour.g, colour.b, colour.a};
    }
    return Rgba{static_cast<std::uint8_t>(reference.rgba), static_cast<std::uint8_t>(reference.rgba >> 8),
                static_cast<std::uint8_t>(reference.rgba >> 16), static_cast<std::uint8_t>(reference.rgba >> 24)};
}

ChartRenderState::ChartRenderState(Chart& owner) : owner_(owner) {
    snapshot.width = 0;
    snapshot.height = 0;
}

void ChartRenderState::SwapFrontAndBack() noexcept { std::swap(front_, back_); }

void ChartRenderState::ClearFront(Rgba colour) {
    if (!front_->IsValid()) {
        return;
    }
    Canvas& canvas = front_->GetCanvas();
    canvas.BeginDraw();
    canvas.Clear(colour.r, colour.g, colour.b, colour.a);
    canvas.EndDraw();
}

void ChartRenderState::Clear() {
    layersOnly = false;
    ClearFront(ResolveBackgroundColor());
    owner_.frameReady = true;
}

bool ChartRenderState::MoveOf(const ViewTransform& before, const ViewTransform& after, Move& move) noexcept {
    move.visible = after.VisibleScreenRect();
    if (move.visible.right <= move.visible.left || move.visible.bottom <= move.visible.top) {
        return false;
    }
    move.centre = {static_cast<std::int32_t>((static_cast<std::int64_t>(move.visible.left) + move.visible.right) / 2),
                   static_cast<std::int32_t>((static_cast<std::int64_t>(move.visible.top) + move.visible.bottom) / 2)};
    double x = 0;
    double y = 0;
    before.ScreenToWorld(move.centre.x, move.centre.y, x, y);
    move.target = after.WorldToScreen(x, y);
    return true;
}

void ChartRenderState::DrawMoved(Canvas& canvas, const Move& move, float ratio) {
    canvas.Save();
    canvas.Translate(static_cast<float>(move.target.x), static_cast<float>(move.target.y));
    if (ratio != 1.0f) {
        canvas.Scale(ratio, ratio);
    }
    canvas.Translate(static_cast<float>(-move.centre.x), static_cast<float>(-move.centre.y));
    canvas.DrawImageAt(front_->GetImage(), 0, 0, 1.0f);
    canvas.Restore();
}

void ChartRenderState::MoveOntoBack(const Move& move, float ratio, Rgba background) {
    Canvas& canvas = back_->GetCanvas();
    canvas.BeginDraw();
    ClearAroundMovedFront(canvas, move, ratio, background, static_cast<float>(back_->Width()),
                          static_cast<float>(back_->Height()));
    canvas.Save();
    canvas.PushClip(RectF{static_cast<float>(move.visible.left), static_cast<float>(move.visible.top),
                          static_cast<float>(move.visible.right), static_cast<float>(move.visible.bottom)});
    // The front is opaque over an opaque background (as the clearing above relies on): moved
    // unscaled, it is copied rather than blended.
    Image& front = front_->GetImage();
    front.SetOpaque(background.a == 255 && ratio == 1.0f);
    DrawMoved(canvas, move, ratio);
    front.SetOpaque(false);
    canvas.Restore();
    canvas.EndDraw();
    SwapFrontAndBack();
}

void ChartRenderState::ClearAroundMovedFront(Canvas& canvas, const Move& move, float ratio, Rgba background,
                                             float width, float height) {
    const auto clear = [&] { canvas.Clear(background.r, background.g, background.b, background.a); };
    // An opaque front drawn over an opaque background covers the back completely where it lands,
    // so only the rest needs the background: a frame move then costs about one image copy. A
    // translucent background could let the old back show through, so it clears everything.
    if (background.a != 255) {
        clear();
        return;
    }
    // Where the moved front lands within the visible part, shrunk to whole pixels that it covers
    // fully (its edges may be blended when it is scaled).
    const float left = std::max<float>(move.visible.left, move.target.x - move.centre.x * ratio);
    const float top = std::max<float>(move.visible.top, move.target.y - move.centre.y * ratio);
    const float right =
        std::min<float>(move.visible.right, move.target.x + (front_->Width() - move.centre.x) * ratio);
    const float bottom =
        std::min<float>(move.visible.bottom, move.target.y + (front_->Height() - move.centre.y) * ratio);
    const RectF covered{std::ceil(left) + 1, std::ceil(top) + 1, std::floor(right) - 1, std::floor(bottom) - 1};
    if (!(covered.left < covered.right && covered.top < covered.bottom)) {
        clear();
        return;
    }
    const RectF strips[] = {
        {0, 0, width, covered.top},
        {0, covered.bottom, width, height},
        {0, covered.top, covered.left, covered.bottom},
        {covered.right, covered.top, width, covered.bottom},
    };
    for (const RectF& strip : strips) {
        if (strip.left < strip.right && strip.top < strip.bottom) {
            canvas.Save();
            canvas.PushClip(strip);
            clear();
            canvas.Restore();
        }
    }
}

void ChartRenderState::ShiftFrame(const ViewTransform& before, const ViewTransform& after) {
    if (!front_->IsValid() || !back_->IsValid()) {
        return;
    }
    const Rgba background = ResolveBackgroundColor();
    Move move;
    if (!MoveOf(before, after, move)) {
        ClearFront(background);
        return;
    }
    const std::int64_t dx = static_cast<std::int64_t>(move.target.x) - move.centre.x;
    const std::int64_t dy = static_cast<std::int64_t>(move.target.y) - move.centre.y;
    const std::int32_t width = front_->Width();
    const std::int32_t height = front_->Height();
    if (!(-width < dx && dx < width && -height < dy && dy < height)) {
        ClearFront(background);
        return;
    }
    if (dx == 0 && dy == 0) {
        return;
    }
    MoveOntoBack(move, 1.0f, background);
}

void ChartRenderState::ReprojectFrame(const ViewTransform& before, const ViewTransform& after) {
    if (!front_->IsValid() || !back_->IsValid()) {
        return;
    }
    const Rgba background = ResolveBackgroundColor();
    Move move;
    float ratio = 1.0f;
    if (!MoveOf(before, after, move) || !ScaleRatioUsable(before, after, ratio)) {
        ClearFront(background);
        return;
    }
    MoveOntoBack(move, ratio, background);
}

void ChartRenderState::DrawScaled(const ViewTransform& before, const ViewTransform& after, Canvas& canvas,
                                  Rgba background) {
    Move move;
    float ratio = 1.0f;
    if (!front_->IsValid() || !MoveOf(before, after, move) || !ScaleRatioUsable(before, after, ratio)) {
        canvas.Clear(background.r, background.g, background.b, background.a);
        return;
    }
    // Filling the whole window first cost a frame of a pan 1.5 ms more. The strips reach beyond
    // the view, over whatever part of the window its transform does not size yet.
    constexpr float kBeyondAnyWindow = 1 << 20;
    ClearAroundMovedFront(canvas, move, ratio, background, kBeyondAnyWindow, kBeyondAnyWindow);
    DrawMoved(canvas, move, ratio);
}

}  // namespace Tavrik
