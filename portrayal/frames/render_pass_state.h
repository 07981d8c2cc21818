// The drawing state that a render pass publishes for its draw lists, clipping and extent
// functions while it runs: one copy per thread, as tiles of a frame may be drawn side by side.
#pragma once

#include "core/int_geometry.h"
#include "store/oec_file.h"

namespace Tavrik {

// The screen area of the pass: the view (label pass) or 0, 0, tile size, tile size (tile pass).
extern thread_local IntRect g_passRect;
// The world box (hundredths of a metre) in which the draw lists query features.
extern thread_local IntRect g_passWorldBox;
// The view rectangle, set by the label pass: label boxes must meet it.
extern thread_local IntRect g_labelRect;
// The scale factor of the projection at the centre of the cell being drawn.
extern thread_local double g_cellScaleFactor;
// The points of one edge being drawn.
extern thread_local OECFile::CoordBuffer g_coordBuffer;

}  // namespace Tavrik
