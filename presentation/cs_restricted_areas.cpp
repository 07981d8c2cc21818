// RESARE and RESTRN.
#include "presentation/cs_restricted_areas.h"

#include <initializer_list>
#include <string>

#include "presentation/display_settings.h"

namespace Tavrik {
namespace {

// Picks one symbol for a restriction from the RESTRN and CATREA lists, and for areas a boundary as
// well. KindOf chooses the kind, KindSymbol its 51, 61 or 71 variant, and RegisterBoundary hands
// the edges to the context. CsRESARE uses all three and may raise the priority, while CsRESTRN
// works from RESTRN alone and returns just the symbol.
constexpr std::uint8_t kKindPriority = 6;
constexpr std::uint8_t kAreaPrimitive = 3;
constexpr std::uint8_t kDashed = 1;

// Each RESTRN value from 1 to 27 stands in exactly one of the five sets from here to kInfo. Values
// in kInfo never select a kind, only a 71 or INFARE51 symbol.
constexpr std::initializer_list<int> kEntry = {7, 8, 14};
constexpr std::initializer_list<int> kAnchor = {1, 2};
constexpr std::initializer_list<int> kFish = {3, 4, 5, 6, 24};
constexpr std::initializer_list<int> kCaution = {13, 16, 17, 23, 25, 26, 27};
constexpr std::initializer_list<int> kInfo = {9, 10, 11, 12, 15, 18, 19, 20, 21, 22};
constexpr std::initializer_list<int> kOtherAreas = {1, 8, 9, 12, 14, 18, 19, 21, 24, 25, 26};
constexpr std::initializer_list<int> kInfoAreas = {4, 5, 6, 7, 10, 20, 22, 23};

// One kind of restriction: its symbol stem (ENTRES for ENTRES51/61/71), the RESTRN values that
// select the …61 symbol, and its boundary line style.
struct RestrictionKind {
    const char* stem;
    std::initializer_list<int> further;
    const char* boundary;
};

constexpr RestrictionKind kEntryKind = {"ENTRES", {1, 2, 3, 4, 5, 6, 13, 16, 17, 23, 24, 25, 26, 27}, "ENTRES51"};
constexpr RestrictionKind kAnchorKind = {"ACHRES", {3, 4, 5, 6, 13, 16, 17, 23, 24, 25, 26, 27}, "ACHRES51"};
// Value 24 also belongs to kFish, so an area restricted by 24 alone already gets FSHRES61; the
// point kind below leaves it out and gives FSHRES51.
constexpr RestrictionKind kFishAreaKind = {"FSHRES", {13, 16, 17, 23, 24, 25, 26, 27}, "FSHRES51"};
constexpr RestrictionKind kFishPointKind = {"FSHRES", {13, 16, 17, 23, 25, 26, 27}, "FSHRES51"};
constexpr RestrictionKind kCautionKind = {"CTYARE", {}, "CTYARE51"};

// The kind by the first set that holds, or null.
const RestrictionKind* KindOf(const ListAttribute& restrictions, bool area) {
    // The order is the precedence: RESTRN 1 and 7 together give the entry kind, and the 1 then
    // turns its symbol into ENTRES61.
    if (restrictions.HasAny(kEntry)) return &kEntryKind;
    if (restrictions.HasAny(kAnchor)) return &kAnchorKind;
    if (restrictions.HasAny(kFish)) return area ? &kFishAreaKind : &kFishPointKind;
    if (restrictions.HasAny(kCaution)) return &kCautionKind;
    return nullptr;
}

// The kind's 51, 61 or 71 symbol; CATREA is consulted only when given (areas).
std::string KindSymbol(const RestrictionKind& kind, const ListAttribute& restrictions, const ListAttribute* areas) {
    // Compares addresses, so callers must pass the constant itself, as KindOf returns it, and not
    // a copy.
    const bool caution = &kind == &kCautionKind;
    const bool withAreas = areas != nullptr && areas->present;
    // Tested before the information values, so 61 wins over 71: RESTRN 7 and 9 give ENTRES71, but
    // 3, 7 and 9 give ENTRES61. The caution kind has no 61 variant and skips this.
    if (!caution && (restrictions.HasAny(kind.further) || (withAreas && areas->HasAny(kOtherAreas)))) {
        return std::string(kind.stem) + "61";
    }
    if (restrictions.HasAny(kInfo) || (withAreas && areas->HasAny(kInfoAreas))) {
        return std::string(kind.stem) + "71";
    }
    return std::string(kind.stem) + "51";
}

void RegisterBoundary(DrawListContext& context, const char* linestyle, std::uint8_t priority) {
    const bool symbolized = CsSettings().symbolizedBoundaries != 0;
    EdgeLook boundary(context, MakeInstList(symbolized ? MakeComplexLine(linestyle) : MakeLineStyle(kDashed, 2, "CHMGD")));
    boundary.RegisterFeatureEdges(kAreaPrimitive, 1, priority);
}

}  // namespace

void CsRESARE(DrawListContext& context, InstList& output, std::uint8_t& priority) {
    const ListAttribute restrictions = CurrentAttrList("RESTRN");
    const ListAttribute areas = CurrentAttrList("CATREA");
    if (restrictions.present) {
        if (const RestrictionKind* kind = KindOf(restrictions, true)) {
            // Set before RegisterBoundary, which passes it on with the edges.
            priority = kKindPriority;
            AppendIf(output, MakeSymbol(KindSymbol(*kind, restrictions, &areas).c_str()));
            RegisterBoundary(context, kind->boundary, priority);
            return;
        }
        // A RESTRN that is present but gives no kind still keeps CATREA from being consulted.
        AppendIf(output, MakeSymbol(restrictions.HasAny(kInfo) ? "INFARE51" : "RSRDEF51"));
    } else if (areas.present && areas.HasAny(kOtherAreas)) {
        AppendIf(output, MakeSymbol(areas.HasAny(kInfoAreas) ? "CTYARE71" : "CTYARE51"));
    } else {
        AppendIf(output, MakeSymbol(areas.HasAny(kInfoAreas) ? "INFARE51" : "RSRDEF51"));
    }
    // Objects without a kind share the caution boundary but keep the caller's priority.
    RegisterBoundary(context, kCautionKind.boundary, priority);
}

std::unique_ptr<InstBS> CsRESTRN(const ListAttribute& restrictions) {
    if (const RestrictionKind* kind = KindOf(restrictions, false)) {
        return MakeSymbol(KindSymbol(*kind, restrictions, nullptr).c_str());
    }
    return MakeSymbol(restrictions.HasAny(kInfo) ? "INFARE51" : "RSRDEF51");
}

}  // namespace Tavrik
