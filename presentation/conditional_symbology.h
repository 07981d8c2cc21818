// What the conditional symbology procedures share: the table of symbol indices and class codes
// cached at start-up, attribute access on the current feature, small constructors of
// instructions by name, edge accuracy, ordering by drawing category, and the protocol by which a
// line look is interned and its edges registered with the draw list.
//
// A rule hands its choice of symbols to a procedure through its CS instruction; the procedures
// (cs_*.h) turn the current feature's attributes, the display settings and the neighbourhood
// facts the import stored with the feature into ordinary instructions. Every procedure makes an
// instruction only when its name resolves in the presentation library: an unknown name adds
// nothing and the rest of the procedure goes on. All of them run on the drawing thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "presentation/draw_list_context.h"
#include "presentation/inst_list.h"
#include "store/oec_file.h"

namespace Tavrik {

class DisplaySettings;

// CS procedure codes that reach a procedure.
enum CsCode : std::uint8_t {
    kCsDEPARE = 3,
    kCsDEPCNT = 4,
    kCsLIGHTS = 7,
    kCsOBSTRN = 9,
    kCsQUAPOS = 12,
    kCsRESARE = 15,
    kCsRESTRN = 16,
    kCsSLCONS = 19,
    kCsSYMINS = 23,
    kCsTOPMAR = 24,
    kCsWRECKS = 28,
};

// The digit glyph series, each ten symbols at consecutive indices in digit order.
enum GlyphSeries : int {
    kSOUNDG00, kSOUNDG10, kSOUNDG20, kSOUNDG30, kSOUNDG40, kSOUNDG50,
    kSOUNDS00, kSOUNDS10, kSOUNDS20, kSOUNDS30, kSOUNDS40, kSOUNDS50,
    kSAFCON00, kSAFCON10, kSAFCON20, kSAFCON50, kSAFCON60,
    kGlyphSeriesCount
};

// Single glyphs: sounding prefixes.
enum PrefixGlyph : int { kSOUNDGB1, kSOUNDGC2, kSOUNDSA1, kSOUNDSB1, kSOUNDSC2, kPrefixGlyphCount };

struct ConditionalSymbologyTable {
    const DisplaySettings* settings = nullptr;
    // Index of each series' first symbol; -1 when the library lacks any of its ten symbols or
    // does not keep them in one run, so that a digit never names an unrelated symbol.
    std::int16_t series[kGlyphSeriesCount] = {};
    std::int16_t prefixes[kPrefixGlyphCount] = {};
    std::int32_t classDRGARE = 0;
    std::int32_t classDEPARE = 0;
    std::int32_t classCOALNE = 0;
    std::int32_t classOBSTRN = 0;
    std::int32_t classUWTROC = 0;
};

// Fills the table from g_presentationLibrary and g_dictionary; called once both are loaded,
// before any drawing. Without it every glyph series is missing and no class code matches.
void InitConditionalSymbology();
const ConditionalSymbologyTable& CsTable() noexcept;
const DisplaySettings& CsSettings() noexcept;

// The glyph of `digit` (0..9) in a series whose first index is `first`; -1 when it is missing.
inline std::int16_t SeriesGlyph(std::int16_t first, int digit) noexcept {
    return first < 0 ? std::int16_t{-1} : static_cast<std::int16_t>(first + digit);
}

// --- Instructions by name: null when the name does not resolve -------------------------------
std::unique_ptr<InstBS> MakeSymbol(const char* name);
std::unique_ptr<InstBS> MakeLineStyle(std::uint8_t dash, std::uint8_t width, const char* colour);
std::unique_ptr<InstBS> MakeComplexLine(const char* linestyle);
std::unique_ptr<InstBS> MakeAreaColour(const char* colour);
std::unique_ptr<InstBS> MakeAreaPattern(const char* pattern);
std::int16_t ColourIndex(const char* colour);

// Appends `instruction` when it is not null.
void AppendIf(InstList& list, std::unique_ptr<InstBS> instruction);

// Deletes a heap list with its instructions.
void DeleteInstList(std::unique_ptr<InstList> list) noexcept;

// Sorts by drawing category, ascending (order within a category is not defined).
void SortByDrawCategory(InstList& list);

// --- Edge accuracy ----------------------------------------------------------------------------
// Low four bits of an edge or point flags byte in 2..9: a low-accuracy position.
constexpr bool IsLowAccuracy(std::uint8_t flags) noexcept {
    const int quapos = flags & 0x0F;
    return quapos >= 2 && quapos <= 9;
}
// True when any edge of the table is of low accuracy, whatever its other bits.
bool HasLowAccuracyEdge(const OECFile::LineData& edges) noexcept;

inline constexpr std::uint8_t kEdgeNotDrawn = 0x10;
inline constexpr std::uint8_t kEdgeReversed = 0x20;
inline constexpr std::uint8_t kAreaEdgeNotDrawn = 0x80;

// --- Attributes of the current feature, by acronym --------------------------------------------
struct IntAttribute {
    bool present = false;   // the feature has the attribute, maybe empty
    bool hasValue = false;  // present and not empty
    std::int32_t value = 0; // 0 unless hasValue
};
IntAttribute CurrentAttrInt(const char* acronym);
// True, with `value`, when the attribute is present and not empty.
bool CurrentAttrReal(const char* acronym, double& value);

struct ListAttribute {
    bool present = false;
    std::uint8_t flags[32] = {};

    bool Has(int value) const noexcept { return value >= 0 && value < 32 && flags[value] != 0; }
    bool HasAny(std::initializer_list<int> values) const noexcept;
};
ListAttribute CurrentAttrList(const char* acronym);
// The value bytes; empty when absent.
std::string CurrentAttrText(const char* acronym);

// Two values within 1e-6 count as equal in every test of the procedures.
inline constexpr double kCsTolerance = 1e-6;
inline bool NearlyEqual(double a, double b) noexcept { return (a > b ? a - b : b - a) <= kCsTolerance; }

// --- One line look registered with the draw list -----------------------------------------------
// Holds the list of one look from its building to the end of its registrations. The list is
// matched against the interned lists when it is made; at the end (Finish or destruction) a new
// list is interned when a registration accepted it and deleted otherwise, so an edge never
// points to a list that is freed before the draw list is reset. An empty look registers nothing.
class EdgeLook {
public:
    EdgeLook(DrawListContext& context, InstList instructions);
    ~EdgeLook();
    EdgeLook(const EdgeLook&) = delete;
    EdgeLook& operator=(const EdgeLook&) = delete;

    bool Empty() const noexcept { return list_ == nullptr; }
    // AddItem for one edge of `edges` (area flag, direction from the flags byte).
    bool RegisterEdge(const OECFile::LineData& edges, std::int32_t edge, std::uint8_t areaFlag, std::uint8_t priority,
                      std::int32_t recordOffset = 0);
    // AddFeatureEdges over the current feature's edges.
    bool RegisterFeatureEdges(std::uint8_t primitive, std::uint8_t areaFlag, std::uint8_t priority);
    void Finish();

private:
    DrawListContext& context_;
    std::unique_ptr<InstList> fresh_;   // owned until interned or deleted
    const InstList* list_ = nullptr;    // what the edges get: `fresh_` or an interned list
    bool accepted_ = false;
};

// Copies of the instructions, in order.
InstList CloneAll(const InstList& instructions);

}  // namespace Tavrik
