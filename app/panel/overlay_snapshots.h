// The selections of the three overlay lists as their lists publish them and the overlays' layers
// take them once per frame: the selected ids, whether the list is in the panel and whether its
// module is the active one.
#pragma once

#include "app/panel/overlay_selection.h"

namespace Tavrik {

FrameSnapshot<PublishedSelection>& CorrectionSelectionSnapshot();
FrameSnapshot<PublishedSelection>& RouteSelectionSnapshot();
FrameSnapshot<PublishedSelection>& NoticeSelectionSnapshot();

}  // namespace Tavrik
