// Conversion of the S-52 vector language (the HPGL subset of the presentation library) into
// strokes: one path per pen run, one filled or edged path per polygon, one symbol call per SC.
//
// Units: S-52 coordinates are already 0.01 mm and are kept as they are; S-52 pen widths count
// 0.32 mm and become the nearest whole number of 0.2 mm.
#pragma once

#include <string>

#include "presentation/stroke.h"
#include "tools/pslb_builder/source_item.h"

namespace Tavrik::PslbBuilder {

// Converts the item's commands into `strokes`. False, with a message in `error`, on a command
// this converter does not know, a colour letter without a reference, a coordinate outside int16,
// or a drawing command before any pen colour was selected.
bool ConvertVectors(const SourceItem& item, StrokeList& strokes, std::string& error);

// S-52 pen width (0.32 mm units) in 0.2 mm units, rounded to the nearest.
int ConvertPenWidth(int s52Width) noexcept;

}  // namespace Tavrik::PslbBuilder
