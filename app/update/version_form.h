// The form that offers a newer program: the title "发现新版本", the release notes of the update
// manifest, and the buttons "更新" (download and install) and "关闭". 67 × 45 mm, centred at half
// the host's width and 0.45 of its height; id 1009, so a host shows at most one.
#pragma once

#include <nlohmann/json.hpp>

#include "ui/toolkit/form_title.h"
#include "ui/toolkit/text_view.h"
#include "ui/toolkit/ui_form.h"

namespace UI {

class VersionForm : public Tavrik::uiForm {
public:
    static constexpr std::uint32_t kFormId = 1009;
    static constexpr std::uint32_t kUpdateId = 1;
    static constexpr std::uint32_t kCloseId = 2;
    static constexpr std::uint32_t kNotesId = 3;

    // Keeps a copy of the manifest for the update button; the notes are its "note".
    explicit VersionForm(const nlohmann::json& manifest);

    // Draws the notes in white at a tenth of the view's height, broken at any character.
    static void PaintNotes(Tavrik::uiView& view, Tavrik::Canvas* canvas);

    // Removes the form from its host (the host's top modal layer).
    void Close();

    const nlohmann::json& Manifest() const noexcept { return manifest_; }

private:
    nlohmann::json manifest_;
};

}  // namespace UI
