// Where the toolkit's modal forms stand: a fixed size in millimetres, centred across the host and
// with their centre at a share of its height.
#pragma once

#include "ui/toolkit/ui_view.h"

namespace Tavrik {

// Gives `form` a size of `widthMm` × `heightMm` and puts its centre at the middle of the host's
// width and at `centreY` (0 top, 1 bottom) of its height.
void PlaceFormCentred(uiView& form, float widthMm, float heightMm, float centreY);

}  // namespace Tavrik
