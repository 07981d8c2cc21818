// Converting one source definition.
#include "tools/pslb_builder/item_conversion.h"

#include <algorithm>

#include "tools/pslb_builder/hpgl_converter.h"

namespace Tavrik::PslbBuilder {
namespace {

// The overscale pattern is one vertical line 4 mm long. The renderer spaces pattern symbols by what
// they ink, but S-52 measures the spacing between symbol boxes, and OVERSC01's box is 9 mm wide in
// edition 4.0 (edition 3.2 gave it no width, which packed the lines into a solid grey fill over the
// chart it marks). Its lines therefore stand 9 mm apart, and run on unbroken from row to row.
constexpr const char* kOverscalePattern = "OVERSC01";
constexpr std::int16_t kOverscaleLineDistance = 900;

PatternFill FillOf(const SourceItem& item)
{
    PatternFill fill = item.fill;
    if (item.name == kOverscalePattern) {
        fill.horzMin = std::max(fill.horzMin, kOverscaleLineDistance);
        fill.horzMax = std::max(fill.horzMax, fill.horzMin);
    }
    return fill;
}

// The daymark symbols are outlines of the board's shape, drawn in magenta as every paper-chart aid
// is in S-52 4.0 (editions 3.2 and 4.0 alike). The default source draws the squares light green and
// the triangles light red whatever the daymark's own colours: a red square board or a green
// triangle would show in the colour of the other side of the channel.
struct ColourCorrection {
    const char* name;
    const char* colourRefs;
};
constexpr ColourCorrection kColourCorrections[] = {
    {"DAYSQR01", "ACHMGD"}, {"DAYSQR21", "ACHMGD"}, {"DAYTRI01", "ACHMGD"},
    {"DAYTRI05", "ACHMGD"}, {"DAYTRI21", "ACHMGD"}, {"DAYTRI25", "ACHMGD"},
};

SourceItem WithCorrectedColours(const SourceItem& item)
{
    SourceItem corrected = item;
    if (item.kind != ItemKind::kSymbol) return corrected;
    for (const ColourCorrection& correction : kColourCorrections) {
        if (item.name == correction.name) corrected.colorRefs = correction.colourRefs;
    }
    return corrected;
}

}  // namespace

std::unique_ptr<Symbol> MakeElement(ItemKind kind)
{
    switch (kind) {
    case ItemKind::kLinestyle: return std::make_unique<Linestyle>();
    case ItemKind::kPattern: return std::make_unique<Pattern>();
    default: return std::make_unique<Symbol>();
    }
}

bool ConvertItem(const SourceItem& source, std::unique_ptr<Symbol>& element, std::string& error)
{
    const SourceItem item = WithCorrectedColours(source);
    StrokeList strokes;
    if (!ConvertVectors(item, strokes, error)) return false;
    element = MakeElement(item.kind);
    element->SetName(item.name);
    element->SetPivot(static_cast<std::int16_t>(item.pivotX), static_cast<std::int16_t>(item.pivotY));
    for (auto& stroke : strokes) element->AddStroke(std::move(stroke));
    if (auto* pattern = dynamic_cast<Pattern*>(element.get())) pattern->SetFill(FillOf(item));
    return true;
}

}  // namespace Tavrik::PslbBuilder
