// OBSTRN and WRECKS.
#include "presentation/cs_obstructions.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "presentation/conditional_symbology.h"
#include "presentation/cs_shoreline_quality.h"
#include "presentation/cs_soundings.h"
#include "presentation/procedure_link.h"

namespace Tavrik {
namespace {

// Turns the current obstruction, underwater rock or wreck into drawing instructions. Both entry
// points first run Evaluate, which settles the depth, applies the isolated-danger result to the
// record and asks the display filter; a drawing function for the primitive runs only when it
// returns true. A Hazard carries the findings from one step to the next and holds the danger and
// quality symbols, which are moved out when appended. Point symbols, area fills and area figures
// go into the record, while edges are registered with the context at the record's priority.
constexpr std::uint8_t kPoint = 1;
constexpr std::uint8_t kLine = 2;
constexpr std::uint8_t kArea = 3;
constexpr std::uint8_t kSolid = 0;
constexpr std::uint8_t kDashed = 1;
constexpr std::uint8_t kDotted = 2;
constexpr std::int32_t kSoundingGroup = 34051;
// Lower than the other fallback depths (0, 0.01 and 20.1 or more), so an object about which
// nothing is known is tested as the shallowest of them.
constexpr double kUnknownHazardDepth = -15.0;
constexpr double kAwashDepth = 0.01;
constexpr double kShallowHazardLimit = 20.0;
// A wreck of category 1 (not dangerous) lies at least this deep; without a known depth it is
// taken to stand 66 m above the seabed (S-52).
constexpr double kSafeWreckDepth = 20.1;
constexpr double kWreckHeight = 66.0;

// The common first steps of both procedures.
struct Hazard {
    bool depthKnown = false;  // VALSOU
    double depth = 0.0;       // VALSOU when known
    bool danger = false;
    HazardOverride result;
    std::unique_ptr<InstBS> quality;  // the QUAPNT symbol of points and areas

    // A depth of exactly 20 counts as shallow, and NearlyEqual keeps a rounding error just above
    // it from changing the symbol. Ask only when depthKnown is true: an unknown depth stays 0.0
    // here and would pass as shallow.
    bool Shallow() const { return depth < kShallowHazardLimit || NearlyEqual(depth, kShallowHazardLimit); }
};

// An obstruction's or wreck's depth when neither VALSOU nor the depth areas give one.
double ObstructionDefault() {
    // The category wins over the water level: CATOBS 6 with WATLEV 5 gives 0.01, not 0.
    if (CurrentAttrInt("CATOBS").value == 6) return kAwashDepth;
    const std::int32_t waterLevel = CurrentAttrInt("WATLEV").value;
    if (waterLevel == 5) return 0.0;
    if (waterLevel == 3) return kAwashDepth;
    return kUnknownHazardDepth;
}

// Only category 1 uses the seabed, and the result never falls meaningfully below 20.1. A seabed of
// 100 m gives 100 - 66 = 34 m; one of 80 m gives 14 m, which is raised to 20.1.
double WreckDefault(double seabed, bool seabedUnknown) {
    const IntAttribute category = CurrentAttrInt("CATWRK");
    if (!category.hasValue) {
        const IntAttribute waterLevel = CurrentAttrInt("WATLEV");
        return waterLevel.hasValue && (waterLevel.value == 3 || waterLevel.value == 5) ? 0.0 : kUnknownHazardDepth;
    }
    if (category.value != 1) return kUnknownHazardDepth;
    if (seabedUnknown) return kSafeWreckDepth;
    const double depth = seabed - kWreckHeight;
    return depth < kSafeWreckDepth && !NearlyEqual(depth, kSafeWreckDepth) ? kSafeWreckDepth : depth;
}

// False when the object is filtered out.
bool Evaluate(bool wreck, std::uint8_t primitive, HazardPortrayal& record, Hazard& hazard) {
    double value = 0.0;
    // A VALSOU that is not finite counts as unknown, so it reaches neither the comparisons nor the
    // figure.
    hazard.depthKnown = CurrentAttrReal("VALSOU", value) && std::isfinite(value);
    double z = 0.0;
    if (hazard.depthKnown) {
        hazard.depth = value;
        z = value;
        record.viewingGroup = kSoundingGroup;
    } else {
        double least = 0.0;
        double seabed = 0.0;
        bool leastUnknown = true;
        bool seabedUnknown = true;
        CsDEPVAL(least, leastUnknown, seabed, seabedUnknown);
        // The least depth from the depth areas comes first and the class defaults only fill in for
        // it. This estimate serves the danger test alone: it is not stored in the hazard, so no
        // figure is drawn from it.
        z = !leastUnknown ? least : (wreck ? WreckDefault(seabed, seabedUnknown) : ObstructionDefault());
    }
    CsUDWHAZ(z, hazard.result);
    // The override must be in the record before FeatureVisible reads the category, scale minimum
    // and viewing group from it. When the filter then says no, the record keeps these changes.
    hazard.result.ApplyTo(record);
    hazard.danger = hazard.result.isolatedDanger != 0;
    if (!FeatureVisible(record.category, record.scaleMinimum, record.viewingGroup)) {
        return false;
    }
    // Lines get no quality symbol because ObstructionLine shows low accuracy edge by edge.
    if (primitive == kPoint || primitive == kArea) hazard.quality = CsQUAPNT(primitive);
    return true;
}

// The sounding figure of the hazard's depth as an SYS, or null when it has no glyphs.
std::unique_ptr<InstBS> Figure(double depth, bool swept, bool lowAccuracy) {
    std::vector<std::int16_t> glyphs;
    CsSNDFRM(depth, swept, lowAccuracy, glyphs);
    if (glyphs.empty()) return nullptr;
    auto figure = std::make_unique<InstSYS>();
    figure->symbols = std::move(glyphs);
    return figure;
}

// Adds the quality attributes of the depth to the accuracy of the position: either one gives the
// low-accuracy prefix, and TECSOU decides the swept prefix.
std::unique_ptr<InstBS> QualifiedFigure(double depth, bool lowAccuracyIn) {
    bool swept = false;
    bool lowAccuracy = false;
    SoundingQuality(lowAccuracyIn, swept, lowAccuracy);
    return Figure(depth, swept, lowAccuracy);
}

bool PointLowAccuracy() { return IsLowAccuracy(CurrentPointEntry().flags); }

void AppendDanger(Hazard& hazard, HazardPortrayal& record) {
    AppendIf(record.instructions, std::move(hazard.result.symbol));
    AppendIf(record.instructions, std::move(hazard.quality));
}

// Reached only for objects that are not isolated dangers. With a known depth beyond 20 m the
// class, category and water level no longer matter: the answer is DANGER02. Otherwise a rock is
// judged by WATLEV alone, while for an obstruction CATOBS 6 is tested before WATLEV.
const char* ObstructionPointSymbol(bool rock, const Hazard& hazard) {
    const std::int32_t waterLevel = CurrentAttrInt("WATLEV").value;
    const bool awashCategory = CurrentAttrInt("CATOBS").value == 6;
    if (!hazard.depthKnown) {
        if (rock) return waterLevel == 3 ? "UWTROC03" : "UWTROC04";
        if (awashCategory) return "OBSTRN01";
        if (waterLevel == 1 || waterLevel == 2) return "OBSTRN11";
        if (waterLevel == 3) return "OBSTRN01";
        if (waterLevel == 4 || waterLevel == 5) return "OBSTRN03";
        return "OBSTRN01";
    }
    if (!hazard.Shallow()) return "DANGER02";
    if (rock) {
        if (waterLevel == 3) return "DANGER01";
        if (waterLevel == 4 || waterLevel == 5) return "UWTROC04";
        return "DANGER01";
    }
    if (awashCategory) return "DANGER01";
    if (waterLevel == 1 || waterLevel == 2) return "OBSTRN11";
    if (waterLevel == 3) return "DANGER01";
    if (waterLevel == 4 || waterLevel == 5) return "DANGER03";
    return "DANGER01";
}

void ObstructionPoint(bool rock, Hazard& hazard, HazardPortrayal& record) {
    if (hazard.danger) {
        AppendDanger(hazard, record);
        return;
    }
    // The view lets the names below be compared by content. Passing data() on as a C string works
    // because the function returns only string literals, which end in a null.
    const std::string_view symbol = ObstructionPointSymbol(rock, hazard);
    AppendIf(record.instructions, MakeSymbol(symbol.data()));
    // These two symbols stand without a figure even when the depth is known. A rock with VALSOU 3
    // gets UWTROC04 alone for WATLEV 4, but DANGER01 and the figure for WATLEV 3.
    if (hazard.depthKnown && symbol != "UWTROC04" && symbol != "OBSTRN11") {
        AppendIf(record.instructions, QualifiedFigure(hazard.depth, PointLowAccuracy()));
    }
    AppendIf(record.instructions, std::move(hazard.quality));
}

void ObstructionLine(DrawListContext& context, Hazard& hazard, const HazardPortrayal& record) {
    const OECFile::LineData& line = CurrentLineData();
    for (std::int32_t edge = 0; edge < line.edgeCount; ++edge) {
        const std::uint8_t flags = line.EdgeFlag(edge);
        if ((flags & kEdgeNotDrawn) != 0) continue;
        const bool low = IsLowAccuracy(flags);
        // Built anew for each edge, since both the line and the prefix of the figure depend on
        // that edge's accuracy.
        InstList look;
        if (low) {
            AppendIf(look, MakeComplexLine(hazard.danger ? "LOWACC41" : "LOWACC31"));
        } else {
            const bool dotted = hazard.danger || !hazard.depthKnown || hazard.Shallow();
            AppendIf(look, MakeLineStyle(dotted ? kDotted : kDashed, 2, "CHBLK"));
        }
        if (hazard.danger && hazard.result.symbol != nullptr) {
            // Cloned, not moved, because every drawn edge needs its own copy of the danger symbol.
            // A danger without a symbol gets only its line, as the figure below is kept for
            // objects that are not dangers.
            look.push_back(hazard.result.symbol->Clone());
        } else if (!hazard.danger && hazard.depthKnown) {
            AppendIf(look, QualifiedFigure(hazard.depth, low));
        }
        EdgeLook registered(context, std::move(look));
        registered.RegisterEdge(line, edge, 0, record.priority);
    }
}

void ObstructionArea(DrawListContext& context, Hazard& hazard, HazardPortrayal& record) {
    // Every branch below must set this, as it is registered after them for all the edges at once.
    // Unlike in WreckArea, edges of low accuracy therefore look like the others.
    std::unique_ptr<InstBS> boundary;
    if (hazard.danger) {
        AppendIf(record.instructions, MakeAreaColour("DEPVS"));
        AppendIf(record.instructions, MakeAreaPattern("FOULAR01"));
        AppendDanger(hazard, record);
        boundary = MakeLineStyle(kDotted, 2, "CHBLK");
    } else if (!hazard.depthKnown) {
        const std::int32_t waterLevel = CurrentAttrInt("WATLEV").value;
        // Tested before the water level, so CATOBS 6 gets the pattern without a colour fill even
        // when WATLEV is 1, 2 or 4.
        if (CurrentAttrInt("CATOBS").value == 6) {
            AppendIf(record.instructions, MakeAreaPattern("FOULAR01"));
            boundary = MakeLineStyle(kDotted, 2, "CHBLK");
        } else if (waterLevel == 1 || waterLevel == 2) {
            AppendIf(record.instructions, MakeAreaColour("CHBRN"));
            boundary = MakeLineStyle(kSolid, 2, "CSTLN");
        } else if (waterLevel == 4) {
            AppendIf(record.instructions, MakeAreaColour("DEPIT"));
            boundary = MakeLineStyle(kDashed, 2, "CSTLN");
        } else {
            AppendIf(record.instructions, MakeAreaColour("DEPVS"));
            boundary = MakeLineStyle(kDotted, 2, "CHBLK");
        }
        AppendIf(record.instructions, std::move(hazard.quality));
    } else {
        boundary = hazard.Shallow() ? MakeLineStyle(kDotted, 2, "CHBLK") : MakeLineStyle(kDashed, 2, "CHGRD");
        // Area figures never carry the swept prefix, and their low-accuracy prefix comes from the
        // edges alone: TECSOU, QUASOU and STATUS are not consulted as they are for points.
        AppendIf(record.instructions, Figure(hazard.depth, false, HasLowAccuracyEdge(CurrentAreaData())));
        AppendIf(record.instructions, std::move(hazard.quality));
    }
    EdgeLook look(context, MakeInstList(std::move(boundary)));
    look.RegisterFeatureEdges(kArea, 1, record.priority);
}

// The order of the tests matters when the depth is unknown. Categories 1 and 2 count only with
// WATLEV 3, while 4 and 5 win over any water level: CATWRK 4 with WATLEV 3 gives WRECKS01, and
// CATWRK 1 with WATLEV 5 falls through to WRECKS01 by its water level.
const char* WreckPointSymbol(const Hazard& hazard) {
    if (hazard.depthKnown) return hazard.Shallow() ? "DANGER01" : "DANGER02";
    const std::int32_t category = CurrentAttrInt("CATWRK").value;
    const std::int32_t waterLevel = CurrentAttrInt("WATLEV").value;
    if (category == 1 && waterLevel == 3) return "WRECKS04";
    if (category == 2 && waterLevel == 3) return "WRECKS05";
    if (category == 4 || category == 5) return "WRECKS01";
    if (waterLevel == 3) return "WRECKS05";
    if (waterLevel == 1 || waterLevel == 2 || waterLevel == 4 || waterLevel == 5) return "WRECKS01";
    return "WRECKS05";
}

void WreckPoint(Hazard& hazard, HazardPortrayal& record) {
    if (hazard.danger) {
        AppendDanger(hazard, record);
        return;
    }
    AppendIf(record.instructions, MakeSymbol(WreckPointSymbol(hazard)));
    // Every known depth gets its figure here; no wreck symbol suppresses it as two of the
    // obstruction symbols do.
    if (hazard.depthKnown) {
        AppendIf(record.instructions, QualifiedFigure(hazard.depth, PointLowAccuracy()));
    }
    AppendIf(record.instructions, std::move(hazard.quality));
}

std::unique_ptr<InstBS> WreckEdgeLine(const Hazard& hazard, std::uint8_t flags, std::int32_t waterLevel) {
    // Low accuracy is tested first, so such an edge looks the same whether or not the wreck is a
    // danger.
    if (IsLowAccuracy(flags)) return MakeComplexLine("LOWACC41");
    if (hazard.danger) return MakeLineStyle(kDotted, 2, "CHBLK");
    if (!hazard.depthKnown) {
        if (waterLevel == 1 || waterLevel == 2) return MakeLineStyle(kSolid, 2, "CSTLN");
        if (waterLevel == 4) return MakeLineStyle(kDashed, 2, "CSTLN");
        return MakeLineStyle(kDotted, 2, "CSTLN");
    }
    return MakeLineStyle(hazard.Shallow() ? kDotted : kDashed, 2, "CHBLK");
}

void WreckArea(DrawListContext& context, Hazard& hazard, HazardPortrayal& record) {
    const OECFile::AreaData& area = CurrentAreaData();
    const std::int32_t waterLevel = CurrentAttrInt("WATLEV").value;
    for (std::int32_t edge = 0; edge < area.edgeCount; ++edge) {
        const std::uint8_t flags = area.EdgeFlag(edge);
        if ((flags & (kEdgeNotDrawn | kAreaEdgeNotDrawn)) != 0) continue;
        EdgeLook look(context, MakeInstList(WreckEdgeLine(hazard, flags, waterLevel)));
        look.RegisterEdge(area, edge, 1, record.priority);
    }
    // The fill depends on whether the depth is known, not on the danger. A dangerous wreck of
    // unknown depth gets both fill and symbol; one of known depth gets the symbol but neither fill
    // nor figure.
    if (!hazard.depthKnown) {
        const char* fill = waterLevel == 1 || waterLevel == 2 ? "CHBRN" : (waterLevel == 4 ? "DEPIT" : "DEPVS");
        AppendIf(record.instructions, MakeAreaColour(fill));
        if (hazard.danger) AppendIf(record.instructions, std::move(hazard.result.symbol));
    } else if (!hazard.danger) {
        AppendIf(record.instructions, Figure(hazard.depth, false, HasLowAccuracyEdge(area)));
    } else {
        AppendIf(record.instructions, std::move(hazard.result.symbol));
    }
    AppendIf(record.instructions, std::move(hazard.quality));
}

}  // namespace

bool CsOBSTRN(DrawListContext& context, std::int32_t classCode, std::uint8_t primitive, HazardPortrayal& record) {
    const ConditionalSymbologyTable& table = CsTable();
    const bool rock = classCode == table.classUWTROC;
    if (classCode == 0 || (classCode != table.classOBSTRN && !rock)) return false;
    Hazard hazard;
    if (!Evaluate(false, primitive, record, hazard)) return false;
    switch (primitive) {
        case kPoint: ObstructionPoint(rock, hazard, record); break;
        case kLine: ObstructionLine(context, hazard, record); break;
        case kArea: ObstructionArea(context, hazard, record); break;
        // Any other primitive still returns true if it passes the filter: nothing is drawn, but
        // Evaluate has already changed the record.
        default: break;
    }
    return true;
}

bool CsWRECKS(DrawListContext& context, std::uint8_t primitive, HazardPortrayal& record) {
    // Refused before Evaluate, so the record stays untouched.
    if (primitive != kPoint && primitive != kArea) return false;
    Hazard hazard;
    if (!Evaluate(true, primitive, record, hazard)) return false;
    if (primitive == kPoint) {
        WreckPoint(hazard, record);
    } else {
        WreckArea(context, hazard, record);
    }
    return true;
}

}  // namespace Tavrik
