// Title bars: caption and the close and back buttons.
#include "ui/toolkit/form_title.h"

#include <memory>
#include <utility>

#include "ui/canvas/canvas.h"
#include "ui/toolkit/pixel_size.h"
#include "ui/toolkit/ui_pack.h"
#include "ui/toolkit/ui_style.h"

namespace UI {

using Tavrik::Canvas;
using Tavrik::kUnitMm;
using Tavrik::uiRule;
using Tavrik::uiView;

namespace {

constexpr float kCaptionSizeFactor = 0.38f;  // of the bar's height
constexpr float kGlyphStrokeMm = 0.38f;
constexpr float kCrossHalfMm = 1.2f;
constexpr float kChevronHalfMm = 0.6f;

// Fills the bar first and draws the caption over it, centred by its measured box.
void PaintCaption(const FormTitle& title, Canvas* canvas)
{
    const Tavrik::RectF& frame = title.frame;
    // Written as negated comparisons so that a NaN size is turned away along with zero and
    // negative ones.
    if (!(frame.Width() > 0) || !(frame.Height() > 0)) {
        return;
    }
    const Tavrik::Rgba& background = StyleColorAt(kTitleBackground);
    canvas->SetFillColor(background.r, background.g, background.b, background.a);
    canvas->DrawRect(frame.left, frame.top, frame.right, frame.bottom, Canvas::kFill);
    canvas->SetFont(kFontFamily, kCaptionSizeFactor * frame.Height(), false, false);
    const Tavrik::Rgba& text = StyleColorAt(kTitleCaption);
    canvas->SetTextColor(text.r, text.g, text.b, text.a);
    // Measured at the origin, the box may start off zero, so its left and top are subtracted to
    // centre the box itself. With a frame from 10 to 110 and a box 40 wide starting at 2, x is 10
    // + 30 - 2 = 38: the text covers 40 to 80, with 30 free on each side.
    const Tavrik::RectF box = canvas->MeasureText(0, 0, title.caption);
    canvas->DrawText(frame.left + (frame.Width() - box.Width()) * 0.5f - box.left,
                     frame.top + (frame.Height() - box.Height()) * 0.5f - box.top, title.caption);
}

// The hover or pressed fill of a title button, then its glyph pen.
void PrepareButton(const uiView& button, Canvas* canvas, StyleColor highlight)
{
    const std::int32_t state = uiView::PointerState(button);
    // Both states get the same highlight; in any other state nothing is filled and the bar's
    // background shows through.
    if (state == 1 || state == 2) {
        const Tavrik::Rgba& fill = StyleColorAt(highlight);
        canvas->SetFillColor(fill.r, fill.g, fill.b, fill.a);
        canvas->DrawRect(button.frame.left, button.frame.top, button.frame.right, button.frame.bottom, Canvas::kFill);
    }
    canvas->SetLineCap(1);  // flat
    // Dividing millimetres by the pixel size gives pixels: at 0.25 mm a pixel the pen is 1.52
    // pixels wide.
    canvas->SetStrokeWidth(kGlyphStrokeMm / Tavrik::g_pixelSizeMm);
    canvas->SetStrokeColor(kTitleGlyph.r, kTitleGlyph.g, kTitleGlyph.b, kTitleGlyph.a);
}

Tavrik::PointF Centre(const uiView& view)
{
    return {(view.frame.left + view.frame.right) * 0.5f, (view.frame.top + view.frame.bottom) * 0.5f};
}

}  // namespace

// A title-bar button as tall as the bar, `widthMm` wide, placed by `x`; a tap calls what
// `callback` holds at the time of the tap.
std::unique_ptr<uiView> FormTitle::MakeButton(std::uint32_t buttonId, const uiRule& x, float widthMm,
                                              Tavrik::uiHandler<void(uiView&, Canvas*)> painter,
                                              std::function<void()>& callback)
{
    auto button = std::make_unique<uiView>();
    button->id = buttonId;
    button->SetX(x);
    button->SetFixedWidth(uiRule::Fixed(kUnitMm, widthMm));
    // Top and bottom are tied to the bar by its id, so the button follows the bar's height without
    // a size of its own.
    button->SetY(uiRule::Relative(0, 0, kTitleId));
    button->SetHeight(uiRule::Relative(1, 1, kTitleId));
    button->OnPaint = std::move(painter);
    button->OnDoubleClick = [](uiView&, float, float) {};
    // The reference points at a member of the title bar, so the bar must outlive its buttons. An
    // empty callback makes the tap do nothing.
    button->OnClick = [&callback](uiView&, float, float) {
        if (callback) {
            callback();
        }
    };
    return button;
}

FormTitle::FormTitle()
{
    Init();
}

// Leaves the caption, heightMm and any buttons already built as they are; those buttons stay until
// the next BuildButtons, and their taps do nothing while the callbacks are empty.
void FormTitle::Init()
{
    onBack = nullptr;
    onClose = nullptr;
    backVisible = false;
    closeVisible = false;
    id = kTitleId;
    arrangement = kByRules;
    SetX(uiRule::Relative(0, 0, 0));
    SetWidth(uiRule::Relative(1, 1, 0));
    SetY(uiRule::Relative(0, 0, 0));
    // heightMm is read here once: after changing it, the bar keeps its old height until this rule
    // is set again, whereas BuildButtons reads the new value for the close button's width.
    SetFixedHeight(uiRule::Fixed(kUnitMm, heightMm));
    OnPaint = [](uiView& view, Canvas* canvas) { PaintCaption(static_cast<const FormTitle&>(view), canvas); };
}

// Call it again after changing backVisible or closeVisible, as the flags alone change nothing on
// screen. Without a pack it returns at once and builds nothing.
void FormTitle::BuildButtons()
{
    if (pack == nullptr) {
        return;
    }
    // Both buttons go first whatever the flags say: a cleared flag thus removes its button, and a
    // repeated call does not leave two views with one id.
    pack->RemoveView(kCloseId, true);
    pack->RemoveView(kBackId, true);
    if (closeVisible) {
        // As wide as the bar's heightMm, so square by default, with its right edge on the bar's
        // right edge.
        Adopt(MakeButton(kCloseId, uiRule::Relative(1, 1, kTitleId), heightMm,
                         [](uiView& view, Canvas* canvas) {
                             PrepareButton(view, canvas, kCloseHighlight);
                             const Tavrik::PointF c = Centre(view);
                             // Half the cross in pixels: at 0.25 mm a pixel, 4.8 each way from the
                             // centre.
                             const float h = kCrossHalfMm / Tavrik::g_pixelSizeMm;
                             canvas->DrawLine(c.x - h, c.y - h, c.x + h, c.y + h);
                             canvas->DrawLine(c.x - h, c.y + h, c.x + h, c.y - h);
                         },
                         onClose));
    }
    if (backVisible) {
        Adopt(MakeButton(kBackId, uiRule::Relative(0, 0, kTitleId), kBackWidthMm,
                         [](uiView& view, Canvas* canvas) {
                             PrepareButton(view, canvas, kBackHighlight);
                             const Tavrik::PointF c = Centre(view);
                             const float h = kChevronHalfMm / Tavrik::g_pixelSizeMm;
                             // The tip points left. With h standing for 0.6 mm, the chevron is 1.2
                             // mm wide and 2 × 2.2 × 0.6 = 2.64 mm high. Both strokes form one
                             // path, so they meet in a join at the tip, where two separate lines
                             // with flat caps would leave a notch.
                             canvas->MoveTo(c.x + h, c.y - 2.2f * h);
                             canvas->LineTo(c.x - h, c.y);
                             canvas->LineTo(c.x + h, c.y + 2.2f * h);
                             canvas->DrawPath(Canvas::kStroke);
                         },
                         onBack));
    }
}

}  // namespace UI
