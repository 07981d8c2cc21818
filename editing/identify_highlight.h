// What the selection highlight of the identify results draws: the object rows chosen in the
// identify dialog and the hit of the row selected last. The dialog publishes a new value on the UI
// thread whenever either changes; the highlight layer takes one value per frame on the render
// thread, so neither waits for the other and a frame never sees a half-changed list.
#pragma once

#include <cstdint>
#include <vector>

#include "editing/identify_hit.h"
#include "portrayal/frames/frame_snapshot.h"

struct IdentifyHighlight {
    std::vector<IdentifyRow> rows;   // one per object
    std::int32_t selectedHit = -1;   // the rows of this hit are drawn; -1 none
};

// The one snapshot of the program, created on first use.
Tavrik::FrameSnapshot<IdentifyHighlight>& IdentifyHighlightSnapshot();
