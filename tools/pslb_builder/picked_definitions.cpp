// Taking the build's own definitions from the IHO library.
#include "tools/pslb_builder/picked_definitions.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/pslb_builder/duplicate_names.h"
#include "tools/pslb_builder/item_conversion.h"

namespace Tavrik::PslbBuilder {
namespace {

// Turns a pick list into a JSON file of symbol definitions in two steps: one function parses the
// list into names, the other finds each name among the library's items, converts it and has it
// formatted into a text buffer. The table of sections ties the steps together, giving the word the
// list uses for a kind, the key the output uses, and the order of the output's sections. The
// output file is touched only after every pick has been found and converted.
struct Section {
    ItemKind kind;
    const char* listWord;
    const char* jsonKey;
};
constexpr Section kSections[] = {
    {ItemKind::kSymbol, "symbol", "symbols"},
    {ItemKind::kLinestyle, "linestyle", "linestyles"},
    {ItemKind::kPattern, "pattern", "patterns"},
};
// The keys of a pattern's fill, in the order they are written.
constexpr const char* kFillKeys[] = {"fillType", "spaceType", "horzMin", "horzMax", "vertMin", "vertMax"};

// One element a few lines long, a stroke to a line, so that a change of one stroke shows as one
// changed line.
void WriteElement(const Symbol& element, bool replacing, std::ostream& out)
{
    // The members are dumped one by one below because a dump of the whole object would sort the
    // keys and give no line per stroke.
    nlohmann::json object;
    element.WriteJson(object);
    out << "    {\n      \"name\": " << object["name"].dump() << ",\n";
    if (replacing) out << "      \"" << kReplacingKey << "\": true,\n";
    out << "      \"pivot\": " << object["pivot"].dump() << ",\n";
    for (const char* key : kFillKeys) {
        if (object.contains(key)) out << "      \"" << key << "\": " << object[key].dump() << ",\n";
    }
    out << "      \"strokes\": [";
    const nlohmann::json& strokes = object["strokes"];
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        out << (i == 0 ? "\n" : ",\n") << "        " << strokes[i].dump();
    }
    out << "\n      ]\n    }";
}

}  // namespace

bool ReadPickList(const std::string& path, std::vector<PickedName>& names, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string kind;
        std::string name;
        // The failed read is tested first, so front() is never called on the empty word of a blank
        // line. Skipped lines still count in `number`.
        if (!(words >> kind) || kind.front() == '#') continue;
        words >> name;
        const auto section = std::find_if(std::begin(kSections), std::end(kSections),
                                          [&kind](const Section& s) { return kind == s.listWord; });
        std::string mark;
        const bool marked = static_cast<bool>(words >> mark);
        std::string rest;
        // With no third word the stream has already failed, so reading `rest` fails too and the
        // line passes. "symbol DRFSTA01 x" is refused by the mark, "symbol DRFSTA01 replacing x"
        // by the rest.
        if (section == std::end(kSections) || name.empty() || (marked && mark != kReplacingKey) || (words >> rest)) {
            error = path + ":" + std::to_string(number) + ": not a kind and a name, with \"" + kReplacingKey +
                    "\" or nothing after them: '" + line + "'";
            return false;
        }
        names.push_back({section->kind, name, marked});
    }
    return true;
}

bool WritePickedDefinitions(std::vector<SourceItem> items, const std::vector<PickedName>& names,
                            const std::string& outPath, std::string& error)
{
    if (!KeepOneDefinitionPerName(items, error)) return false;
    std::ostringstream text;
    text << "{";
    bool firstSection = true;
    // The list is scanned once per section: picks of pattern A, symbol B, symbol C come out as B,
    // C, then A.
    for (const Section& section : kSections) {
        text << (firstSection ? "\n" : ",\n") << "  \"" << section.jsonKey << "\": [";
        firstSection = false;
        bool firstElement = true;
        for (const PickedName& picked : names) {
            if (picked.kind != section.kind) continue;
            // Pictures are passed over here, so a name that exists only as a bitmap ends in the
            // error below.
            const auto item = std::find_if(items.begin(), items.end(), [&picked](const SourceItem& candidate) {
                return candidate.kind == picked.kind && candidate.name == picked.name && !candidate.IsPicture();
            });
            if (item == items.end()) {
                error = "the library has no drawing of the " + std::string(section.listWord) + " " + picked.name;
                return false;
            }
            std::unique_ptr<Symbol> element;
            if (!ConvertItem(*item, element, error)) return false;
            text << (firstElement ? "\n" : ",\n");
            firstElement = false;
            WriteElement(*element, picked.replacing, text);
        }
        // A section without picks is still written, as an empty array.
        text << (firstElement ? "]" : "\n  ]");
    }
    text << "\n}\n";
    // Written beside the file and renamed, so that a failed run leaves the kept file as it was.
    const std::string temporary = outPath + ".tmp";
    std::ofstream out(temporary, std::ios::binary);
    out << text.str();
    // Closing flushes the last of the text, so the tests of `out` below also catch a write that
    // fails only now.
    out.close();
    std::error_code ec;
    if (out) std::filesystem::rename(temporary, outPath, ec);
    if (!out || ec) {
        std::filesystem::remove(temporary, ec);
        error = "cannot write " + outPath;
        return false;
    }
    return true;
}

}  // namespace Tavrik::PslbBuilder
