// Sizing a side-panel list to its rows.
#pragma once

namespace Tavrik {

class uiList;

// For a horizontal list the sum of the row widths plus one pixel, else the widest row; the
// list's width becomes that fixed width. 0, changing nothing, without a model.
float FitListToContent(uiList& list);

}  // namespace Tavrik
