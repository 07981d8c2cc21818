// Putting the presentation library together.
#include "tools/pslb_builder/library_assembly.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "tools/pslb_builder/colour_table_file.h"
#include "tools/pslb_builder/digit_glyphs.h"
#include "tools/pslb_builder/duplicate_names.h"
#include "tools/pslb_builder/item_conversion.h"
#include "tools/pslb_builder/item_order.h"
#include "tools/pslb_builder/picked_definitions.h"

namespace Tavrik::PslbBuilder {
namespace {

// Definitions of one kind by name, remembering the order in which names first came.
class Catalogue {
public:
    // The first definition of a name wins; a later one is destroyed without a message, so callers
    // that care about differences must compare before adding.
    void Add(std::unique_ptr<Symbol> element)
    {
        if (byName_.contains(element->Name())) return;
        order_.push_back(element->Name());
        byName_.emplace(element->Name(), std::move(element));
    }
    bool Has(const std::string& name) const { return byName_.contains(name); }
    const Symbol* Find(const std::string& name) const
    {
        const auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : it->second.get();
    }
    // Passes ownership to the caller, or gives null when the name is absent or already taken. The
    // name stays in order_, so a loop over Order() may take elements as it goes, but has to expect
    // null.
    std::unique_ptr<Symbol> Take(const std::string& name)
    {
        const auto it = byName_.find(name);
        if (it == byName_.end()) return nullptr;
        std::unique_ptr<Symbol> element = std::move(it->second);
        byName_.erase(it);
        return element;
    }
    const std::vector<std::string>& Order() const noexcept { return order_; }

private:
    std::vector<std::string> order_;
    std::map<std::string, std::unique_ptr<Symbol>> byName_;
};

// One catalogue per kind, so a symbol and a pattern may share a name without clashing.
struct Catalogues {
    Catalogue symbols;
    Catalogue linestyles;
    Catalogue patterns;

    Catalogue& Of(ItemKind kind)
    {
        return kind == ItemKind::kLinestyle ? linestyles : kind == ItemKind::kPattern ? patterns : symbols;
    }
};

// Stops at the first definition that does not convert. Duplicates must be settled beforehand by
// KeepOneDefinitionPerName, since Add would silently keep the first.
bool ConvertAll(const std::vector<SourceItem>& items, Catalogues& out, std::string& error)
{
    for (const SourceItem& item : items) {
        // A picture has nothing the library could draw; a name that only a picture gives is left
        // to the build's own files.
        if (item.IsPicture()) continue;
        std::unique_ptr<Symbol> element;
        if (!ConvertItem(item, element, error)) return false;
        out.Of(item.kind).Add(std::move(element));
    }
    return true;
}

// Compares what WriteJson writes for each element, so differences in the layout or key order of
// the files they were read from do not count.
bool SameDefinition(const Symbol& a, const Symbol& b)
{
    nlohmann::json first;
    nlohmann::json second;
    a.WriteJson(first);
    b.WriteJson(second);
    return first == second;
}

using KindAndName = std::pair<ItemKind, std::string>;

// Adds the definitions of one file of the build's own, and to `replacing` those marked to take the
// place of the source's. A name that one of these files already gives for another definition of
// the same kind is refused, as in a source.
bool ReadExtras(const std::string& path, Catalogues& out, std::set<KindAndName>& replacing, std::string& error)
{
    std::ifstream in(path);
    // With exceptions turned off, a missing or malformed file gives a discarded value, which is no
    // object and so ends in the error below.
    const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (!document.is_object()) {
        error = path + ": not a JSON object";
        return false;
    }
    const std::pair<const char*, ItemKind> sections[] = {
        {"symbols", ItemKind::kSymbol}, {"linestyles", ItemKind::kLinestyle}, {"patterns", ItemKind::kPattern}};
    for (const auto& [key, kind] : sections) {
        // A file need not have all three sections.
        if (!document.contains(key)) continue;
        if (!document[key].is_array()) {
            error = path + ": \"" + key + "\" is not an array";
            return false;
        }
        for (const nlohmann::json& object : document[key]) {
            std::unique_ptr<Symbol> element = MakeElement(kind);
            if (!element->ReadJson(object)) {
                error = path + ": a definition in \"" + key + "\" does not read: " + object.dump().substr(0, 80);
                return false;
            }
            if (object.contains(kReplacingKey)) {
                if (!object[kReplacingKey].is_boolean()) {
                    error = path + ": \"" + kReplacingKey + "\" of " + element->Name() + " is not true or false";
                    return false;
                }
                // The kind is part of the entry, so a replacing pattern does not remove a symbol
                // of the same name from the source.
                if (object[kReplacingKey].get<bool>()) replacing.insert({kind, element->Name()});
            }
            // The catalogue is shared by all the extras files, so this also finds a clash between
            // two files. An equal copy passes, and Add then drops it.
            const Symbol* known = out.Of(kind).Find(element->Name());
            if (known != nullptr && !SameDefinition(*known, *element)) {
                error = path + ": " + element->Name() + " stands for 2 different definitions in the build's own files";
                return false;
            }
            out.Of(kind).Add(std::move(element));
        }
    }
    return true;
}

// The digit glyphs of one series: the source's when it has the whole series, else drawn here.
bool TakeGlyphSeries(const GlyphSeries& series, Catalogue& source, std::vector<std::unique_ptr<Symbol>>& glyphs,
                 std::string& error)
{
    const std::vector<std::string> names = GlyphNames(series);
    // A series is taken whole or not at all, so its digits never mix glyphs from the source with
    // glyphs drawn here.
    bool complete = true;
    for (const std::string& name : names) complete = complete && source.Has(name);
    if (complete) {
        for (const std::string& name : names) glyphs.push_back(source.Take(name));
        return true;
    }
    // Removes what the source has of an incomplete series. If it had nine of ten names, those nine
    // would otherwise be appended later as ordinary symbols, and the drawn glyphs would meet names
    // already in the container.
    for (const std::string& name : names) source.Take(name);
    for (const SourceItem& item : GlyphSeriesItems(series)) {
        std::unique_ptr<Symbol> glyph;
        if (!ConvertItem(item, glyph, error)) return false;
        glyphs.push_back(std::move(glyph));
    }
    return true;
}

// The name is copied first because the element is moved away before the error message needs it.
bool Append(Symbols& container, std::unique_ptr<Symbol> element, std::string& error)
{
    const std::string name = element->Name();
    if (container.Append(std::move(element))) return true;
    error = "cannot add " + name;
    return false;
}

// Appends, in this order, the names of `first`, then the rest of the source, then the rest of the
// extras. Every name of `first` must be in one of them.
bool AppendOrdered(Symbols& container, const std::vector<std::string>& first, Catalogue& source, Catalogue& extras,
                   std::string& error)
{
    // The source goes first. When both have the name, the copy in the extras stays behind and is
    // passed over in the loop below.
    for (const std::string& name : first) {
        std::unique_ptr<Symbol> element = source.Has(name) ? source.Take(name) : extras.Take(name);
        if (!element) {
            error = "no definition of " + name;
            return false;
        }
        if (!Append(container, std::move(element), error)) return false;
    }
    for (Catalogue* catalogue : {&source, &extras}) {
        for (const std::string& name : catalogue->Order()) {
            std::unique_ptr<Symbol> element = catalogue->Take(name);
            // The element is null for names already placed by the loop above. The IndexOf test
            // makes the source win: an extra whose name is already in the container is dropped
            // here, not reported as an error.
            if (element && container.IndexOf(name) < 0 && !Append(container, std::move(element), error)) return false;
        }
    }
    return true;
}

// Symbol calls are looked up among the library's point symbols whichever container is being
// checked, so this may run only once the symbols are complete.
bool CheckReferences(const Symbols& container, const PresentationLibrary& library, std::string& error)
{
    const ColorTable& colours = library.GetColorTable();
    for (std::int32_t i = 0; i < container.Count(); ++i) {
        const Symbol* element = container.At(i);
        for (const auto& stroke : element->Strokes()) {
            // A path whose pen and brush share a colour has that token looked up once.
            std::set<std::string> tokens;
            if (const auto* path = dynamic_cast<const SkPath*>(stroke.get())) {
                if (path->GetPen()) tokens.insert(path->GetPen()->color);
                if (path->GetBrush()) tokens.insert(path->GetBrush()->color);
            } else if (const auto* call = dynamic_cast<const SkSC*>(stroke.get())) {
                if (library.GetSymbols().IndexOf(call->SymbolName()) < 0) {
                    error = element->Name() + " calls the missing symbol " + call->SymbolName();
                    return false;
                }
            }
            for (const std::string& token : tokens) {
                if (colours.IndexOf(token) < 0) {
                    error = element->Name() + " uses the unknown colour " + token;
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace

// Sources are read and converted into catalogues first, then moved into the library in container
// order, and references are checked last. A failure on the way leaves the library partly filled,
// so callers must not use it after false.
bool AssembleLibrary(const AssemblyInput& input, PresentationLibrary& library, std::string& error)
{
    library.Clear();
    // Choosing among duplicates removes items, and the input is const, so a copy is worked on.
    std::vector<SourceItem> items = input.items;
    Catalogues source;
    Catalogues extras;
    if (!KeepOneDefinitionPerName(items, error) ||
        !ReadColourTableFile(input.colourTablePath, library.GetColorTable(), error) ||
        !ConvertAll(items, source, error)) {
        return false;
    }
    std::set<KindAndName> replacing;
    for (const std::string& path : input.extrasPaths) {
        if (!ReadExtras(path, extras, replacing, error)) return false;
    }
    // Removing the source's definition lets the extra take its place, since the source would
    // otherwise win. This must follow the reading of all extras and precede any appending. A mark
    // for a name the source lacks has no effect.
    for (const auto& [kind, name] : replacing) source.Of(kind).Take(name);
    library.SetVersion(kContainerVersion);

    std::vector<std::unique_ptr<Symbol>> glyphs;
    // The glyphs leave the source catalogue before its other symbols are appended, which keeps
    // each series together behind them instead of scattered in source order.
    for (const auto& series : DigitGlyphSeries()) {
        if (!TakeGlyphSeries(series, source.symbols, glyphs, error)) return false;
    }
    Symbols& symbols = library.GetSymbols();
    for (const std::string& name : source.symbols.Order()) {
        std::unique_ptr<Symbol> element = source.symbols.Take(name);
        if (element && !Append(symbols, std::move(element), error)) return false;
    }
    for (auto& glyph : glyphs) {
        if (!Append(symbols, std::move(glyph), error)) return false;
    }
    // The source's symbols are already in the container, so the extras stand in for both
    // catalogues. The first pass takes everything, and the second finds only null.
    if (!AppendOrdered(symbols, {}, extras.symbols, extras.symbols, error) ||
        !AppendOrdered(library.GetLinestyles(), ShippedLinestyleOrder(), source.linestyles, extras.linestyles,
                       error) ||
        !AppendOrdered(library.GetPatterns(), ShippedPatternOrder(), source.patterns, extras.patterns, error)) {
        return false;
    }
    // A line style or pattern may call any point symbol, and a symbol may call one that comes
    // later, so the checks wait until all three containers are filled.
    return CheckReferences(library.GetSymbols(), library, error) &&
           CheckReferences(library.GetLinestyles(), library, error) &&
           CheckReferences(library.GetPatterns(), library, error);
}

}  // namespace Tavrik::PslbBuilder
