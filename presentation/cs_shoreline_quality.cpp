// SLCONS, QUALIN and QUAPNT.
#include "presentation/cs_shoreline_quality.h"

#include "presentation/conditional_symbology.h"
#include "presentation/display_settings.h"
#include "presentation/procedure_link.h"

namespace Tavrik {
namespace {

// Gives lines and area boundaries their normal or low-accuracy look, and points and areas a
// quality symbol. The line procedures build a normal look from the feature's attributes and pass
// it to RegisterLooks, which prepares a low-accuracy counterpart and registers each drawable edge
// with one of the two. CsQUAPNT stands apart: it registers nothing and returns its symbol to the
// caller.
constexpr std::uint8_t kSolid = 0;
constexpr std::uint8_t kDashed = 1;
constexpr std::int32_t kDataQualityGroup = 31011;

// The first rule of the shoreline table that gives an instruction.
std::unique_ptr<InstBS> ShorelineLook() {
    const auto is = [](const char* acronym, std::initializer_list<int> values) {
        const IntAttribute attribute = CurrentAttrInt(acronym);
        // An absent attribute matches no rule, whatever its value field holds.
        if (!attribute.hasValue) return false;
        for (int value : values) {
            if (attribute.value == value) return true;
        }
        return false;
    };
    std::unique_ptr<InstBS> look;
    // Earlier rules win, since each later one runs only while there is no look: CONDTN 1 with
    // CATSLC 6 gives the dashed line of width 1, not the solid one of width 4.
    if (is("CONDTN", {1, 2})) look = MakeLineStyle(kDashed, 1, "CSTLN");
    if (look == nullptr && is("CATSLC", {6, 15, 16})) look = MakeLineStyle(kSolid, 4, "CSTLN");
    if (look == nullptr && is("WATLEV", {2})) look = MakeLineStyle(kSolid, 2, "CSTLN");
    if (look == nullptr && is("WATLEV", {3, 4})) look = MakeLineStyle(kDashed, 2, "CSTLN");
    if (look == nullptr) look = MakeLineStyle(kSolid, 2, "CSTLN");
    return look;
}

// `look` and a low-accuracy look, each followed by copies of `others` and sorted (when `sorted`),
// registered edge by edge over `edges`, skipping the flag bits `skipped`.
void RegisterLooks(DrawListContext& context, InstList look, const InstList* others, const OECFile::LineData& edges,
                   std::uint8_t skipped, std::uint8_t areaFlag, std::uint8_t priority, std::int32_t recordOffset) {
    InstList lowAccuracy;
    AppendIf(lowAccuracy, MakeComplexLine("LOWACC21"));
    if (others != nullptr) {
        for (InstList* list : {&look, &lowAccuracy}) {
            // Each list gets its own clones because the instructions have a single owner.
            for (auto& copy : CloneAll(*others)) list->push_back(std::move(copy));
            SortByDrawCategory(*list);
        }
    }
    // The lists are moved away here, so they must be complete by now. All edges share these two
    // looks.
    EdgeLook normal(context, std::move(look));
    EdgeLook low(context, std::move(lowAccuracy));
    for (std::int32_t edge = 0; edge < edges.edgeCount; ++edge) {
        const std::uint8_t flags = edges.EdgeFlag(edge);
        if ((flags & skipped) != 0) continue;
        (IsLowAccuracy(flags) ? low : normal).RegisterEdge(edges, edge, areaFlag, priority, recordOffset);
    }
}

}  // namespace

void CsSLCONS(DrawListContext& context, std::uint8_t priority, const InstList& otherInstructions,
              std::int32_t recordOffset) {
    RegisterLooks(context, MakeInstList(ShorelineLook()), &otherInstructions, CurrentLineData(), kEdgeNotDrawn, 0,
                  priority, recordOffset);
}

void CsSLCONSOnDraw(DrawListContext& context, std::uint8_t priority) {
    // Area edges have a second flag bit that keeps them from being drawn, so both bits are
    // skipped.
    RegisterLooks(context, MakeInstList(ShorelineLook()), nullptr, CurrentAreaData(), kEdgeNotDrawn | kAreaEdgeNotDrawn,
                  1, priority, 0);
}

void CsQUALIN(DrawListContext& context, std::int32_t classCode, std::uint8_t priority,
              const InstList& otherInstructions, std::int32_t recordOffset) {
    InstList look;
    const IntAttribute radar = CurrentAttrInt("CONRAD");
    // A coastline with CONRAD 1 gets a CHMGF line of width 3 besides the usual CSTLN line. This
    // affects only the normal look: edges of low accuracy get LOWACC21 instead of both.
    if (classCode != 0 && classCode == CsTable().classCOALNE && radar.hasValue && radar.value == 1) {
        AppendIf(look, MakeLineStyle(kSolid, 3, "CHMGF"));
        AppendIf(look, MakeLineStyle(kSolid, 1, "CSTLN"));
    } else {
        AppendIf(look, MakeLineStyle(kSolid, 1, "CSTLN"));
    }
    RegisterLooks(context, std::move(look), &otherInstructions, CurrentLineData(), kEdgeNotDrawn, 0, priority,
                  recordOffset);
}

std::unique_ptr<InstBS> CsQUAPNT(std::uint8_t primitive) {
    const auto& groups = CsSettings().viewingGroups;
    const auto group = groups.find(kDataQualityGroup);
    // A group missing from the settings counts as switched off.
    if (group == groups.end() || !group->second) return nullptr;
    bool low = false;
    if (primitive == 1) {
        low = IsLowAccuracy(CurrentPointEntry().flags);
    } else if (primitive == 3) {
        // A single edge of low accuracy is enough to mark the whole area.
        low = HasLowAccuracyEdge(CurrentAreaData());
    }
    return low ? MakeSymbol("LOWACC01") : nullptr;
}

}  // namespace Tavrik
