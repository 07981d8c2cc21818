// The rings of the area whose edge table is in g_areaData, read from the cell and mapped to
// screen pixels with g_passTransform, and the colour fill of such rings.
#pragma once

#include "core/geometry_buffer.h"
#include "core/int_geometry.h"

namespace Tavrik {

class InstAC;
class OECFile;

// The rings in g_drawGeometry (part sizes only for two or more rings), with their bounds; null
// when an edge cannot be read.
const GeometryI* ReadAreaScreenRings(OECFile& cell, IntRect& bounds);
// The same, clipped to g_clipRect into g_clipOutput when the bounds leave it.
const GeometryI* ReadAreaScreenRingsClipped(OECFile& cell, IntRect& bounds);

// Fills screen rings with the palette colour of the instruction (black outside the palette) at
// its alpha, with DrawingRenderer().
void FillAreaColor(const GeometryI& rings, const InstAC& fill);

}  // namespace Tavrik
