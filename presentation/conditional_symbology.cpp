// The cached table, attribute access, instruction constructors and the edge-look protocol.
#include "presentation/conditional_symbology.h"

#include <algorithm>
#include <string>

#include "presentation/display_settings.h"
#include "presentation/library_refs.h"
#include "presentation/presentation_library.h"
#include "store/s57_dictionary.h"

namespace Tavrik {
namespace {

// The one table that the procedures share, filled by InitConditionalSymbology and read through
// CsTable. Glyph entries start at -1 because 0 is a valid symbol index: left at zero, a lookup
// before initialisation would name the library's first symbol.
ConditionalSymbologyTable table = [] {
    ConditionalSymbologyTable empty;
    std::fill(std::begin(empty.series), std::end(empty.series), std::int16_t{-1});
    std::fill(std::begin(empty.prefixes), std::end(empty.prefixes), std::int16_t{-1});
    return empty;
}();

// Stems in the order of GlyphSeries, since the position here is the index into table.series: entry
// 12, SAFCON0, fills kSAFCON00. A new series needs its place in both lists.
constexpr const char* kSeriesNames[kGlyphSeriesCount] = {
    "SOUNDG0", "SOUNDG1", "SOUNDG2", "SOUNDG3", "SOUNDG4", "SOUNDG5",
    "SOUNDS0", "SOUNDS1", "SOUNDS2", "SOUNDS3", "SOUNDS4", "SOUNDS5",
    "SAFCON0", "SAFCON1", "SAFCON2", "SAFCON5", "SAFCON6",
};
// Complete symbol names, in the order of PrefixGlyph; each is looked up alone, with no run to
// check.
constexpr const char* kPrefixNames[kPrefixGlyphCount] = {"SOUNDGB1", "SOUNDGC2", "SOUNDSA1", "SOUNDSB1", "SOUNDSC2"};

// The first index of a ten-symbol series whose names are `stem` followed by a digit, or -1
// unless all ten exist at consecutive indices.
std::int16_t SeriesStart(const PresentationLibrary* library, const std::string& stem) {
    // For the stem SOUNDG1 this finds SOUNDG10. If that is at index 40, SOUNDG11 to SOUNDG19 must
    // be at 41 to 49, because SeriesGlyph later just adds the digit to the first index.
    const std::int16_t first = ItemIndexOf(library, LibraryTable::kSymbols, stem + '0');
    if (first < 0) {
        return -1;
    }
    for (int digit = 1; digit <= 9; ++digit) {
        if (ItemIndexOf(library, LibraryTable::kSymbols, stem + static_cast<char>('0' + digit)) != first + digit) {
            return -1;
        }
    }
    return first;
}

std::int32_t AttributeCodeOf(const char* acronym) {
    const S57AttrDef* attribute = g_dictionary.AttributeCode(acronym);
    // An unknown acronym becomes code 0, which the attribute readers below pass on like any other
    // code.
    return attribute != nullptr ? attribute->code : 0;
}

}  // namespace

void InitConditionalSymbology() {
    // The settings are held by address, so later changes to them show at once. The indices and
    // class codes below are copies: after another library or dictionary is loaded, this function
    // must run again.
    table.settings = &g_displaySettings;
    for (int series = 0; series < kGlyphSeriesCount; ++series) {
        table.series[series] = SeriesStart(g_presentationLibrary, kSeriesNames[series]);
    }
    for (int prefix = 0; prefix < kPrefixGlyphCount; ++prefix) {
        table.prefixes[prefix] = ItemIndexOf(g_presentationLibrary, LibraryTable::kSymbols, kPrefixNames[prefix]);
    }
    table.classDRGARE = g_dictionary.ClassCode("DRGARE");
    table.classDEPARE = g_dictionary.ClassCode("DEPARE");
    table.classCOALNE = g_dictionary.ClassCode("COALNE");
    table.classOBSTRN = g_dictionary.ClassCode("OBSTRN");
    table.classUWTROC = g_dictionary.ClassCode("UWTROC");
}

const ConditionalSymbologyTable& CsTable() noexcept { return table; }

const DisplaySettings& CsSettings() noexcept {
    // Before initialisation the pointer is null; the fallback is the same object that
    // initialisation would set.
    return table.settings != nullptr ? *table.settings : g_displaySettings;
}

std::int16_t ColourIndex(const char* colour) { return ColorIndexOf(g_presentationLibrary, colour); }

std::unique_ptr<InstBS> MakeSymbol(const char* name) {
    const std::int16_t index = ItemIndexOf(g_presentationLibrary, LibraryTable::kSymbols, name);
    // Null takes the place of an instruction with index -1. AppendIf drops it, so a procedure can
    // chain the two calls without testing the name itself.
    if (index < 0) {
        return nullptr;
    }
    auto symbol = std::make_unique<InstSY>();
    symbol->symbol = index;
    return symbol;
}

std::unique_ptr<InstBS> MakeLineStyle(std::uint8_t dash, std::uint8_t width, const char* colour) {
    const std::int16_t index = ColourIndex(colour);
    if (index < 0) {
        return nullptr;
    }
    auto line = std::make_unique<InstLS>();
    line->dash = dash;
    line->width = width;
    // The line keeps a colour index, not RGB values, so no colour scheme is fixed here.
    line->color = index;
    return line;
}

std::unique_ptr<InstBS> MakeComplexLine(const char* linestyle) {
    const std::int16_t index = ItemIndexOf(g_presentationLibrary, LibraryTable::kLinestyles, linestyle);
    if (index < 0) {
        return nullptr;
    }
    auto line = std::make_unique<InstLC>();
    line->linestyle = index;
    return line;
}

std::unique_ptr<InstBS> MakeAreaColour(const char* colour) {
    const std::int16_t index = ColourIndex(colour);
    if (index < 0) {
        return nullptr;
    }
    auto fill = std::make_unique<InstAC>();
    fill->color = index;
    fill->alpha = 255;
    return fill;
}

std::unique_ptr<InstBS> MakeAreaPattern(const char* pattern) {
    const std::int16_t index = ItemIndexOf(g_presentationLibrary, LibraryTable::kPatterns, pattern);
    if (index < 0) {
        return nullptr;
    }
    auto fill = std::make_unique<InstAP>();
    fill->pattern = index;
    return fill;
}

void AppendIf(InstList& list, std::unique_ptr<InstBS> instruction) {
    if (instruction != nullptr) {
        list.push_back(std::move(instruction));
    }
}

void DeleteInstList(std::unique_ptr<InstList> list) noexcept {
    if (list != nullptr) {
        // This frees the instructions; the list object itself goes when the parameter is
        // destroyed.
        FreeInstList(*list);
    }
}

void SortByDrawCategory(InstList& list) {
    std::sort(list.begin(), list.end(), [](const std::unique_ptr<InstBS>& a, const std::unique_ptr<InstBS>& b) {
        return InstDrawCategory(*a) < InstDrawCategory(*b);
    });
}

InstList CloneAll(const InstList& instructions) {
    InstList copies;
    copies.reserve(instructions.size());
    for (const auto& instruction : instructions) {
        // Instructions have a single owner, so a second list needs clones. Entries must not be
        // null, which AppendIf ensures for lists built through it.
        copies.push_back(instruction->Clone());
    }
    return copies;
}

bool HasLowAccuracyEdge(const OECFile::LineData& edges) noexcept {
    for (std::int32_t edge = 0; edge < edges.edgeCount; ++edge) {
        // Only the low four bits count: 0x24, a reversed edge with value 4, is of low accuracy,
        // while 0x21 is not. A feature without edges gives false.
        if (IsLowAccuracy(edges.EdgeFlag(edge))) {
            return true;
        }
    }
    return false;
}

IntAttribute CurrentAttrInt(const char* acronym) {
    IntAttribute attribute;
    bool isNull = true;
    attribute.present = g_currentFeature.GetAttrInt(AttributeCodeOf(acronym), attribute.value, isNull);
    // An absent attribute leaves both flags false, an empty one sets only `present`, and a filled
    // one sets both.
    attribute.hasValue = attribute.present && !isNull;
    return attribute;
}

bool CurrentAttrReal(const char* acronym, double& value) {
    bool isNull = true;
    // The null flag is looked at only after the read has succeeded; `value` is meaningful only
    // when the result is true.
    return CurrentFeatureAttrDouble(acronym, value, isNull) && !isNull;
}

bool ListAttribute::HasAny(std::initializer_list<int> values) const noexcept {
    // Has refuses values outside 0..31, so such a value simply never matches; an empty list gives
    // false.
    return std::any_of(values.begin(), values.end(), [this](int value) { return Has(value); });
}

ListAttribute CurrentAttrList(const char* acronym) {
    ListAttribute attribute;
    attribute.present = CurrentFeatureAttrList(AttributeCodeOf(acronym), attribute.flags);
    return attribute;
}

std::string CurrentAttrText(const char* acronym) {
    std::string text;
    g_currentFeature.GetAttrText(AttributeCodeOf(acronym), text);
    return text;
}

// --- EdgeLook ---------------------------------------------------------------------------------

EdgeLook::EdgeLook(DrawListContext& context, InstList instructions) : context_(context) {
    // An empty look leaves `list_` null, the state that both register methods test before doing
    // anything.
    if (instructions.empty()) {
        return;
    }
    fresh_ = std::make_unique<InstList>(std::move(instructions));
    list_ = context_.FindInstructionList(*fresh_);
    if (list_ != nullptr) {
        // An equal list is already interned, so this copy is not needed. The null `fresh_` then
        // tells Finish that there is nothing to settle.
        DeleteInstList(std::move(fresh_));
    } else {
        list_ = fresh_.get();
    }
}

// Covers callers that leave early; after an explicit Finish it finds `fresh_` null and does
// nothing.
EdgeLook::~EdgeLook() { Finish(); }

bool EdgeLook::RegisterEdge(const OECFile::LineData& edges, std::int32_t edge, std::uint8_t areaFlag,
                            std::uint8_t priority, std::int32_t recordOffset) {
    if (list_ == nullptr) {
        return false;
    }
    const OecEdgeRef run = edges.EdgeRef(edge);
    const std::uint8_t reversed = (edges.EdgeFlag(edge) & kEdgeReversed) != 0 ? 1 : 0;
    // The call stands apart from the `||` below: placed behind `accepted_` there, it would be
    // skipped once one edge had been accepted.
    const bool added = context_.AddItem(run.offset, run.size, areaFlag, reversed, priority, list_, recordOffset);
    // One accepted edge is enough, and a later refusal must not clear the flag, or Finish would
    // delete a list that a registered item still points to.
    accepted_ = accepted_ || added;
    return added;
}

bool EdgeLook::RegisterFeatureEdges(std::uint8_t primitive, std::uint8_t areaFlag, std::uint8_t priority) {
    if (list_ == nullptr) {
        return false;
    }
    const bool added = context_.AddFeatureEdges(primitive, areaFlag, priority, list_, 0);
    accepted_ = accepted_ || added;
    return added;
}

void EdgeLook::Finish() {
    if (fresh_ == nullptr) {
        return;
    }
    if (accepted_) {
        // Ownership goes to the context because accepted items already hold this list's address.
        // `list_` stays set, so Empty() remains false.
        context_.InternInstructionList(std::move(fresh_));
    } else {
        DeleteInstList(std::move(fresh_));
        // Without this, an edge registered after Finish would receive the address of the deleted
        // list; with null the register methods return false.
        list_ = nullptr;
    }
}

}  // namespace Tavrik
