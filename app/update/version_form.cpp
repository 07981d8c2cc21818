/*
 * Builds the form that offers another program version: a title bar, the manifest's note and two
 * buttons along the bottom edge. The constructor makes the views and hands them to nested.root;
 * from then on paint and click callbacks do the work. The update button passes the manifest to
 * InstallUpdate, while the title bar and the other button go straight to Close, which leaves the
 * removal to the host.
 */
#include "app/update/version_form.h"

#include <memory>

#include "app/update/self_update.h"
#include "core/code_page.h"
#include "ui/canvas/canvas.h"
#include "ui/toolkit/form_placement.h"
#include "ui/toolkit/ui_host.h"
#include "ui/toolkit/wrapped_text.h"

using Tavrik::Canvas;
using Tavrik::kUnitMm;
using Tavrik::uiRule;
using Tavrik::uiView;

namespace UI {

namespace {

constexpr float kFormWidthMm = 67.0f;
constexpr float kFormHeightMm = 45.0f;
constexpr float kFormCentreY = 0.45f;
constexpr float kNotesInsetMm = 2.0f;
constexpr float kButtonHeightMm = 7.0f;
constexpr float kNotesFontFactor = 0.1f;  // of the notes view's height
constexpr Tavrik::Rgba kFormFill{128, 128, 128, 208};
constexpr char16_t kTitleText[] = u"发现新版本";
constexpr char16_t kUpdateText[] = u"更新";
constexpr char16_t kCloseText[] = u"关闭";

// toFraction places the right edge and is not a width: the update button runs from 0 to 0.5 of the
// form, the close button from 0.5 to 1.
std::unique_ptr<TextView> MakeButton(std::uint32_t id, const char16_t* text, float fromFraction, float toFraction)
{
    auto button = std::make_unique<TextView>();
    button->id = id;
    button->text = text;
    button->textColor = StyleColorAt(kButtonText);
    button->hoverColor = StyleColorAt(kButtonHover);
    button->pressedColor = StyleColorAt(kButtonPressed);
    button->SetX(uiRule::Relative(0, fromFraction, 0));
    button->SetWidth(uiRule::Relative(1, toFraction, 0));
    button->SetY(uiRule::Relative(0, 1, 0, kUnitMm, -kButtonHeightMm));
    button->SetFixedHeight(uiRule::Fixed(kUnitMm, kButtonHeightMm));
    return button;
}

}  // namespace

VersionForm::VersionForm(const nlohmann::json& manifest) : manifest_(manifest)
{
    id = kFormId;
    Tavrik::PlaceFormCentred(*this, kFormWidthMm, kFormHeightMm, kFormCentreY);
    nested.root.OnPaint = [](uiView& root, Canvas* canvas) {
        canvas->SetFillColor(kFormFill.r, kFormFill.g, kFormFill.b, kFormFill.a);
        canvas->DrawRect(root.frame.left, root.frame.top, root.frame.right, root.frame.bottom, Canvas::kFill);
    };

    auto titleBar = std::make_unique<FormTitle>();
    titleBar->caption = kTitleText;
    titleBar->closeVisible = true;
    FormTitle* title = titleBar.get();
    // The raw pointer is taken before the move empties titleBar, and is used only once the root
    // has accepted the view.
    if (nested.root.Adopt(std::move(titleBar))) {
        title->BuildButtons();
        title->onClose = [this] { Close(); };
    }

    auto notes = std::make_unique<TextView>();
    notes->id = kNotesId;
    // A manifest without a note gives an empty text.
    notes->text = Tavrik::FromUtf8(manifest_.value("note", std::string()));
    notes->OnPaint = &VersionForm::PaintNotes;
    notes->SetX(uiRule::Relative(0, 0, 0, kUnitMm, kNotesInsetMm));
    notes->SetWidth(uiRule::Relative(1, 1, 0, kUnitMm, -kNotesInsetMm));
    notes->SetY(uiRule::Relative(0, 1, FormTitle::kTitleId));
    // Ends 7 mm above the form's bottom, exactly where the buttons begin.
    notes->SetHeight(uiRule::Relative(1, 1, 0, kUnitMm, -kButtonHeightMm));
    nested.root.Adopt(std::move(notes));

    auto update = MakeButton(kUpdateId, kUpdateText, 0, 0.5f);
    // InstallUpdate closes the form as its last step, after its last use of manifest_, so no
    // Close() follows here.
    update->OnClick = [this](uiView&, float, float) { Tavrik::InstallUpdate(*this, manifest_); };
    nested.root.Adopt(std::move(update));
    auto close = MakeButton(kCloseId, kCloseText, 0.5f, 1);
    close->OnClick = [this](uiView&, float, float) { Close(); };
    nested.root.Adopt(std::move(close));
}

// The cast needs a TextView, so install this painter on no other kind of view. The font follows
// the view's height: 300 units high gives size 30.
void VersionForm::PaintNotes(uiView& view, Canvas* canvas)
{
    canvas->SetTextColor(255, 255, 255, 255);
    canvas->SetFont(kFontFamily, kNotesFontFactor * view.frame.Height(), false, false);
    DrawWrappedText(canvas, view.frame, static_cast<const TextView&>(view).text);
}

void VersionForm::Close()
{
    // The call names no form, so it relies on this one being the topmost; without a host nothing
    // happens.
    if (Tavrik::uiHost* host = Host()) {
        // Inside a tap the form is only detached here; the host deletes it after the handler.
        host->CloseTopModal();
    }
}

}  // namespace UI
