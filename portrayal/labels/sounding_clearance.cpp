// Texts kept clear of soundings. The tile pass draws the soundings and the label pass, drawn over
// the tiles, places the texts against the boxes of the texts alone: a name could come to lie over
// a sounding's digits, and a depth hidden under a name is misread. Before a cell's texts are
// placed, each of its soundings reserves the box of its glyphs in the label plane; a text in the
// way then takes its next place or is dropped, as against another text.
#include <vector>

#include "portrayal/draw_lists/draw_buffers.h"
#include "portrayal/draw_lists/portrayal_extents.h"
#include "portrayal/draw_lists/s57_draw_c.h"
#include "presentation/cs_soundings.h"

namespace Tavrik {

bool S57DrawC::ReserveSoundings() {
    if (soundingLayers_.empty()) return true;
    // Each tile thins its soundings on its own, so a sounding left out beside one tile's
    // neighbour may still be drawn by its own tile: every sounding reserves its glyphs.
    const auto depthFactor = static_cast<std::uint32_t>(cell->Header().somf);
    std::vector<std::int16_t> glyphs;
    for (const OecDescriptor* layer : soundingLayers_) {
        const bool complete = ForEachSounding(*layer, [&](std::int32_t, const IntPoint& screen) {
            // Under a larger-scale cell drawn earlier in the frame the sounding is painted over.
            if (IsCovered(screen)) return;
            CurrentSoundingGlyphs(depthFactor, glyphs);
            ExtentBox exact;
            SymbolIndicesExtent(glyphs, exact);
            g_labelPlane.Add(exact.At(screen));
        });
        if (!complete) return false;
    }
    return true;
}

}  // namespace Tavrik
