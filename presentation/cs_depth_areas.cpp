// DEPARE, SEABED, DEPCNT and the contour labels.
#include "presentation/cs_depth_areas.h"

#include <cmath>
#include <initializer_list>

#include "presentation/conditional_symbology.h"
#include "presentation/cs_restricted_areas.h"
#include "presentation/display_settings.h"
#include "presentation/procedure_link.h"
#include "store/geom_ext.h"

namespace Tavrik {
namespace {

// Picks the symbology of depth areas and depth contours from the current feature's attributes.
// CsDEPARE reads the depth range, has CsSEABED append the fill to the output list, and passes the
// lower depth on to RegisterSafetyContour, which registers edges straight with the draw list
// context. CsDEPCNT does the same for contour lines. Both edge paths build their instructions
// through ContourLabelGlyphs, LabelOf and Look. The feature and the settings are read through
// shared accessors, not parameters, so the wanted feature must be current before either entry
// point is called.
constexpr std::int32_t kContourLabelGroup = 33022;
constexpr std::uint8_t kSafetyContourPriority = 8;
constexpr std::uint8_t kSolid = 0;
constexpr std::uint8_t kDashed = 1;
constexpr std::uint8_t kAreaPrimitive = 3;

// x reaches t: at least t, within the tolerance.
bool Reaches(double x, double t) { return x > t || NearlyEqual(x, t); }

// Truncation toward zero and the tenth rounded half away from zero.
void SplitTenths(double x, int& whole, int& tenth) {
    // The tenth can come out as 10, because the carry does not go into the whole part: 9.97 gives
    // 9 and 9.7 + 0.5, cut to 10. ContourLabelGlyphs caps it at 9.
    whole = static_cast<int>(x);
    const double t = (x - whole) * 10.0;
    tenth = static_cast<int>(t > 0 ? t + 0.5 : t - 0.5);
}

std::unique_ptr<InstBS> LabelOf(const std::vector<std::int16_t>& glyphs) {
    // Null stands for "no label", which Look tests before cloning.
    if (glyphs.empty()) {
        return nullptr;
    }
    auto label = std::make_unique<InstSYS>();
    label->symbols = glyphs;
    return label;
}

InstList Look(std::unique_ptr<InstBS> line, const InstBS* label) {
    InstList look;
    AppendIf(look, std::move(line));
    if (label != nullptr) {
        // Cloned because CsDEPCNT may put one label into two looks, and each list owns its
        // instructions.
        look.push_back(label->Clone());
    }
    return look;
}

// True when the edge of the depth area, whose least depth is d1, is part of the safety contour E.
bool IsSafetyContourEdge(std::uint8_t bits, double contour, double neighbour, double d1, double e) {
    // The tests run in order of precedence. A contour of value E decides at once; otherwise a
    // neighbouring depth area decides alone, and land is looked at only when neither applies.
    if ((bits & kEdgeDepthContour) != 0 && NearlyEqual(contour, e)) {
        return true;
    }
    if ((bits & kEdgeDepthArea) != 0) {
        // True when exactly one side is shallower than E. With E = 10, depths 5 and 10 make an
        // edge of the contour, while 10 and 20 do not.
        return (d1 < e) != (neighbour < e);
    }
    if ((bits & kEdgeLand) != 0 && (bits & kEdgeWater) == 0) {
        return d1 >= e;
    }
    return false;
}

void RegisterSafetyContour(DrawListContext& context, double d1) {
    const auto* flags = dynamic_cast<const GeomExtFlags*>(g_currentFeature.GeomExt());
    const OECFile::AreaData& area = CurrentAreaData();
    // The flags are matched to edges by index, so a record with a different edge count is ignored
    // whole.
    if (flags == nullptr || flags->edgeCount != area.edgeCount || flags->edgeCount <= 0) {
        return;
    }
    const double e = CsSettings().safetyContour;
    std::size_t next = 0;
    // A value the record does not hold (a damaged cell) is unknown.
    const auto take = [&](double unknown) {
        const double value = next < flags->values.size() ? flags->values[next] : kGeomExtMissing;
        ++next;
        return IsGeomExtMissing(value) ? unknown : value;
    };
    for (std::int32_t edge = 0; edge < area.edgeCount; ++edge) {
        const std::uint8_t bits = flags->Nibble(edge);
        // The values are packed without gaps: an edge has a contour value only if its contour bit
        // is set, then a neighbour depth only if its area bit is set. Values 10, 5, 20 with both
        // bits on edge 0 and the area bit on edge 1 read as contour 10, neighbour 5, then
        // neighbour 20. The contour must be taken before the neighbour.
        const double contour = (bits & kEdgeDepthContour) != 0 ? take(0.0) : 0.0;
        const double neighbour = (bits & kEdgeDepthArea) != 0 ? take(-1.0) : -1.0;
        const std::uint8_t edgeFlags = area.EdgeFlag(edge);
        // Skipping comes after both reads; an earlier exit would leave the cursor behind and shift
        // the values of all later edges.
        if ((edgeFlags & (kEdgeNotDrawn | kAreaEdgeNotDrawn)) != 0 ||
            !IsSafetyContourEdge(bits, contour, neighbour, d1, e)) {
            continue;
        }
        std::vector<std::int16_t> glyphs;
        if ((bits & kEdgeDepthContour) != 0) {
            ContourLabelGlyphs(contour, glyphs);
        }
        const auto label = LabelOf(glyphs);
        // Built anew for each edge, since the label depends on that edge's contour value.
        EdgeLook look(context, Look(MakeLineStyle(IsLowAccuracy(edgeFlags) ? kDashed : kSolid, 2, "DEPSC"), label.get()));
        look.RegisterEdge(area, edge, 0, kSafetyContourPriority);
    }
}

}  // namespace

void CsSEABED(double d1, double d2, InstList& output) {
    const DisplaySettings& settings = CsSettings();
    // The upper bound is strict, so a range that ends at a contour does not count as beyond it.
    const auto spans = [d1, d2](double contour) { return Reaches(d1, contour) && d2 > contour; };
    const char* colour = "DEPIT";
    if (spans(0.0)) {
        colour = "DEPVS";
    }
    // Each later match overwrites the colour, so the tests must run from shallow to deep. With
    // contours 5, 10 and 30 and four shades, the range 10 to 20 passes DEPVS and DEPMS and ends at
    // DEPMD.
    if (settings.twoShades != 0) {
        if (spans(settings.safetyContour)) {
            colour = "DEPDW";
        }
    } else {
        if (spans(settings.shallowContour)) {
            colour = "DEPMS";
        }
        if (spans(settings.safetyContour)) {
            colour = "DEPMD";
        }
        if (spans(settings.deepContour)) {
            colour = "DEPDW";
        }
    }
    AppendIf(output, MakeAreaColour(colour));
    // The view makes the comparisons below compare text; on a plain char pointer they would
    // compare addresses.
    const std::string_view chosen = colour;
    if (settings.shallowPattern != 0 && chosen != "DEPMD" && chosen != "DEPDW") {
        AppendIf(output, MakeAreaPattern("DIAMOND1"));
    }
}

void CsDEPARE(bool featureVisible, std::uint8_t priority, bool safetyContourVisible, DrawListContext& context,
              std::int32_t classCode, InstList& output) {
    const ConditionalSymbologyTable& table = CsTable();
    const bool dredged = classCode == table.classDRGARE && classCode != 0;
    // Code 0 matches neither class, even when a table entry is 0 as well.
    if (!dredged && (classCode != table.classDEPARE || classCode == 0)) {
        return;
    }
    double d1 = -1.0;
    if (!CurrentAttrReal("DRVAL1", d1)) {
        // An unknown least depth counts as -1, which lies below a contour of 0 and so keeps the
        // DEPIT fill.
        d1 = -1.0;
    }
    double d2 = 0.0;
    if (!CurrentAttrReal("DRVAL2", d2)) {
        // The small step keeps the range from being empty: 10 to 10.01 still passes the strict
        // upper bound at a contour of 10.
        d2 = d1 + 0.01;
    }
    if (featureVisible) {
        CsSEABED(d1, d2, output);
        if (dredged) {
            AppendIf(output, MakeAreaPattern("DRGARE01"));
            EdgeLook boundary(context, MakeInstList(MakeLineStyle(kDashed, 1, "CHGRF")));
            boundary.RegisterFeatureEdges(kAreaPrimitive, 1, priority);
        }
        const ListAttribute restrictions = CurrentAttrList("RESTRN");
        if (restrictions.present) {
            AppendIf(output, CsRESTRN(restrictions));
        }
    }
    // Independent of featureVisible, so the contour can be drawn while the fill is hidden.
    if (safetyContourVisible) {
        RegisterSafetyContour(context, d1);
    }
}

void ContourLabelGlyphs(double x, std::vector<std::int16_t>& glyphs) {
    glyphs.clear();
    // Values at or nearly at 100 get no label, as the layouts below have two places for whole
    // digits.
    if (!std::isfinite(x) || x < 0 || x > 100 || NearlyEqual(x, 100)) {
        return;
    }
    const ConditionalSymbologyTable& table = CsTable();
    int whole = 0;
    int tenth = 0;
    SplitTenths(x, whole, tenth);
    if (tenth > 9) {
        tenth = 9;
    }
    const auto add = [&](int series, int digit) { glyphs.push_back(SeriesGlyph(table.series[series], digit)); };
    // The layout depends on size: 5.2 gives digits 5 and 2, 12.5 gives 1, 2 and 5, and from 31 on
    // the tenth is dropped, so 40.5 gives 4 and 0.
    if (x < 10) {
        add(kSAFCON00, whole);
        if (tenth != 0) {
            add(kSAFCON60, tenth);
        }
    } else if (x < 31 && tenth != 0) {
        add(kSAFCON20, whole / 10);
        add(kSAFCON10, whole % 10);
        add(kSAFCON50, tenth);
    } else {
        add(kSAFCON20, whole / 10);
        add(kSAFCON10, whole % 10);
    }
    for (std::int16_t glyph : glyphs) {
        if (glyph < 0) {
            // One missing glyph discards the whole label, since the remaining digits would read as
            // another depth.
            glyphs.clear();
            return;
        }
    }
}

void CsDEPCNT(DrawListContext& context, std::uint8_t priority) {
    std::unique_ptr<InstBS> label;
    const auto& groups = CsSettings().viewingGroups;
    const auto labels = groups.find(kContourLabelGroup);
    // A viewing group that is not listed counts as switched off.
    if (labels != groups.end() && labels->second) {
        double depth = 0.0;
        if (!CurrentAttrReal("VALDCO", depth)) {
            depth = 0.0;
        }
        std::vector<std::int16_t> glyphs;
        ContourLabelGlyphs(depth, glyphs);
        label = LabelOf(glyphs);
    }
    const OECFile::LineData& line = CurrentLineData();
    std::unique_ptr<EdgeLook> accurate;
    std::unique_ptr<EdgeLook> lowAccuracy;
    for (std::int32_t edge = 0; edge < line.edgeCount; ++edge) {
        const std::uint8_t flags = line.EdgeFlag(edge);
        if ((flags & kEdgeNotDrawn) != 0) {
            continue;
        }
        const bool low = IsLowAccuracy(flags);
        // A reference, so that the look made below is stored in the outer pointer and reused by
        // later edges of the same accuracy.
        std::unique_ptr<EdgeLook>& look = low ? lowAccuracy : accurate;
        if (look == nullptr) {
            look = std::make_unique<EdgeLook>(context, Look(MakeLineStyle(low ? kDashed : kSolid, 1, "DEPCN"), label.get()));
        }
        look->RegisterEdge(line, edge, 0, priority);
    }
}

}  // namespace Tavrik
