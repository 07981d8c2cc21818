// The object-class filter; see object_filter.h.
#include "editing/object_filter.h"

#include <algorithm>

#include "core/code_page.h"
#include "store/s57_dictionary.h"

namespace {

using nlohmann::json;

// The filter compares in the ANSI code page, as the class names are stored there in the cells'
// attribute texts.
std::string ToAnsi(const std::string& utf8)
{
    // The text goes through UTF-16 on its way to the ANSI code page; in spite of the callee's
    // name, the code page argument makes the result ANSI and not UTF-8.
    return Tavrik::WideToUtf8(Tavrik::FromUtf8(utf8), Tavrik::kCodePageAnsi);
}

// The false passed to the parser turns its exceptions off, so bad text comes back as a discarded
// value and becomes nullopt here. The text "null" is valid JSON and yields a null value, so
// callers still have to check the type they need.
std::optional<json> ParseQuietly(const std::string& text)
{
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// Must hold before an element's "Name" is read as a string: indexing a const object by a missing
// key is undefined, and get throws on another type.
bool HasName(const json& element)
{
    return element.is_object() && element.contains("Name") && element["Name"].is_string();
}

}  // namespace

std::string UpperAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The json object keeps its keys sorted, so "Geometry" is written before "Name" whatever the order
// here: LNDARE with {1,1,1} dumps as {"Geometry":[1,1,1],"Name":"LNDARE"}.
json MakeFilterElement(const std::string& name, const std::array<int, 3>& geometry)
{
    return json{{"Name", name}, {"Geometry", json::array({geometry[0], geometry[1], geometry[2]})}};
}

std::optional<std::string> NormalizedObjectFilter(const std::string& stored)
{
    // An empty text keeps this empty array, so the loop below appends every default class to it.
    json value = json::array();
    if (!stored.empty()) {
        std::optional<json> parsed = ParseQuietly(stored);
        if (!parsed || parsed->is_null()) return std::nullopt;
        if (!parsed->is_array()) return parsed->dump();
        value = std::move(*parsed);
    }
    for (const char* name : kDefaultFilteredClasses) {
        // The comparison is exact and case-sensitive, unlike the one in ObjectFilterEntries::Find.
        const bool present = std::any_of(value.begin(), value.end(), [&](const json& element) {
            return HasName(element) && element["Name"].get_ref<const std::string&>() == name;
        });
        // Defaults go to the end, so stored elements keep their order and their precedence:
        // ObjectFilterRule lets the first matching element decide.
        if (!present) value.push_back(MakeFilterElement(name, {1, 1, 1}));
    }
    return value.dump();
}

std::optional<std::array<int, 3>> FilterGeometry(const json& element)
{
    if (!element.is_object() || !element.contains("Geometry")) return std::nullopt;
    const json& geometry = element["Geometry"];
    // Items after the third are ignored.
    if (!geometry.is_array() || geometry.size() < 3) return std::nullopt;
    std::array<int, 3> switches{};
    for (std::size_t i = 0; i < 3; ++i) {
        const json& item = geometry[i];
        if (item.is_boolean()) {
            switches[i] = item.get<bool>() ? 1 : 0;
        } else if (item.is_number()) {
            // Truncated like the integer conversion of any JSON number; far outside int it is
            // simply not 1.
            const double number = item.get<double>();
            // The range test comes before the cast because converting a double outside int is
            // undefined. 1.9 becomes 1 and 0.4 becomes 0, while 2 and 300 fail the test and become
            // 0.
            switches[i] = number >= -2.0 && number < 2.0 ? static_cast<int>(number) : 0;
        } else {
            return std::nullopt;
        }
    }
    return switches;
}

std::u16string FilterEntryText(const json& element)
{
    const std::string name = HasName(element) ? element["Name"].get<std::string>() : std::string();
    // Unusable geometry counts as three zeros here, so such an element is still listed, by its
    // name alone.
    const std::array<int, 3> switches = FilterGeometry(element).value_or(std::array<int, 3>{});
    static const char* const kKindNames[] = {"点", "线", "面"};
    std::string kinds;
    for (std::size_t i = 0; i < 3; ++i) {
        if (switches[i] == 0) continue;
        if (!kinds.empty()) kinds += ",";
        kinds += kKindNames[i];
    }
    return Tavrik::FromUtf8(kinds.empty() ? name : name + ",几何类型为:" + kinds);
}

ObjectFilterRule::ObjectFilterRule(const std::string& text)
{
    // Each early return leaves elements_ empty, which is what Active() reports as no filter.
    if (text.empty()) return;
    const std::optional<json> parsed = ParseQuietly(text);
    if (!parsed || !parsed->is_array()) return;
    for (const json& element : *parsed) {
        const std::optional<std::array<int, 3>> geometry = FilterGeometry(element);
        // A malformed element is one the program never writes; it filters nothing.
        if (!HasName(element) || !geometry) continue;
        // The name is converted and upper-cased once here, so that matching needs only substring
        // searches. Stored order is kept because it decides precedence.
        elements_.push_back({UpperAscii(ToAnsi(element["Name"].get<std::string>())), *geometry});
    }
}

bool ObjectFilterRule::IsFilteredOut(const std::string& acronym, const std::string& chineseNameUtf8,
                                     std::uint8_t kind) const
{
    // Keeps the index kind - 1 within 0 to 2; a class of any other kind is never filtered.
    if (kind < 1 || kind > 3) return false;
    const std::string chinese = chineseNameUtf8.empty() ? std::string() : ToAnsi(chineseNameUtf8);
    for (const Element& element : elements_) {
        const bool applies = acronym.find(element.name) != std::string::npos ||
                             (!chinese.empty() && chinese.find(element.name) != std::string::npos);
        // The search ends at the first match even when its switch is off. With DEPARE [0,0,1]
        // before DEP [1,1,1], a DEPARE point is kept and the second element is not consulted.
        if (applies) return element.geometry[kind - 1] == 1;
    }
    return false;
}

bool ObjectFilterRule::IsFilteredOut(std::int32_t classCode, std::uint8_t kind) const
{
    const Tavrik::S57ClassDef* definition = Tavrik::g_dictionary.FindClass(classCode);
    // A class code the dictionary does not know is kept in the results.
    if (definition == nullptr) return false;
    const auto chinese = definition->names.find("zh_CN");
    return IsFilteredOut(definition->acronym, chinese != definition->names.end() ? chinese->second : std::string(),
                         kind);
}

IdentifyClassFilter ObjectFilterRule::KeepFunction() const
{
    if (!Active()) return {};
    // The lambda holds its own copy of the rule, so it may outlive this object. It turns the sense
    // round: true means keep.
    return [rule = *this](std::int32_t classCode, std::uint8_t kind) { return !rule.IsFilteredOut(classCode, kind); };
}

ObjectFilterEntries ObjectFilterEntries::Parse(const std::string& text)
{
    ObjectFilterEntries entries;
    if (text.empty()) return entries;
    std::optional<json> parsed = ParseQuietly(text);
    if (!parsed || !parsed->is_array()) return entries;
    // Malformed elements are kept too, so list positions match the stored array and Text writes
    // them back.
    for (json& element : *parsed) entries.elements.push_back(std::move(element));
    return entries;
}

// Compares whole names, not pieces as the search rule does, and returns the first match.
std::int32_t ObjectFilterEntries::Find(const std::string& name) const
{
    const std::string wanted = UpperAscii(name);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (HasName(elements[i]) && UpperAscii(elements[i]["Name"].get<std::string>()) == wanted)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t ObjectFilterEntries::Put(std::int32_t position, json element)
{
    // Any position outside the list appends, not just -1: position 7 with three elements adds a
    // fourth and returns 3.
    if (position >= 0 && static_cast<std::size_t>(position) < elements.size()) {
        elements[static_cast<std::size_t>(position)] = std::move(element);
        return position;
    }
    elements.push_back(std::move(element));
    return static_cast<std::int32_t>(elements.size() - 1);
}

void ObjectFilterEntries::Erase(std::int32_t position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= elements.size()) return;
    // Elements behind the erased one move down by one, so positions held by the caller must be
    // looked up again.
    elements.erase(elements.begin() + position);
}

std::string ObjectFilterEntries::Text() const
{
    if (elements.empty()) return {};
    return json(elements).dump();
}
