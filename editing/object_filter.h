// The object-class filter: which object classes, per geometry kind, the identify search leaves
// out. It is the configuration value "ObjectFilter", local to the machine: a compact JSON array of
// {"Geometry": [points, lines, areas], "Name": class acronym or a piece of one}, where a 1 leaves
// that geometry kind of the matching classes out. The empty text filters nothing.
//
// Everything here works on text and JSON values; the filter dialog keeps the elements in list
// order and writes them back through ObjectFilterEntries::Text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editing/identify_search.h"

inline constexpr char kObjectFilterKey[] = "ObjectFilter";
// The meta-objects, land and depth areas and magnetic variation: left out unless the user asks.
inline constexpr const char* kDefaultFilteredClasses[] = {"M_COVR", "LNDARE", "DEPARE", "MAGVAR", "M_QUAL", "M_NSYS"};
// The dialog's texts.
inline constexpr char kFilterNeedsGeometry[] = "至少指定一种几何类型！";
inline constexpr char kFilterOverwriteFormat[] = "已有[%s]相同的过滤条件，想要覆盖它吗？";

// The text the identify dialog writes back when it is first constructed: the defaults when the
// value is absent or empty, the stored array with each missing default class appended, or a
// stored value that is not an array unchanged. Nothing to write (nullopt) for JSON null and for
// a text that is not JSON at all, which is left for the user to see in the filter dialog.
std::optional<std::string> NormalizedObjectFilter(const std::string& stored);

// One element {"Geometry": [p, l, a], "Name": name}; members in that order when written compactly.
nlohmann::json MakeFilterElement(const std::string& name, const std::array<int, 3>& geometry);

// The three switches of an element, or nullopt when "Geometry" is missing, shorter than three or
// not numeric. Booleans count as 0 or 1, floating values are truncated.
std::optional<std::array<int, 3>> FilterGeometry(const nlohmann::json& element);

// The line of an element in the filter list: "DEPARE,几何类型为:点,线,面", or the name alone when
// no kind is switched on.
std::u16string FilterEntryText(const nlohmann::json& element);

// Upper-cases the ASCII letters a to z and nothing else.
std::string UpperAscii(std::string text);

// The filter rule of the identify search, parsed once per query.
class ObjectFilterRule {
public:
    // Filtering is on only when the text parses to an array; malformed elements are skipped.
    explicit ObjectFilterRule(const std::string& text);

    bool Active() const noexcept { return !elements_.empty(); }
    // The first element whose name occurs in the class's acronym, or else in its Chinese name
    // (both compared in the ANSI code page, the name upper-cased), decides: out when its switch
    // for `kind` is 1.
    bool IsFilteredOut(const std::string& acronym, const std::string& chineseNameUtf8, std::uint8_t kind) const;
    // The same for a class code of the dictionary.
    bool IsFilteredOut(std::int32_t classCode, std::uint8_t kind) const;
    // The search's keep function; empty when the filter is not active.
    IdentifyClassFilter KeepFunction() const;

private:
    struct Element {
        std::string name;  // ANSI code page, upper-cased
        std::array<int, 3> geometry{};
    };
    std::vector<Element> elements_;
};

// The elements of the filter as the dialog lists them.
class ObjectFilterEntries {
public:
    // Elements of a stored text; none for an empty text, invalid JSON or a value not an array.
    static ObjectFilterEntries Parse(const std::string& text);

    // The position of the element with that name, compared upper-cased; -1 when none.
    std::int32_t Find(const std::string& name) const;
    // Replaces the element at `position`, or appends it when the position is -1; returns where it is.
    std::int32_t Put(std::int32_t position, nlohmann::json element);
    void Erase(std::int32_t position);
    // The compact array text; the empty text when no element remains, so that the defaults are
    // written again the next time the identify dialog is constructed.
    std::string Text() const;

    std::vector<nlohmann::json> elements;
};
