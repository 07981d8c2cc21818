// LIGHTS.
#include "presentation/cs_lights.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "presentation/conditional_symbology.h"
#include "store/geom_ext.h"

namespace Tavrik {
namespace {

// Turns the current light into drawing instructions, appended to one output list. CsLIGHTS first
// settles the categories that need just a fixed symbol, then splits the others by their sector
// limits: two distinct limits give a sector, coinciding ones a flare with a label, and a light
// lacking a limit goes through the flare, orientation and label steps at the end. The sector pairs
// stored for co-located lights influence the arc radius and the flare's angle. A directional light
// with an orientation gets its direction line before that split, so the line can accompany each of
// these outcomes.
constexpr double kDefaultRange = 9.0;          // nautical miles, when VALNMR is unknown
constexpr double kCoincidingLimits = 0.01;     // degrees
constexpr std::int32_t kArcRadius = 20;
constexpr std::int32_t kWiderSectorArcRadius = 25;
constexpr std::int32_t kLightTextGroup = 23;

// Reduces an angle into [0, 360).
double Reduce360(double angle) {
    // The remainder keeps the sign of the angle, so -30 becomes 330 by the next step. A tiny
    // negative remainder can round to exactly 360 when 360 is added, which the last step brings
    // back to 0.
    double reduced = std::fmod(angle, 360.0);
    if (reduced < 0) reduced += 360.0;
    if (reduced >= 360.0) reduced -= 360.0;
    return reduced;
}

bool AtMost(double a, double b) { return a < b || NearlyEqual(a, b); }

const char* FlareSymbol(const ListAttribute& colours) {
    // Order matters for a light of several colours: 3 is preferred to 4, and both to the rest.
    if (colours.Has(3)) return "LIGHTS11";
    if (colours.Has(4)) return "LIGHTS12";
    if (colours.HasAny({11, 6, 1})) return "LIGHTS13";
    return "LITDEF11";
}

ListAttribute LightColours() {
    ListAttribute colours = CurrentAttrList("COLOUR");
    // An attribute that is present but empty counts as no colour. Flag 12 matches none of the
    // colour tests, so the light gets the default flare LITDEF11 and, unless LITVIS decides, the
    // sector colour CHMGD.
    if (!colours.present || CurrentAttrText("COLOUR").empty()) {
        colours = ListAttribute{};
        colours.present = true;
        colours.flags[12] = 1;  // the colour text "12" of a light without colour
    }
    return colours;
}

// The label kinds of a light, with their vertical alignment, wrap and offsets.
struct LabelPlacement {
    std::uint8_t vAlign;
    std::uint8_t wrap;
    std::int8_t xOffset;
    std::int8_t yOffset;
};
constexpr LabelPlacement kFlare135 = {2, 0, 2, 0};
constexpr LabelPlacement kFlare45 = {1, 0, 2, -1};
constexpr LabelPlacement kCoinciding = {3, 0, 0, 0};
constexpr LabelPlacement kOrientation = {3, 1, 3, 1};

void AppendLabel(InstList& output, const LabelPlacement& placement, bool orientation) {
    const std::int16_t black = ColourIndex("CHBLK");
    // Without the text colour no label is made; a missing halo colour further down merely drops
    // the halo.
    if (black < 0) {
        return;
    }
    std::unique_ptr<InstTX> label;
    if (orientation) {
        // This text is a format filled from the ORIENT attribute, whereas the other kind holds a
        // marker that the light description replaces.
        auto text = std::make_unique<InstTE>();
        text->text = "'%03.0lf deg'";
        text->attributes = {"ORIENT"};
        label = std::move(text);
    } else {
        label = std::make_unique<InstTX>();
        label->text = "'LITDSN'";
    }
    label->bodySize = 10;
    label->hAlign = 3;
    label->vAlign = placement.vAlign;
    label->spacing = 1;
    label->fontStyle = 0;
    label->wrap = placement.wrap;
    label->xOffset = placement.xOffset;
    label->yOffset = placement.yOffset;
    label->color = black;
    label->group = kLightTextGroup;
    const std::int16_t halo = ColourIndex("DEPMD");
    label->hasHalo = halo >= 0 ? 1 : 0;
    label->haloColor = halo >= 0 ? halo : 0;
    output.push_back(std::move(label));
}

void AppendRotatedSymbol(InstList& output, const char* name, float rotation) {
    auto symbol = MakeSymbol(name);
    if (symbol == nullptr) {
        return;
    }
    auto rotated = std::make_unique<InstSYD>();
    // Only the symbol is copied into the new instruction. The cast relies on MakeSymbol making an
    // InstSY.
    rotated->symbol = static_cast<InstSY&>(*symbol).symbol;
    rotated->rotation = rotation;
    output.push_back(std::move(rotated));
}

// 25 when a co-located light's known sector (J..I) holds this one's or lies within it and is
// wider; 20 otherwise.
std::int32_t ArcRadius(const GeomExtPoints* others, double s1, double s2, double width) {
    if (others == nullptr) {
        return kArcRadius;
    }
    for (const auto& [j, limit] : others->pairs) {
        if (IsGeomExtMissing(j) || IsGeomExtMissing(limit)) {
            continue;
        }
        // A sector across north is unrolled past 360, as CsLIGHTS does with s2. Against a stored
        // pair 350 and 20, which becomes 350 to 380, a sector of 355 to 370 lies inside and is
        // narrower, 15 against 30 degrees, so it gets radius 25.
        const double i = j > limit ? limit + 360.0 : limit;
        const bool inside = AtMost(j, s1) && AtMost(s1, i) && AtMost(j, s2) && AtMost(s2, i);
        const bool around = AtMost(s1, j) && AtMost(j, s2) && AtMost(s1, i) && AtMost(i, s2);
        // The comparison is strict, so two lights with equal sectors both keep radius 20.
        if ((inside || around) && i - j > width) {
            return kWiderSectorArcRadius;
        }
    }
    return kArcRadius;
}

const char* SectorColour(const ListAttribute& colours) {
    // These LITVIS values override the light's own colour.
    if (CurrentAttrList("LITVIS").HasAny({3, 7, 8})) return "CHBLK";
    if (colours.Has(3)) return "LITRD";
    if (colours.Has(4)) return "LITGN";
    if (colours.HasAny({11, 6, 1})) return "LITYW";
    return "CHMGD";
}

}  // namespace

void CurrentLightSectors(bool& missing1, double& limit1, bool& missing2, double& limit2) {
    limit1 = 0.0;
    limit2 = 0.0;
    missing1 = !CurrentAttrReal("SECTR1", limit1);
    missing2 = !CurrentAttrReal("SECTR2", limit2);
    // A missing limit reads as 0, which is also a valid bearing, so callers must look at the
    // flags.
    if (missing1) limit1 = 0.0;
    if (missing2) limit2 = 0.0;
}

void CsLIGHTS(InstList& output) {
    double range = kDefaultRange;
    if (!CurrentAttrReal("VALNMR", range)) {
        range = kDefaultRange;
    }
    const ListAttribute category = CurrentAttrList("CATLIT");
    // These categories end here with one symbol, without flare, sector or label; 8 and 11 take
    // precedence over 9.
    if (category.HasAny({8, 11})) {
        AppendIf(output, MakeSymbol("LIGHTS82"));
        return;
    }
    if (category.Has(9)) {
        AppendIf(output, MakeSymbol("LIGHTS81"));
        return;
    }
    const std::string orientation = CurrentAttrText("ORIENT");
    const bool directional = category.HasAny({1, 16});
    if (directional && !orientation.empty()) {
        auto direction = std::make_unique<InstDIR>();
        direction->length = static_cast<float>(range);
        const double bearing = std::strtod(orientation.c_str(), nullptr);
        // A bearing that is not finite would spoil the drawn line, so it falls back to 0.
        direction->orientation = std::isfinite(bearing) ? static_cast<float>(bearing) : 0.0f;
        output.push_back(std::move(direction));
    }
    const ListAttribute colours = LightColours();
    const auto* others = dynamic_cast<const GeomExtPoints*>(g_currentFeature.GeomExt());
    bool missing1 = true;
    bool missing2 = true;
    double limit1 = 0.0;
    double limit2 = 0.0;
    CurrentLightSectors(missing1, limit1, missing2, limit2);
    const char* flare = FlareSymbol(colours);

    // Both limits are needed; a light with just one of them is treated as having no sector.
    if (!missing1 && !missing2 && std::isfinite(limit1) && std::isfinite(limit2)) {
        const double s1 = Reduce360(limit1);
        double s2 = Reduce360(limit2);
        // Limits such as 0 and 360 reduce to the same angle and mean the full circle, so a flare
        // is drawn in place of a sector.
        if (std::fabs(s2 - s1) <= kCoincidingLimits) {
            AppendRotatedSymbol(output, flare, 135.0f);
            AppendLabel(output, kCoinciding, false);
            return;
        }
        // Keeps the second bearing above the first, which the width and ArcRadius rely on: 350 and
        // 20 become 350 and 380, a width of 30.
        if (s1 > s2) s2 += 360.0;
        const std::int16_t colour = ColourIndex(SectorColour(colours));
        if (colour >= 0) {
            auto sector = std::make_unique<InstSEC>();
            sector->length = static_cast<float>(range);
            sector->bearing1 = static_cast<float>(s1);
            sector->bearing2 = static_cast<float>(s2);
            sector->arcRadius = ArcRadius(others, s1, s2, s2 - s1);
            sector->color = colour;
            output.push_back(std::move(sector));
        }
        return;
    }

    bool besideLightWithoutSector = false;
    if (others != nullptr) {
        for (const auto& [j, i] : others->pairs) {
            // One stored pair lacking a limit is enough to show that a light without a sector
            // stands at the same place.
            besideLightWithoutSector = besideLightWithoutSector || IsGeomExtMissing(j) || IsGeomExtMissing(i);
        }
    }
    // Applies only to the colours that get LIGHTS13 or come with them; other flares keep 135
    // degrees.
    const bool at45 = besideLightWithoutSector && colours.HasAny({11, 6, 1});
    if (directional) {
        if (!orientation.empty()) {
            auto rotated = MakeSymbol(flare);
            if (rotated != nullptr) {
                auto symbol = std::make_unique<InstSYA>();
                symbol->symbol = static_cast<InstSY&>(*rotated).symbol;
                // The symbol turns by the attribute, not by the 45 or 135 degrees used below, so
                // for a directional light the 45 degree case affects just the label's place.
                symbol->attribute = "ORIENT";
                output.push_back(std::move(symbol));
            }
            AppendLabel(output, kOrientation, true);
        } else {
            // Without an orientation the flare has no direction to point in, so a question mark
            // takes its place.
            AppendIf(output, MakeSymbol("QUESMRK1"));
        }
    } else {
        AppendRotatedSymbol(output, flare, at45 ? 45.0f : 135.0f);
    }
    // Reached from both branches, so a directional light with an orientation carries two labels,
    // its bearing and its description.
    AppendLabel(output, at45 ? kFlare45 : kFlare135, false);
}

}  // namespace Tavrik
