// TOPMAR and SYMINS.
#include "presentation/cs_topmarks_symins.h"

#include <iterator>

#include "presentation/conditional_symbology.h"
#include "presentation/instruction_text.h"
#include "store/geom_ext.h"

namespace Tavrik {
namespace {

// Picks drawing instructions for a feature from its own attributes. CsTOPMAR turns the topmark
// shape into one symbol through a table whose two columns separate floating aids from all others,
// and the byte attached to the current feature's geometry chooses the column. CsSYMINS parses
// instruction text into a temporary list, moves what it keeps into the caller's list and sorts the
// result. Both read the current feature through shared state, so it must be set before either is
// called.
struct TopmarkSymbols {
    const char* floating;
    const char* fixed;
};

// By TOPSHP 1 to 33.
constexpr TopmarkSymbols kTopmarks[] = {
    {"TOPMAR02", "TOPMAR22"}, {"TOPMAR04", "TOPMAR24"}, {"TOPMAR10", "TOPMAR30"}, {"TOPMAR12", "TOPMAR32"},
    {"TOPMAR13", "TOPMAR33"}, {"TOPMAR14", "TOPMAR34"}, {"TOPMAR65", "TOPMAR85"}, {"TOPMAR17", "TOPMAR86"},
    {"TOPMAR16", "TOPMAR36"}, {"TOPMAR08", "TOPMAR28"}, {"TOPMAR07", "TOPMAR27"}, {"TOPMAR14", "TOPMAR14"},
    {"TOPMAR05", "TOPMAR25"}, {"TOPMAR06", "TOPMAR26"}, {"TMARDEF2", "TOPMAR88"}, {"TMARDEF2", "TOPMAR87"},
    {"TMARDEF2", "TMARDEF1"}, {"TOPMAR10", "TOPMAR30"}, {"TOPMAR13", "TOPMAR33"}, {"TOPMAR14", "TOPMAR34"},
    {"TOPMAR13", "TOPMAR33"}, {"TOPMAR14", "TOPMAR34"}, {"TOPMAR14", "TOPMAR34"}, {"TOPMAR02", "TOPMAR22"},
    {"TOPMAR04", "TOPMAR24"}, {"TOPMAR10", "TOPMAR30"}, {"TOPMAR17", "TOPMAR86"}, {"TOPMAR18", "TOPMAR89"},
    {"TOPMAR02", "TOPMAR22"}, {"TOPMAR17", "TOPMAR86"}, {"TOPMAR14", "TOPMAR14"}, {"TOPMAR10", "TOPMAR30"},
    {"TMARDEF2", "TMARDEF1"},
};
constexpr TopmarkSymbols kUnknownTopmark = {"TMARDEF2", "TMARDEF1"};

}  // namespace

std::unique_ptr<InstBS> CsTOPMAR() {
    const IntAttribute shape = CurrentAttrInt("TOPSHP");
    if (!shape.present) {
        return MakeSymbol("QUESMRK1");
    }
    const std::int32_t row = shape.value;
    // Shapes count from 1 and the table from 0: shape 1 reads row 0 and shape 33 the last row,
    // while 0, negative values and 34 take the unknown pair.
    const TopmarkSymbols& symbols =
        row >= 1 && row <= static_cast<std::int32_t>(std::size(kTopmarks)) ? kTopmarks[row - 1] : kUnknownTopmark;
    // The cast gives null both for no extension and for one of another kind; either way the fixed
    // symbol is used.
    const auto* aid = dynamic_cast<const GeomExtByte*>(g_currentFeature.GeomExt());
    return MakeSymbol(aid != nullptr && aid->value != 0 ? symbols.floating : symbols.fixed);
}

void CsSYMINS(InstList& list) {
    const std::string text = CurrentAttrText("SYMINS");
    if (text.empty()) {
        return;
    }
    InstList parsed;
    ParseSyminsInstructions(text, parsed);
    // Procedure calls stay behind in `parsed` and are destroyed with it.
    for (auto& instruction : parsed) {
        if (instruction->type != kInstCS) {
            list.push_back(std::move(instruction));
        }
    }
    // Entries already in `list` are reordered too, but an empty text returns earlier and leaves
    // their order alone.
    SortByDrawCategory(list);
}

}  // namespace Tavrik
