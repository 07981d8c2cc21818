/*
 * Each function keeps one snapshot, constructed on its first call, and returns that same object
 * from then on, so publisher and reader share it.
 */
#include "app/panel/overlay_snapshots.h"

namespace Tavrik {

FrameSnapshot<PublishedSelection>& CorrectionSelectionSnapshot()
{
    static FrameSnapshot<PublishedSelection> snapshot;
    return snapshot;
}

FrameSnapshot<PublishedSelection>& RouteSelectionSnapshot()
{
    static FrameSnapshot<PublishedSelection> snapshot;
    return snapshot;
}

FrameSnapshot<PublishedSelection>& NoticeSelectionSnapshot()
{
    static FrameSnapshot<PublishedSelection> snapshot;
    return snapshot;
}

}  // namespace Tavrik
