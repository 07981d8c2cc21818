// Construction and copying of identify hits and rows; see identify_hit.h.
#include "editing/identify_hit.h"

std::int32_t g_identifySelectedHit = -1;

void CopyGeometry(const Tavrik::GeometryI& from, Tavrik::GeometryI& to)
{
    to.Clear();
    to.AppendPoints(from.Points(), from.PointCount());
    for (std::int32_t part = 0; part < from.PartCount(); ++part) to.AddPart(from.PartSizes()[part]);
}

IdentifyHit::IdentifyHit() { g_identifySelectedHit = -1; }
