// The feature display filter.
#include "portrayal/draw_lists/feature_visibility.h"

#include <ctime>

#include "presentation/display_settings.h"
#include "presentation/presentation_rule.h"
#include "store/oec_file.h"
#include "store/s57_dictionary.h"

namespace Tavrik {
namespace {

// A scale minimum still holds this far past it: scales computed from the view are not exact.
constexpr double kScaleSlack = 1.0;

constexpr std::uint8_t kBaseSetting = 1;
constexpr std::uint8_t kStandardSetting = 2;

bool CategoryShown(std::uint8_t setting, std::uint8_t category) {
    if (setting == kBaseSetting) {
        return category == 1;
    }
    if (setting == kStandardSetting) {
        return category == 1 || category == 2 || category == 4;
    }
    return true;
}

}  // namespace

// Starts at 0, which is below any positive scale minimum, so that test hides nothing until a scale
// is set.
thread_local double g_cellScale = 0.0;

bool IsFeatureVisible(std::uint8_t category, std::int32_t scaleMinimum, std::int32_t viewingGroup) {
    if (scaleMinimum < 0) {
        return false;
    }
    // With a scale minimum of 50000, a cell scale of 50001 still shows the feature and 50002 hides
    // it; 0 means no limit.
    if (scaleMinimum > 0 && g_cellScale - static_cast<double>(scaleMinimum) > kScaleSlack) {
        return false;
    }
    if (!CategoryShown(g_displaySettings.displayCategory, category)) {
        return false;
    }
    const auto group = g_displaySettings.viewingGroups.find(viewingGroup);
    return group == g_displaySettings.viewingGroups.end() || group->second;
}

bool IsLayerVisible(const OecDescriptor& descriptor, const PresentationRule& rule) {
    return IsFeatureVisible(rule.displayCategory, descriptor.scamin, rule.viewingGroup);
}

namespace {

// Accepts digits only, so a sign or space fails; empty text gives 0 and true. ParseDate passes at
// most four characters, which keeps the value far from overflow.
bool Digits(std::string_view text, std::int32_t& value) {
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

// CCYYMMDD or --MMDD (year 0); false for any other text.
bool ParseDate(std::string_view text, CalendarDate& date) {
    // Cleared first because DatesHideFeature reuses one date for start and end: a --MMDD end would
    // otherwise keep the start's year.
    date = CalendarDate{};
    // Month and day are not range-checked. A day of 00 passes, and the comparisons below then take
    // the whole month.
    if (text.size() == 8) {
        return Digits(text.substr(0, 4), date.year) && Digits(text.substr(4, 2), date.month) &&
               Digits(text.substr(6, 2), date.day);
    }
    if (text.size() == 6 && text[0] == '-' && text[1] == '-') {
        return Digits(text.substr(2, 2), date.month) && Digits(text.substr(4, 2), date.day);
    }
    return false;
}

enum class Verdict { kHidden, kShown, kUndecided };

// Today is before the start: hidden; a start in an earlier year settles nothing further.
Verdict BeforeStart(const CalendarDate& start, const CalendarDate& today) {
    // Year 0 skips to the month and day, so the test repeats each year. For 20240415, 14 April
    // 2024 is hidden, while any day of 2025 is undecided without looking at the month.
    if (start.year != 0) {
        if (start.year > today.year) return Verdict::kHidden;
        if (start.year < today.year) return Verdict::kUndecided;
    }
    if (today.month < start.month || (today.month == start.month && start.day != 0 && today.day < start.day)) {
        return Verdict::kHidden;
    }
    return Verdict::kUndecided;
}

// The mirror of BeforeStart, with the end day itself still inside: 20240331 hides from 1 April
// 2024 on.
Verdict AfterEnd(const CalendarDate& end, const CalendarDate& today) {
    if (end.year != 0) {
        if (end.year > today.year) return Verdict::kUndecided;
        if (end.year < today.year) return Verdict::kHidden;
    }
    if (today.month > end.month || (today.month == end.month && end.day != 0 && today.day > end.day)) {
        return Verdict::kHidden;
    }
    return Verdict::kUndecided;
}

// Ignores the year, so it suits only yearly dates; its one caller has checked that the start's
// year is 0.
bool OnOrAfter(const CalendarDate& today, const CalendarDate& start) {
    return today.month > start.month || (today.month == start.month && today.day >= start.day);
}

}  // namespace

bool DatesHideFeature(const FeatureDates& dates, const CalendarDate& today) {
    CalendarDate date;
    if (ParseDate(dates.start, date) && BeforeStart(date, today) == Verdict::kHidden) return true;
    if (ParseDate(dates.end, date) && AfterEnd(date, today) == Verdict::kHidden) return true;
    CalendarDate periodStart;
    CalendarDate periodEnd;
    const bool hasStart = ParseDate(dates.periodStart, periodStart);
    const bool hasEnd = ParseDate(dates.periodEnd, periodEnd);
    // Only two yearly dates can wrap: --1101 to --0331 does, as 11 > 3. On 15 January the end test
    // keeps it shown; on 1 June both tests fail and it is hidden.
    const bool wraps = hasStart && hasEnd && periodStart.year == 0 && periodEnd.year == 0 &&
                       (periodStart.month > periodEnd.month ||
                        (periodStart.month == periodEnd.month && periodStart.day > periodEnd.day));
    if (wraps) {
        // A season across the new year: shown from its start on or up to its end.
        return !(OnOrAfter(today, periodStart) || AfterEnd(periodEnd, today) == Verdict::kUndecided);
    }
    // Here both bounds must hold, as for --0401 to --0930. A wrapped season would fail one of them
    // on every day, hence its own branch above.
    if (hasStart && BeforeStart(periodStart, today) == Verdict::kHidden) return true;
    return hasEnd && AfterEnd(periodEnd, today) == Verdict::kHidden;
}

bool IsOutsideDateRange(OECFile& cell, std::int32_t position, bool& read) {
    if (g_displaySettings.ignoreDates != 0) {
        // Leaves `read` as it was, so g_currentFeature may not hold this feature afterwards.
        return false;
    }
    if (!read) {
        // Set before the attempt, so it records that a read was tried. A caller that passes it
        // already set must have this feature in g_currentFeature.
        read = true;
        if (!g_currentFeature.Read(cell.Stream(), position)) {
            cell.MarkDamaged();
            return true;
        }
    }
    FeatureDates dates;
    const std::pair<const char*, std::string*> fields[] = {
        {"DATSTA", &dates.start}, {"DATEND", &dates.end}, {"PERSTA", &dates.periodStart}, {"PEREND", &dates.periodEnd}};
    for (const auto& [acronym, text] : fields) {
        const S57AttrDef* definition = g_dictionary.AttributeCode(acronym);
        // An attribute the dictionary lacks leaves its text empty, which ParseDate rejects, so
        // that bound does not apply.
        if (definition != nullptr) {
            g_currentFeature.GetAttrText(definition->code, *text);
        }
    }
    const std::time_t now = g_displaySettings.displayDate >= 0 ? static_cast<std::time_t>(g_displaySettings.displayDate)
                                                                : std::time(nullptr);
    std::tm local{};
    // Fills a local struct, unlike localtime, whose shared buffer other threads could overwrite.
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become January 2024.
    localtime_r(&now, &local);
    return DatesHideFeature(dates, CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

}  // namespace Tavrik
