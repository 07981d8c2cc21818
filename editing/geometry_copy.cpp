// See geometry_copy.h.
#include "editing/geometry_copy.h"

// Replaces the target's points and parts; both must be different objects, since the target is
// cleared first.
void CopyGeometry(const Tavrik::GeometryI& from, Tavrik::GeometryI& to)
{
    to.Clear();
    to.Reserve(from.PointCount(), from.PartCount());
    to.AppendPoints(from.Points(), from.PointCount());
    for (std::int32_t part = 0; part < from.PartCount(); ++part) to.AddPart(from.PartSizes()[part]);
}
