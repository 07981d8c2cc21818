// The title bar of the generic forms: a centred caption with optional back and close buttons.
//
// The bar has id 16 in its form's pack, its back button 17 and its close button 18. The buttons
// exist only after `BuildButtons`, which needs the bar to be attached to a pack.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/toolkit/ui_group.h"

namespace UI {

class FormTitle : public Tavrik::uiGroup {
public:
    static constexpr std::uint32_t kTitleId = 16;
    static constexpr std::uint32_t kBackId = 17;
    static constexpr std::uint32_t kCloseId = 18;

    FormTitle();

    // Clears the callbacks and flags, sets the id, the arrangement, the rules and the painter.
    void Init();
    // Deletes and recreates the back and close buttons as the flags say.
    void BuildButtons();

    std::function<void()> onBack;
    std::function<void()> onClose;
    std::u16string caption;
    bool backVisible = false;
    bool closeVisible = false;
    float heightMm = 8.0f;

    // The back button is this wide whatever the title's height.
    static constexpr float kBackWidthMm = 8.0f;

private:
    static std::unique_ptr<Tavrik::uiView> MakeButton(std::uint32_t buttonId, const Tavrik::uiRule& x,
                                                      float widthMm,
                                                      Tavrik::uiHandler<void(Tavrik::uiView&, Tavrik::Canvas*)> painter,
                                                      std::function<void()>& callback);
};

}  // namespace UI
