/*
 * Adds up or compares the widths that the list's model reports row by row, then fixes the list at
 * the result.
 */
#include "app/panel/fit_list.h"

#include <algorithm>

#include "ui/toolkit/ui_list.h"

namespace Tavrik {

float FitListToContent(uiList& list)
{
    if (list.model == nullptr) return 0;
    float width = 0;
    const std::int32_t rows = list.model->RowCount();
    for (std::int32_t i = 0; i < rows; ++i) {
        // Reset for each row, because a RowSize such as CCellModel's sets only the height.
        float rowWidth = 0;
        float rowHeight = 0;
        list.model->RowSize(static_cast<std::uint32_t>(i), &rowWidth, &rowHeight);
        width = list.orientation == 1 ? width + rowWidth : std::max(width, rowWidth);
    }
    if (list.orientation == 1) width += 1;
    list.SetFixedWidth(uiRule::Fixed(kUnitPixels, width));
    return width;
}

}  // namespace Tavrik
