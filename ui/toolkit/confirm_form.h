// The confirmation form: a title bar with a close cross, a wrapped message, and the buttons
// "确定" (confirm) and "取消" (cancel), 60 × 35 mm, centred a little above the middle of its
// host. Id 1003, so a host shows at most one at a time.
//
// A caller builds it, writes the caption into `titleView` and the text into `messageView`, sets
// `onConfirm`, and hands it to `uiHost::ShowForm`. Each of the three closing taps removes the
// host's top-most modal layer; the form and its views are deleted once the tap's handler has
// returned.
#pragma once

#include <functional>
#include <string>

#include "ui/toolkit/form_title.h"
#include "ui/toolkit/text_view.h"
#include "ui/toolkit/ui_form.h"

class ConfirmForm : public Tavrik::uiForm {
public:
    static constexpr std::uint32_t kFormId = 1003;
    static constexpr std::uint32_t kMessageId = 1;
    static constexpr std::uint32_t kConfirmId = 2;
    static constexpr std::uint32_t kCancelId = 3;

    ConfirmForm();

    // Draws the message view's text broken into lines at any UTF-16 unit to fit its width.
    static void PaintMessage(Tavrik::uiView& view, Tavrik::Canvas* canvas);

    std::u16string title;
    std::u16string message;
    UI::TextView* messageView = nullptr;  // owned by the nested pack
    UI::FormTitle* titleView = nullptr;   // owned by the nested pack
    std::function<void()> onConfirm;

private:
    // Removes the host's top-most modal layer: this form's, while it is the last one shown.
    void CloseTopModal();
};
