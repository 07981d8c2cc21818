// The placeholder shown instead of an empty list: a filled box with a centred message.
#pragma once

#include <string>

#include "app/panel/panel_style.h"
#include "ui/toolkit/ui_view.h"

namespace Tavrik {

class CNoDataList : public uiView {
public:
    CNoDataList();

    Rgba textColor = kListText;
    Rgba backgroundColor = kListBackground;
    float fontSize = 12.0f;  // points
    std::u16string text;
};

}  // namespace Tavrik
