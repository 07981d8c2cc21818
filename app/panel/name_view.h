// NameView: the caption cell of a row of the style pickers' lists. It lies in the left half of
// its row, 1 mm in from the row's left, top and bottom edges; whoever builds the row installs
// the paint handler that writes the caption.
#pragma once

#include <cstdint>

#include "ui/toolkit/ui_view.h"

namespace Tavrik {

class NameView : public uiView {
public:
    NameView();

    static constexpr std::uint32_t kViewId = 1;
    // The gap to the row's left, top and bottom edges.
    static constexpr float kInsetMm = 1.0f;
    // The share of the row's width the caption takes.
    static constexpr float kWidthFraction = 0.5f;
};

}  // namespace Tavrik
