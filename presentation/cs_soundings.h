// Sounding figures (the S-52 procedure SNDFRM): a depth becomes a row of digit glyph symbols
// whose series encodes each digit's place, shallow soundings in the SOUNDS glyphs and deep ones
// in the SOUNDG glyphs, with prefixes for a swept depth, a low-accuracy depth and a drying
// height.
#pragma once

#include <cstdint>
#include <vector>

namespace Tavrik {

// The glyphs of a depth in metres, in drawing order (clears `glyphs` first). No glyphs at all for
// a depth that is not a finite number, of 100000 m or more (its digits would not all be shown),
// or when a glyph series it needs is missing from the presentation library.
void CsSNDFRM(double depth, bool swept, bool lowAccuracy, std::vector<std::int16_t>& glyphs);

// CsSNDFRM for the sounding being placed: its stored depth divided by the cell's depth factor,
// with its swept and low-accuracy flag bits. No glyphs for a depth factor of 0.
void CurrentSoundingGlyphs(std::uint32_t depthFactor, std::vector<std::int16_t>& glyphs);

// The prefix flags of the current feature's depth: swept when TECSOU lists 6; low accuracy when
// `lowAccuracyIn`, or QUASOU lists 3, 4, 5, 8 or 9, or STATUS lists 18.
void SoundingQuality(bool lowAccuracyIn, bool& swept, bool& lowAccuracy);

}  // namespace Tavrik
