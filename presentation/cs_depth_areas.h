// Depth areas, the safety contour and depth contours (the S-52 procedures DEPARE, SEABED and
// DEPCNT). Depth and dredged areas are coloured by their depth range against the mariner's
// contours; the safety contour is drawn along the area edges that the import flagged, with the
// neighbour depths it stored, so no geometric search happens while drawing; contour labels are
// rows of single-digit glyph symbols.
#pragma once

#include <cstdint>
#include <vector>

#include "presentation/draw_list_context.h"
#include "presentation/inst_list.h"

namespace Tavrik {

// Portrays the current depth or dredged area (nothing for other classes): its fill and, for a
// dredged area, its pattern and boundary into `output` and the context; its safety-contour edges
// to the context when `safetyContourVisible`.
void CsDEPARE(bool featureVisible, std::uint8_t priority, bool safetyContourVisible, DrawListContext& context,
              std::int32_t classCode, InstList& output);

// The fill of a depth range [d1, d2]: one AC and, with the shallow pattern, AP DIAMOND1.
void CsSEABED(double d1, double d2, InstList& output);

// Registers the edges of the current depth contour with its line and, when contour labels are
// switched on, its label.
void CsDEPCNT(DrawListContext& context, std::uint8_t priority);

// The glyphs of a contour label for a depth in 0..100 metres (clears `glyphs` first); none
// outside that range, for a value that is not a number, or when a glyph series is missing.
void ContourLabelGlyphs(double depth, std::vector<std::int16_t>& glyphs);

}  // namespace Tavrik
