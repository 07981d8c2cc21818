// The source coordinate systems that the shapefile and AutoCAD import offers: named PROJ.4
// definitions read from the list document that the web host publishes ("/proj4/proj4.json", a
// JSON array of {"name", "proj4"} objects), with the user's choice. The import dialog owns one
// and shows it (names in its combo box, the custom definition in its edit).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Tavrik {

// The name of the last choice that stands for a typed definition.
inline constexpr std::string_view kCustomSystemName = "自定义";
// Configuration keys: the list document as last downloaded, and the last choice as compact JSON
// {"name": ..., "proj4": ...}.
inline constexpr std::string_view kListConfigKey = "proj4";
inline constexpr std::string_view kLastChoiceConfigKey = "ImportProj";

struct CoordinateSystemList {
    // Display order; a repeated name is listed each time.
    std::vector<std::string> names;
    // Name to definition; the first definition of a repeated name.
    std::map<std::string, std::string, std::less<>> definitions;
    // Index into names, -1 for no selection.
    int selected = -1;
    // A typed definition is chosen instead of a listed one.
    bool custom = false;
    std::string customDefinition;
    // Called after a completion changed the list or the choice, for the dialog to show it.
    std::function<void()> onChanged;

    void Clear();
};

// Appends the systems of a list document in order. A text that is not a JSON array adds
// nothing; an element that is not an object with the two texts ends the reading, keeping what
// came before it.
void ReadCoordinateSystemList(std::string_view document, CoordinateSystemList& list);

// Whether a document is a list worth caching: a JSON array of objects that each hold "name"
// and "proj4" as texts.
bool IsCoordinateSystemList(std::string_view document);

// The source check of an import: the definition to use (the typed one, or the first definition
// of the selected name) and the choice to remember under kLastChoiceConfigKey, compact JSON with
// "name" before "proj4". False, with both left alone, when no system is chosen: a custom choice
// with an empty definition, or no selected entry.
bool ChooseSourceSystem(const CoordinateSystemList& list, std::string& definition, std::string& choiceJson);

}  // namespace Tavrik
