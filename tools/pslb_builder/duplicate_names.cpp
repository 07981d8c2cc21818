// Choosing one definition per name.
#include "tools/pslb_builder/duplicate_names.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace Tavrik::PslbBuilder {
namespace {

// Point symbols for which the default source gives a drawing and a picture of the same symbol: the
// paper chart's outline, and the full chart's coloured picture of it (or an older picture with the
// same meaning). The drawing is kept.
constexpr const char* kDrawingBesidePicture[] = {
    "ACHARE51", "BCNGEN01", "BCNLTC01", "BCNSTK02", "BCNTOW01", "BOYBAR01", "BOYCON01", "BOYGEN03", "BOYMOR01",
    "BOYMOR03", "BOYPIL01", "BOYSPH01", "BOYSPR01", "BOYSUP01", "BOYSUP02", "BOYSUP03", "CAIRNS01", "DAYSQR01",
    "DAYSQR21", "DAYTRI01", "DAYTRI05", "DAYTRI21", "DAYTRI25", "LITFLT01", "LITVES01", "NOTBRD11", "PILBOP02",
    "PRICKE03", "PRICKE04", "QUAPOS01", "SOUNDGC2", "TOWERS01", "TOWERS02", "TOWERS03", "TOWERS12", "TOWERS15",
};

struct Choice {
    const char* name;
    std::size_t kept;  // the kept one's place among the name's different definitions, from 1
};

// Point symbols whose definitions in the default source are different symbols, or two drawings of
// one, and the definition S-52 4.0 means by the name.
constexpr Choice kChoices[] = {
    // S-52's radio tower; the picture is a white tower, which only the file's own look-up entries
    // for white towers name (the chart service answers S-52's entries for those features instead).
    {"TOWERS05", 1},
    // The rescue station; the picture is a copy of the position-approximate mark.
    {"RSCSTA02", 1},
    // The swept sounding deeper than the safety depth; the picture is the shallow one (SOUNDSB1).
    {"SOUNDGB1", 1},
    // Two drawings of one shape: the second is S-52 4.0's one filled outline, the first fills it
    // in three pieces.
    {"DWRUTE51", 2},
    // Two drawings: the first has S-52 4.0's pivot and pen.
    {"LIGHTS82", 1},
    // Two drawings that differ in their pivots (and DIRBOY01 in its pen): the first is nearer S-52 4.0.
    {"DIRBOY01", 1},
    {"DIRBOYA1", 1},
    {"DIRBOYB1", 1},
};

std::string Describe(const std::vector<const SourceItem*>& definitions)
{
    std::string text;
    for (const SourceItem* item : definitions) {
        text += text.empty() ? " " : ", ";
        text += item->IsPicture() ? "a picture" : "a drawing";
        if (!item->description.empty()) text += " (\"" + item->description + "\")";
    }
    return text;
}

// The place, from 1, of the definition written down for a symbol name among its different
// definitions; 0 when none is written down or the written one is not there.
std::size_t ChosenPlace(const std::string& name, const std::vector<const SourceItem*>& definitions)
{
    if (std::find(std::begin(kDrawingBesidePicture), std::end(kDrawingBesidePicture), name) !=
        std::end(kDrawingBesidePicture)) {
        const auto drawings = std::count_if(definitions.begin(), definitions.end(),
                                            [](const SourceItem* item) { return !item->IsPicture(); });
        if (drawings != 1) return 0;
        const auto drawing = std::find_if(definitions.begin(), definitions.end(),
                                          [](const SourceItem* item) { return !item->IsPicture(); });
        return static_cast<std::size_t>(drawing - definitions.begin()) + 1;
    }
    for (const Choice& choice : kChoices) {
        if (name == choice.name) return choice.kept <= definitions.size() ? choice.kept : 0;
    }
    return 0;
}

}  // namespace

bool KeepOneDefinitionPerName(std::vector<SourceItem>& items, std::string& error)
{
    // The different definitions of each kind and name, each by its first copy, in source order.
    std::map<std::pair<ItemKind, std::string>, std::vector<const SourceItem*>> different;
    for (const SourceItem& item : items) {
        std::vector<const SourceItem*>& known = different[{item.kind, item.name}];
        if (std::none_of(known.begin(), known.end(), [&item](const SourceItem* other) { return *other == item; })) {
            known.push_back(&item);
        }
    }
    std::set<const SourceItem*> kept;
    for (const auto& [key, definitions] : different) {
        if (definitions.size() == 1) {
            kept.insert(definitions.front());
            continue;
        }
        const std::size_t place = key.first == ItemKind::kSymbol ? ChosenPlace(key.second, definitions) : 0;
        if (place == 0 || definitions[place - 1]->IsPicture()) {
            error = key.second + " stands for " + std::to_string(definitions.size()) +
                    " different definitions in the source:" + Describe(definitions) +
                    (place == 0 ? "; no choice between them is written down" : "; the one chosen is a picture");
            return false;
        }
        kept.insert(definitions[place - 1]);
    }
    std::vector<SourceItem> chosen;
    for (const SourceItem& item : items) {
        if (kept.contains(&item)) chosen.push_back(item);
    }
    items = std::move(chosen);
    return true;
}

}  // namespace Tavrik::PslbBuilder
