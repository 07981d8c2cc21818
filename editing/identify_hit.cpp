// Construction and copying of identify hits and rows; see identify_hit.h.
#include "editing/identify_hit.h"

// Holds the selected-hit global and the write side of the geometry's sharing, where a buffer is
// cloned just before its first change.
std::int32_t g_identifySelectedHit = -1;

const Tavrik::GeometryI& IdentifyGeometry::Empty() noexcept
{
    static const Tavrik::GeometryI empty;
    return empty;
}

Tavrik::GeometryI& IdentifyGeometry::Edit()
{
    if (!shared_) {
        shared_ = std::make_shared<Tavrik::GeometryI>();
    } else if (shared_.use_count() > 1) {
        auto own = std::make_shared<Tavrik::GeometryI>();
        CopyGeometry(*shared_, *own);
        // Other holders keep the old buffer unchanged.
        shared_ = std::move(own);
    }
    return *shared_;
}

// Copying or moving a hit bypasses this constructor and leaves the selection alone.
IdentifyHit::IdentifyHit() { g_identifySelectedHit = -1; }
