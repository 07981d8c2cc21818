// The digit glyphs with which soundings and contour labels are drawn: the series SOUNDG00-59
// (deep soundings), SOUNDS00-59 (shallow soundings) and SAFCON00-69 (contour labels). Glyph
// SOUNDSkd is the digit d at place k of a figure; all glyphs of a set share one pivot, and the
// place decides where the digit stands around it.
#pragma once

#include <string>
#include <vector>

#include "tools/pslb_builder/source_item.h"

namespace Tavrik::PslbBuilder {

struct GlyphSeries {
    // The prefix before the two digits ("SOUNDG").
    const char* prefix;
    // Number of places (10 glyphs each).
    int places;
};

// The three series, in the order they are stored.
const std::vector<GlyphSeries>& DigitGlyphSeries();

// The glyph names of one series in digit order: prefix00 .. prefix09, prefix10 .. .
std::vector<std::string> GlyphNames(const GlyphSeries& series);

// The glyphs of one series as S-52 vector definitions, in the order of GlyphNames.
std::vector<SourceItem> GlyphSeriesItems(const GlyphSeries& series);

}  // namespace Tavrik::PslbBuilder
