// The confirmation form: its views, their layout, message wrapping and closing.
#include "ui/toolkit/confirm_form.h"

#include <memory>
#include <utility>

#include "ui/canvas/canvas.h"
#include "ui/toolkit/form_placement.h"
#include "ui/toolkit/ui_host.h"
#include "ui/toolkit/wrapped_text.h"

using Tavrik::Canvas;
using Tavrik::kUnitMm;
using Tavrik::uiRule;
using Tavrik::uiView;

namespace {

// Size and place of the form in its host, in millimetres and fractions of the host's root.
constexpr float kFormWidthMm = 60.0f;
// With the 8 mm title bar, 35 mm leaves the message 9 mm: it starts 5 mm below the bar, at 13, and
// ends 13 mm above the bottom edge, at 22.
constexpr float kFormHeightMm = 35.0f;
constexpr float kFormCentreY = 0.45f;
constexpr float kButtonHeightMm = 6.0f;
constexpr float kMessageFontFactor = 0.35f;  // of the message view's height

// Sets only the looks and the id: the caller still gives the button its place, size and OnClick
// before the pack adopts it.
std::unique_ptr<UI::TextView> MakeButton(std::uint32_t id, const char16_t* text)
{
    auto button = std::make_unique<UI::TextView>();
    button->id = id;
    button->text = text;
    button->backgroundColor = UI::kFormBackground;
    button->textColor = UI::StyleColorAt(UI::kButtonText);
    button->borderColor = UI::StyleColorAt(UI::kButtonBorder);
    button->hoverColor = UI::StyleColorAt(UI::kButtonHover);
    button->pressedColor = UI::StyleColorAt(UI::kButtonPressed);
    button->OnLongPress = [](uiView&, float, float) {};
    return button;
}

}  // namespace

// Each view is placed against one adopted before it: the message under the title bar, Cancel under
// the message, Confirm beside Cancel. A change to one rule therefore moves the views that follow
// it.
ConfirmForm::ConfirmForm()
{
    id = kFormId;
    Tavrik::PlaceFormCentred(*this, kFormWidthMm, kFormHeightMm, kFormCentreY);
    nested.root.OnPaint = [](uiView& root, Canvas* canvas) {
        const Tavrik::Rgba& fill = UI::kFormBackground;
        canvas->SetFillColor(fill.r, fill.g, fill.b, fill.a);
        canvas->DrawRect(root.frame.left, root.frame.top, root.frame.right, root.frame.bottom, Canvas::kFill);
    };

    auto titleBar = std::make_unique<UI::FormTitle>();
    // The caption is copied here, while the form is being constructed, so a later change to
    // `title` does not reach the bar; write to `titleView->caption` instead. The same holds for
    // `message` and the message view.
    titleBar->caption = title;
    titleBar->closeVisible = true;
    // Taken before the move, which empties the unique_ptr.
    titleView = titleBar.get();
    if (nested.root.Adopt(std::move(titleBar))) {
        // The buttons need the bar's pack, so this must follow Adopt. The close button looks up
        // onClose at each tap, so onClose may be set after the button exists.
        titleView->BuildButtons();
        titleView->onClose = [this] { CloseTopModal(); };
    } else {
        // A refused bar leaves the pointer null, so callers must test it before writing a caption.
        titleView = nullptr;
    }

    auto messageBox = std::make_unique<UI::TextView>();
    messageBox->id = kMessageId;
    messageBox->text = u" " + message;
    messageBox->OnPaint = &ConfirmForm::PaintMessage;
    messageBox->SetX(uiRule::Relative(0, 0, 0, kUnitMm, 2));
    messageBox->SetWidth(uiRule::Relative(1, 1, 0, kUnitMm, -2));
    messageBox->SetY(uiRule::Relative(0, 1, UI::FormTitle::kTitleId, kUnitMm, 5));
    messageBox->SetHeight(uiRule::Relative(1, 1, 0, kUnitMm, -13));
    messageView = messageBox.get();
    if (!nested.root.Adopt(std::move(messageBox))) {
        messageView = nullptr;
    }

    auto cancel = MakeButton(kCancelId, UI::kCancelText);
    // The first rule places the right edge at 60 - 5.5 = 54.5 mm and the second the left edge at
    // 60 - 16.5 = 43.5 mm, which makes the button 11 mm wide.
    cancel->SetX(uiRule::Relative(1, 1, 0, kUnitMm, -5.5f));
    cancel->SetWidth(uiRule::Relative(0, 1, 0, kUnitMm, -16.5f));
    cancel->SetY(uiRule::Relative(0, 1, kMessageId, kUnitMm, 4));
    cancel->SetFixedHeight(uiRule::Fixed(kUnitMm, kButtonHeightMm));
    cancel->OnClick = [this](uiView&, float, float) { CloseTopModal(); };
    nested.root.Adopt(std::move(cancel));

    auto confirm = MakeButton(kConfirmId, UI::kConfirmText);
    // Both edges are measured from Cancel's left edge at 43.5 mm: left at 30, right at 41.5, so 2
    // mm stay free between the buttons.
    confirm->SetX(uiRule::Relative(0, 0, kCancelId, kUnitMm, -13.5f));
    confirm->SetWidth(uiRule::Relative(1, 0, kCancelId, kUnitMm, -2));
    confirm->SetY(uiRule::Relative(0.5f, 0.5f, kCancelId));
    confirm->SetFixedHeight(uiRule::Fixed(kUnitMm, kButtonHeightMm));
    confirm->OnDoubleClick = [](uiView&, float, float) {};
    // onConfirm runs while the form is still shown and may read its views. It must leave this form
    // as the top-most layer, since the close that follows removes whichever layer is on top by
    // then.
    confirm->OnClick = [this](uiView&, float, float) {
        if (onConfirm) {
            onConfirm();
        }
        CloseTopModal();
    };
    nested.root.Adopt(std::move(confirm));
}

void ConfirmForm::CloseTopModal()
{
    Tavrik::uiHost* host = Host();
    if (host != nullptr) {
        // Inside a tap this form is only detached here; the host deletes it after the handler.
        host->CloseTopModal();
    }
}

// The cast holds because the constructor installs this painter on a TextView; it must not be set
// on another kind of view. The font follows the view's height: 0.35 of 9 mm is about 3.2 mm.
void ConfirmForm::PaintMessage(uiView& view, Canvas* canvas)
{
    const Tavrik::Rgba& color = UI::StyleColorAt(UI::kMessageText);
    canvas->SetTextColor(color.r, color.g, color.b, color.a);
    canvas->SetFont(UI::kFontFamily, kMessageFontFactor * view.frame.Height(), false, false);
    UI::DrawWrappedText(canvas, view.frame, static_cast<const UI::TextView&>(view).text);
}
