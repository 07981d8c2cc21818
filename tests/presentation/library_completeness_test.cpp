// Every symbol, line style and pattern that the drawing code names, or that a rule of the stand-in's
// chart service names, is in the presentation library the build embeds. A name the library lacks
// draws nothing: an obstruction that is always dry shows as open water, a check point or a log
// pond as the question mark. The rules are those of the look-up tables the stand-in answers in
// this build and, when the shared data has it, those of the IHO library, which it answers when
// started with that library.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/reader.h"
#include "platform/resources.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"
#include "store/s57_dictionary.h"
#include "tools/pslb_builder/chart_symbols_xml.h"
#include "tools/standin_server/s52_lookup_table.h"

namespace Tavrik {
namespace {

namespace fs = std::filesystem;
using Standin::LookupEntry;
using Standin::LookupTableKind;
using Standin::LookupTables;

const fs::path kIhoLibrary = fs::path(TAVRIK_SHARED_DATA) / "s52/iho_preslib_4.0/PresLib_e4.0.0.dai";

// What names a library item: "SY", "LC" or "AP", the name, and where it is named.
struct Named {
    std::string command;
    std::string name;
    std::string where;
};

bool Has(const PresentationLibrary& library, const std::string& command, const std::string& name)
{
    if (command == "LC") return library.GetLinestyles().IndexOf(name) >= 0;
    if (command == "AP") return library.GetPatterns().IndexOf(name) >= 0;
    return library.GetSymbols().IndexOf(name) >= 0;
}

// The string literals of eight capitals and digits in the drawing code: the names of symbols,
// line styles and patterns, which the procedures resolve by name (colour tokens have five
// characters, classes and attributes six). Which kind of item a literal names is not told by the
// literal, so any of the three counts.
std::vector<Named> NamesInCode()
{
    const std::regex literal("\"([A-Z][A-Z0-9]{7})\"");
    std::vector<Named> names;
    for (const char* folder : {"presentation", "portrayal"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(TAVRIK_SOURCE_DIR) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            std::ifstream in(entry.path());
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator(); ++it) {
                names.push_back({"", (*it)[1].str(), fs::relative(entry.path(), TAVRIK_SOURCE_DIR).string()});
            }
        }
    }
    return names;
}

// The SY, LC and AP commands of an instruction text.
std::vector<std::pair<std::string, std::string>> Commands(const std::string& instruction)
{
    static const std::regex command("(?:^|;)\\s*(SY|LC|AP)\\(([^,)]*)");
    std::vector<std::pair<std::string, std::string>> commands;
    for (auto it = std::sregex_iterator(instruction.begin(), instruction.end(), command); it != std::sregex_iterator();
         ++it) {
        commands.emplace_back((*it)[1].str(), (*it)[2].str());
    }
    return commands;
}

const char* TableName(LookupTableKind table)
{
    switch (table) {
        case LookupTableKind::SimplifiedPoints: return "simplified points";
        case LookupTableKind::PaperPoints: return "paper-chart points";
        case LookupTableKind::Lines: return "lines";
        case LookupTableKind::SymbolizedAreas: return "symbolized areas";
        case LookupTableKind::PlainAreas: return "plain areas";
    }
    return "";
}

bool IsIhoLibrary(const std::string& source)
{
    return source.ends_with(".dai") || source.ends_with(".DAI");
}

// The point symbols that the XML form has only as pictures: its coloured variants of buoys,
// beacons, daymarks, topmarks and towers and its Inland ENC marks, which S-52 4.0 does not have
// and the library leaves out.
std::set<std::string> PicturesOfTheXmlForm(const std::string& source)
{
    std::vector<PslbBuilder::SourceItem> items;
    std::string error;
    EXPECT_TRUE(PslbBuilder::ReadChartSymbolsXml(source, items, error)) << error;
    std::set<std::string> pictures;
    for (const auto& item : items) {
        if (item.kind == PslbBuilder::ItemKind::kSymbol && item.IsPicture()) pictures.insert(item.name);
    }
    for (const auto& item : items) {
        if (item.kind == PslbBuilder::ItemKind::kSymbol && !item.IsPicture()) pictures.erase(item.name);
    }
    return pictures;
}

// The names of the rules the chart service can answer from the look-up tables of `source`: every
// entry of the classes the dictionary knows (and of the fallback class). The XML form adds point
// entries of its own for the variants it has only as pictures (or not at all): the service passes
// over a point entry whose symbol the library lacks when the class has an entry without conditions
// whose symbols the library has, and those pictures are not the library's to draw. Every entry of
// the IHO library is S-52's own and counts.
std::vector<Named> NamesInRules(const std::string& source, const S57Dictionary& dictionary,
                                const PresentationLibrary& library)
{
    LookupTables tables;
    EXPECT_TRUE(tables.Load(source)) << source;
    const bool xmlForm = !IsIhoLibrary(source);
    const std::set<std::string> pictures = xmlForm ? PicturesOfTheXmlForm(source) : std::set<std::string>();
    const auto drawable = [&library](const LookupEntry& entry) {
        for (const auto& [command, name] : Commands(entry.instruction)) {
            if (command == "SY" && !Has(library, command, name)) return false;
        }
        return true;
    };
    std::vector<Named> names;
    tables.ForEachClass([&](LookupTableKind table, const std::string& objectClass,
                            const std::vector<LookupEntry>& entries) {
        if (objectClass != LookupTables::kFallbackClass && dictionary.ClassCode(objectClass) == 0) return;
        const bool points = table == LookupTableKind::SimplifiedPoints || table == LookupTableKind::PaperPoints;
        const bool plainDrawable = std::any_of(entries.begin(), entries.end(), [&drawable](const LookupEntry& entry) {
            return entry.conditions.empty() && drawable(entry);
        });
        for (const LookupEntry& entry : entries) {
            if (xmlForm && points && plainDrawable && !drawable(entry)) continue;
            std::string conditions;
            for (const std::string& condition : entry.conditions) conditions += " " + condition;
            for (const auto& [command, name] : Commands(entry.instruction)) {
                if (command == "SY" && pictures.contains(name)) continue;
                names.push_back({command, name,
                                 fs::path(source).filename().string() + ", " + TableName(table) + ", " + objectClass +
                                     conditions});
            }
        }
    });
    return names;
}

class LibraryCompleteness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadShippedPresentationLibrary(library_)) << "the embedded presentation library does not load";
        const auto bytes = FindResource("IDR_TAVRIK_DICT");
        MemReader reader(bytes);
        ASSERT_TRUE(!bytes.empty() && dictionary_.Load(&reader)) << "the embedded dictionary does not load";
    }

    // The names of `named` the library lacks, each with the first place that names it.
    std::map<std::string, std::string> Lacking(const std::vector<Named>& named) const
    {
        std::map<std::string, std::string> lacking;
        for (const Named& item : named) {
            const bool has = item.command.empty() ? Has(library_, "SY", item.name) ||
                                                        Has(library_, "LC", item.name) ||
                                                        Has(library_, "AP", item.name)
                                                  : Has(library_, item.command, item.name);
            if (!has) lacking.emplace(item.command.empty() ? item.name : item.command + "(" + item.name + ")", item.where);
        }
        return lacking;
    }

    static std::string List(const std::map<std::string, std::string>& lacking)
    {
        std::string text;
        for (const auto& [name, where] : lacking) text += "\n  " + name + " named in " + where;
        return text;
    }

    PresentationLibrary library_;
    S57Dictionary dictionary_;
};

TEST_F(LibraryCompleteness, EveryNameOfTheDrawingCodeIsInTheLibrary)
{
    const std::vector<Named> named = NamesInCode();
    // The scan finds the procedures' names, or it would pass whatever the library holds.
    for (const char* name : {"OBSTRN11", "ISODGR01", "FOULAR01", "LOWACC41", "TMARDEF1", "QUESMRK1"}) {
        EXPECT_TRUE(std::any_of(named.begin(), named.end(), [name](const Named& item) { return item.name == name; }))
            << name;
    }
    const auto lacking = Lacking(named);
    EXPECT_TRUE(lacking.empty()) << "the library lacks" << List(lacking);
}

TEST_F(LibraryCompleteness, EveryNameOfTheChartServicesRulesIsInTheLibrary)
{
    std::vector<std::string> sources = {TAVRIK_SYMBOL_SOURCE};
    std::error_code ec;
    if (fs::exists(kIhoLibrary) && !fs::equivalent(kIhoLibrary, TAVRIK_SYMBOL_SOURCE, ec)) {
        sources.push_back(kIhoLibrary.string());
    }
    for (const std::string& source : sources) {
        const std::vector<Named> named = NamesInRules(source, dictionary_, library_);
        EXPECT_GT(named.size(), 500u) << source;
        const auto lacking = Lacking(named);
        EXPECT_TRUE(lacking.empty()) << "the library lacks" << List(lacking);
    }
}

}  // namespace
}  // namespace Tavrik
