// The identify highlight's snapshot; see identify_highlight.h.
#include "editing/identify_highlight.h"

Tavrik::FrameSnapshot<IdentifyHighlight>& IdentifyHighlightSnapshot()
{
    static Tavrik::FrameSnapshot<IdentifyHighlight> snapshot;
    return snapshot;
}
