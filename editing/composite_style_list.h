// The composite styles: named lists of S-52 instructions that the user gives a correction (a
// point symbol, a line style, an area fill with its border), one list per geometry kind.
//
// A list is filled from the configuration key of its kind ("CompositeStylesP", "...L", "...A")
// or, only when that key is absent, from the program's built-in defaults: whoever puts a key
// there chooses the list, even an empty one, and a key that does not hold JSON leaves the list as
// it was (empty at start) rather than bringing back styles the key was meant to replace. Its JSON form is an array of
// objects {"name": text, "inst": instructions in our own text grammar separated by ";"}.
//
// The correction layer reads `byName` and the instructions on the render thread without a lock,
// so a list changes only on the UI thread and, once the render thread runs, only while it is
// paused: Clear takes the pause bracket itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/inst_list.h"

struct CompositeStyle {
    std::string name;  // UTF-8
    Tavrik::InstList instructions;
};

class CompositeStyleList {
public:
    // `kind`: 1 point, 2 line, 3 area; any other kind makes Load and ParseJson do nothing.
    explicit CompositeStyleList(std::uint8_t kind) noexcept : kind(kind) {}
    ~CompositeStyleList();
    CompositeStyleList(const CompositeStyleList&) = delete;
    CompositeStyleList& operator=(const CompositeStyleList&) = delete;

    // Fills the list from the configuration key of its kind, or from the defaults when the key is
    // absent; a key whose text does not parse leaves the list as it was.
    void Load();
    // Replaces the content by the styles of a JSON array; false on a kind outside 1 to 3 or a
    // JSON syntax error, and then the list is unchanged. A valid JSON value that is not an array
    // changes nothing and gives true.
    bool ParseJson(const std::string& text);
    // Deletes every style and empties `entries` and `byName`, with the render thread paused when
    // it runs. The caller holds no pause bracket of its own (brackets do not nest).
    void Clear();
    // The same as Clear, under the name the chart window uses when its window is destroyed.
    void Reset() { Clear(); }

    // The style of that name (the later one when two share it), or null.
    const CompositeStyle* Find(const std::string& name) const;

    // The configuration key and the built-in JSON of a kind; empty for another kind.
    static std::string_view ConfigKey(std::uint8_t kind) noexcept;
    static std::string_view DefaultJson(std::uint8_t kind) noexcept;
    // True when an instruction of `type` belongs in a style of `kind`.
    static bool KeepsInstruction(std::uint8_t kind, std::uint8_t type) noexcept;

    // The styles in the order of the JSON array; owned here.
    std::vector<std::unique_ptr<CompositeStyle>> entries;
    // Look-up by name into `entries`; not owning.
    std::map<std::string, CompositeStyle*> byName;
    const std::uint8_t kind;

private:
    // Puts the new content in place of the old one with the render thread paused.
    void Replace(std::vector<std::unique_ptr<CompositeStyle>> newEntries,
                 std::map<std::string, CompositeStyle*> newByName);
};

// The three lists of the program: points, lines and areas.
extern CompositeStyleList g_pointStyles;
extern CompositeStyleList g_lineStyles;
extern CompositeStyleList g_areaStyles;

// The list of a kind (1 point, 2 line, 3 area); null for another kind.
CompositeStyleList* StylesOfKind(std::uint8_t kind) noexcept;
