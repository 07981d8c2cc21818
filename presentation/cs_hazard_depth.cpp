// DEPVAL and UDWHAZ.
#include "presentation/cs_hazard_depth.h"

#include <algorithm>
#include <vector>

#include "presentation/conditional_symbology.h"
#include "presentation/display_settings.h"
#include "store/geom_ext.h"

namespace Tavrik {
namespace {

// Works out the depth around a hazard and whether the hazard must be shown as an isolated danger.
// CsDEPVAL and CsUDWHAZ both start from the depth values stored with the current feature, drop the
// missing ones through KnownDepths and judge the rest; neither calls the other, and the depth to
// test comes from the caller. CsUDWHAZ only describes changes in a HazardOverride, which ApplyTo
// then lays over the portrayal record.
constexpr std::uint8_t kDangerPriority = 8;
constexpr std::uint8_t kDisplayBase = 1;
constexpr std::uint8_t kStandard = 2;

// Null when the feature carries no record or one of another kind; both callers test for it.
const GeomExtPairs* DepthValues() { return dynamic_cast<const GeomExtPairs*>(g_currentFeature.GeomExt()); }

// The depths the record knows: a depth area without DRVAL1 is stored as the missing value, which
// must not count as deep water.
std::vector<double> KnownDepths(const GeomExtPairs& record) {
    std::vector<double> depths;
    for (double value : record.values) {
        if (!IsGeomExtMissing(value)) depths.push_back(value);
    }
    return depths;
}

bool WaterLevelCovers(std::int32_t waterLevel) { return waterLevel == 1 || waterLevel == 2; }

// Moves the hazard into `category`: one the water covers only into `coveredGroup`, any other
// becomes an isolated danger of `dangerGroup` drawn with ISODGR01. Returns whether it did.
bool MarkDanger(HazardOverride& result, std::uint8_t category, bool covers, std::int32_t coveredGroup,
                std::int32_t dangerGroup) {
    // Set before the branch, so a covered hazard changes category too, while its priority and
    // symbol stay at no change.
    result.category = category;
    if (covers) {
        result.viewingGroup = coveredGroup;
        return false;
    }
    result.isolatedDanger = 1;
    result.priority = kDangerPriority;
    result.viewingGroup = dangerGroup;
    result.symbol = MakeSymbol("ISODGR01");
    return true;
}

}  // namespace

void HazardOverride::ApplyTo(HazardPortrayal& record) const noexcept {
    // The danger flag and the symbol are not copied here; the caller has to take them from the
    // override itself.
    if (priority != kNoByte) record.priority = priority;
    if (category != kNoByte) record.category = category;
    if (viewingGroup != kNoValue) record.viewingGroup = viewingGroup;
    if (scaleMinimum != kNoValue) record.scaleMinimum = scaleMinimum;
}

void CsDEPVAL(double& leastDepth, bool& leastUnknown, double& seabedDepth, bool& seabedUnknown) {
    // Set first, so that each early return leaves both depths at 0 and marked unknown.
    leastDepth = 0.0;
    seabedDepth = 0.0;
    leastUnknown = true;
    seabedUnknown = true;
    const GeomExtPairs* values = DepthValues();
    if (values == nullptr || values->flag != 0) {
        return;
    }
    const std::vector<double> depths = KnownDepths(*values);
    if (depths.empty()) {
        return;
    }
    leastDepth = *std::min_element(depths.begin(), depths.end());
    leastUnknown = false;
    const std::int32_t waterLevel = CurrentAttrInt("WATLEV").value;
    const std::int32_t exposition = CurrentAttrInt("EXPSOU").value;
    // Copied before the least depth may be cleared below. With stored depths 5 and 12 the seabed
    // is 5; the least depth is also 5 for WATLEV 3 with EXPSOU 1 or 3, and otherwise 0 and
    // unknown.
    seabedDepth = leastDepth;
    seabedUnknown = false;
    if (!(waterLevel == 3 && (exposition == 1 || exposition == 3))) {
        leastDepth = 0.0;
        leastUnknown = true;
    }
}

void CsUDWHAZ(double depth, HazardOverride& result) {
    result = HazardOverride{};
    const DisplaySettings& settings = CsSettings();
    const double e = settings.safetyContour;
    const GeomExtPairs* values = DepthValues();
    // A depth equal to the safety contour goes on to the tests; only a greater one leaves the
    // result unchanged.
    if (depth > e || values == nullptr) {
        return;
    }
    const std::vector<double> depths = KnownDepths(*values);
    // One value at or beyond the contour is enough: with a contour of 10, depths 4 and 10 count as
    // deep, 4 and 7 do not.
    const bool deep = std::any_of(depths.begin(), depths.end(), [e](double v) { return v > e || NearlyEqual(v, e); });
    const bool covers = WaterLevelCovers(CurrentAttrInt("WATLEV").value);
    if (deep) {
        // MarkDanger must stand first, as it has to fill the result whatever the setting says.
        // Scale minimum 0 is a real value here, not the no-change one.
        if (MarkDanger(result, kDisplayBase, covers, 14050, 14010) && settings.dangerNoScaleMin != 0) {
            result.scaleMinimum = 0;
        }
        return;
    }
    // Negative values do not count here, so a hazard with nothing but those around it stays
    // unchanged.
    const bool shallow = settings.shallowDangers != 0 && std::any_of(depths.begin(), depths.end(), [e](double v) {
        return (v > 0 || NearlyEqual(v, 0.0)) && v < e;
    });
    if (shallow) {
        MarkDanger(result, kStandard, covers, 24050, 24020);
    }
}

}  // namespace Tavrik
