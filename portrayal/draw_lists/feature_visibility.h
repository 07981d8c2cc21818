// The display filter of one feature: its scale minimum against the scale being drawn, its rule's
// display category against the mariner's setting, and its viewing group against the switches.
#pragma once

#include <cstdint>

namespace Tavrik {

// Scale denominator of the cell being portrayed; the render pass sets it for each cell before
// collecting it. Drawing thread only.
extern thread_local double g_cellScale;

// False when the scale minimum is negative, or positive and exceeded by g_cellScale by more
// than 1; false when the display category setting is 1 and `category` is not 1, or it is 2 and
// `category` is not 1, 2 or 4; false when `viewingGroup` is switched off (a group absent from the
// switches is shown); true otherwise.
bool IsFeatureVisible(std::uint8_t category, std::int32_t scaleMinimum, std::int32_t viewingGroup);

}  // namespace Tavrik

#include <string>

namespace Tavrik {

class OECFile;
struct OecDescriptor;
class PresentationRule;

// IsFeatureVisible with the layer's scale limit and the rule's category and viewing group.
bool IsLayerVisible(const OecDescriptor& descriptor, const PresentationRule& rule);

// A calendar date; year 0 in the periodic form --MMDD.
struct CalendarDate {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
};

// The date texts of a feature (DATSTA, DATEND, PERSTA, PEREND); empty when absent.
struct FeatureDates {
    std::string start;
    std::string end;
    std::string periodStart;
    std::string periodEnd;
};

// True when the dates place the feature outside `today`. Unparsable texts are ignored. A
// seasonal period that wraps the year end (PERSTA --1101, PEREND --0331) shows the feature from
// its start to the end of the year and from the new year to its end.
bool DatesHideFeature(const FeatureDates& dates, const CalendarDate& today);

// The date filter of the feature whose record is at `position` in `cell`: reads it into
// g_currentFeature unless `read` is set (and sets it); true, not drawn, when the read fails or
// its dates hide it today (the display date of the settings, or the local date).
bool IsOutsideDateRange(OECFile& cell, std::int32_t position, bool& read);

}  // namespace Tavrik
