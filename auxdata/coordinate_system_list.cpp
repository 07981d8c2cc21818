/*
 * Reads the published list into names and definitions and turns the user's choice into a
 * definition plus the JSON to remember. Reading and checking use the same element test but differ
 * on a bad element: the reader keeps what came before it, the check refuses the whole document.
 * Reading appends, so a list that is to be replaced needs Clear first.
 */
#include "auxdata/coordinate_system_list.h"

#include <nlohmann/json.hpp>

namespace Tavrik {

namespace {

nlohmann::json Parsed(std::string_view document) {
    return nlohmann::json::parse(document, nullptr, false);
}

bool IsListElement(const nlohmann::json& element) {
    if (!element.is_object()) return false;
    const auto name = element.find("name");
    const auto proj4 = element.find("proj4");
    return name != element.end() && name->is_string() && proj4 != element.end() && proj4->is_string();
}

}  // namespace

// Drops the listed systems and the selection but keeps the custom choice, its typed definition and
// onChanged.
void CoordinateSystemList::Clear() {
    names.clear();
    definitions.clear();
    selected = -1;
}

void ReadCoordinateSystemList(std::string_view document, CoordinateSystemList& list) {
    const nlohmann::json value = Parsed(document);
    if (!value.is_array()) return;
    for (const nlohmann::json& element : value) {
        if (!IsListElement(element)) return;
        const std::string& name = element["name"].get_ref<const std::string&>();
        // emplace does not overwrite, while the name is listed each time. With "A" given twice,
        // names holds two entries and definitions one, so selecting either entry yields the first
        // definition.
        list.definitions.emplace(name, element["proj4"].get<std::string>());
        list.names.push_back(name);
    }
}

// An empty array passes, since no element fails the test.
bool IsCoordinateSystemList(std::string_view document) {
    const nlohmann::json value = Parsed(document);
    if (!value.is_array()) return false;
    for (const nlohmann::json& element : value)
        if (!IsListElement(element)) return false;
    return true;
}

bool ChooseSourceSystem(const CoordinateSystemList& list, std::string& definition, std::string& choiceJson) {
    std::string name;
    std::string chosen;
    if (list.custom) {
        if (list.customDefinition.empty()) return false;
        name = kCustomSystemName;
        chosen = list.customDefinition;
    } else {
        // Catches no selection (-1) as well as an index left over from a longer list.
        if (list.selected < 0 || static_cast<std::size_t>(list.selected) >= list.names.size()) return false;
        name = list.names[static_cast<std::size_t>(list.selected)];
        const auto found = list.definitions.find(name);
        if (found != list.definitions.end()) chosen = found->second;
    }
    nlohmann::ordered_json choice;
    choice["name"] = name;
    choice["proj4"] = chosen;
    // The choice already holds its own copy of the text, so `chosen` can be moved from here. Both
    // outputs are written only after the checks that return false.
    definition = std::move(chosen);
    choiceJson = choice.dump();
    return true;
}

}  // namespace Tavrik
