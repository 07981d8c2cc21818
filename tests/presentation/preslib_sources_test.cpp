// The container tool reads two forms of the S-52 library: the XML form the default build uses
// and the IHO exchange form (DAI). Both must give the same strokes for the same drawing, and
// where the two real sources define a symbol, line style or pattern the converted drawings must
// agree: same pivot and same drawn box once the units are converted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <unistd.h>

#include "core/reader.h"
#include "presentation/presentation_library.h"
#include "tests/presentation/shipped_names.h"

namespace Tavrik {
namespace {

namespace fs = std::filesystem;

const fs::path kDaiFile = fs::path(TAVRIK_SHARED_DATA) / "s52/iho_preslib_4.0/PresLib_e4.0.0.dai";

class TemporaryFolder {
public:
    TemporaryFolder()
        : path_(fs::temp_directory_path() /
                ("tavrik_preslib_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::create_directories(path_);
    }
    ~TemporaryFolder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const noexcept { return path_; }

private:
    fs::path path_;
};

bool LoadFile(PresentationLibrary& library, const fs::path& path)
{
    FileReader file;
    return file.Open(path.string()) && library.Load(&file);
}

const std::string kBuilderFolder = TAVRIK_SOURCE_DIR "/tools/pslb_builder/";

// Runs the container tool with `arguments`; true when it succeeded. What it says on failure goes
// to `message` when one is given.
bool RunToolWith(const std::string& arguments, const fs::path& said, std::string* message)
{
    const std::string tool = TAVRIK_BINARY_DIR "/tools/pslb_builder/pslb_builder";
    const bool ran = std::system(("'" + tool + "' " + arguments + " 2>'" + said.string() + "'").c_str()) == 0;
    if (message != nullptr) {
        std::ifstream in(said);
        message->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return ran;
}

// Runs the container tool on one source (option "--xml" or "--dai") with the build's own files
// (or the ones given); true when it wrote a container.
bool RunTool(const std::string& option, const fs::path& source, const fs::path& out, std::string* message = nullptr,
             const std::vector<fs::path>& extras = {kBuilderFolder + "dai_symbols.json",
                                                    kBuilderFolder + "extra_symbols.json"})
{
    std::string arguments = option + " '" + source.string() + "'";
    for (const fs::path& file : extras) arguments += " --extras '" + file.string() + "'";
    arguments += " --colours '" + kBuilderFolder + "colour_table.txt' --out '" + out.string() + "'";
    return RunToolWith(arguments, out.string() + ".message", message) && fs::exists(out);
}

// One definition of a small test source.
struct Definition {
    const char* kind;  // "symbol", "line-style" or "pattern"
    std::string name;
    std::string colours;
    std::vector<std::string> vectors;  // the DAI form splits them over several fields; none for a picture
    std::string description = {};
};

// Every shipped line style and pattern as a plain stroke, so that a test source is complete.
std::vector<Definition> WithShippedItems(std::vector<Definition> definitions)
{
    for (const std::string& name : testing::kShippedLinestyles) {
        definitions.push_back({"line-style", name, "ACHBLK", {"SPA;SW1;PU0,0;PD100,0;"}});
    }
    for (const std::string& name : testing::kShippedPatterns) {
        definitions.push_back({"pattern", name, "ACHBLK", {"SPA;SW1;PU0,0;PD100,100;"}});
    }
    return definitions;
}

void WriteXml(const fs::path& path, const std::vector<Definition>& definitions)
{
    std::ofstream out(path);
    out << "<chartsymbols>\n";
    for (const Definition& d : definitions) {
        std::string vectors;
        for (const std::string& v : d.vectors) vectors += v;
        out << "<" << d.kind << "><name>" << d.name << "</name><description>" << d.description
            << "</description><color-ref>" << d.colours << "</color-ref>";
        if (d.vectors.empty()) {
            out << "<bitmap width=\"10\" height=\"10\"><pivot x=\"5\" y=\"5\"/></bitmap></" << d.kind << ">\n";
            continue;
        }
        if (std::string(d.kind) == "pattern") out << "<filltype>L</filltype><spacing>C</spacing>";
        out << "<vector><distance min=\"1000\" max=\"5000\"/><pivot x=\"500\" y=\"500\"/>";
        if (std::string(d.kind) == "symbol") out << "<HPGL>" << vectors << "</HPGL></vector>";
        else out << "</vector><HPGL>" << vectors << "</HPGL>";
        out << "</" << d.kind << ">\n";
    }
    out << "</chartsymbols>\n";
}

std::string DaiField(const std::string& tag, const std::string& data)
{
    char length[6];
    std::snprintf(length, sizeof length, "%5zu", data.size() + 1);
    return tag + length + data + "\x1f\r\n";
}

void WriteDai(const fs::path& path, const std::vector<Definition>& definitions)
{
    std::ofstream out(path, std::ios::binary);
    for (const Definition& d : definitions) {
        const std::string kind = d.kind;
        out << "0001    5" << "00001\r\n";
        if (kind == "symbol") {
            out << DaiField("SYMB", "SY00001NIL") << DaiField("SYMD", d.name + "V0050000500001000010000000000000")
                << DaiField("SCRF", d.colours);
        } else if (kind == "line-style") {
            out << DaiField("LNST", "LS00001NIL") << DaiField("LIND", d.name + "0050000500001000010000000000000")
                << DaiField("LCRF", d.colours);
        } else {
            out << DaiField("PATT", "PT00001NIL")
                << DaiField("PATD", d.name + "VLINCON010000500000500005000010000100000000000000")
                << DaiField("PCRF", d.colours);
        }
        const std::string vectorTag = kind == "symbol" ? "SVCT" : kind == "line-style" ? "LVCT" : "PVCT";
        for (const std::string& v : d.vectors) out << DaiField(vectorTag, v);
        out << "****    0\r\n";
    }
}

nlohmann::json SymbolJson(const PresentationLibrary& library, const std::string& name)
{
    nlohmann::json object;
    const Symbol* symbol = library.GetSymbols().Find(name);
    if (symbol != nullptr) symbol->WriteJson(object);
    return object;
}

// Names whose drawing one of the two builds makes itself (the digit glyphs, the hand-drawn
// additions): comparing them would compare our drawing with the IHO's. The additions taken from
// the IHO library are compared: both builds must draw them alike.
std::set<std::string> OwnDrawings()
{
    std::set<std::string> names;
    for (const char* prefix : {"SAFCON", "SOUNDG", "SOUNDS"}) {
        for (int i = 0; i < 70; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%s%02d", prefix, i);
            names.insert(name);
        }
    }
    std::ifstream in(kBuilderFolder + "extra_symbols.json");
    const nlohmann::json extras = nlohmann::json::parse(in, nullptr, false);
    for (const auto& [section, elements] : extras.items()) {
        for (const auto& element : elements) names.insert(element["name"].get<std::string>());
    }
    return names;
}

struct Agreement {
    int common = 0;
    std::set<std::string> differing;
};

Agreement Compare(const Symbols& a, const PresentationLibrary& libraryA, const Symbols& b,
                  const PresentationLibrary& libraryB, const std::set<std::string>& skip)
{
    Agreement result;
    for (std::int32_t i = 0; i < a.Count(); ++i) {
        const Symbol* x = a.At(i);
        const Symbol* y = b.Find(x->Name());
        if (y == nullptr || skip.contains(x->Name())) continue;
        ++result.common;
        if (x->PivotX() != y->PivotX() || x->PivotY() != y->PivotY() ||
            StrokesBounds(x->Strokes(), &libraryA) != StrokesBounds(y->Strokes(), &libraryB)) {
            result.differing.insert(x->Name());
        }
    }
    return result;
}

std::string Join(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& n : names) text += n + " ";
    return text;
}

// The two sources are different editions of the library (the XML form derives from edition
// 3.x, the DAI file is edition 4.0), so some items were redrawn between them (pen widths, moved
// pivots). Items that did not change must convert identically, whatever the form: multi-point
// pen moves against one per command, records split over several fields, and line styles that call
// point symbols (DAI) against the same pieces drawn inline (XML).
TEST(PreslibSources, DaiAndXmlFormsConvertToTheSameDrawings)
{
    if (!fs::exists(kDaiFile)) GTEST_SKIP() << "IHO presentation library (DAI form) not found at " << kDaiFile;
    TemporaryFolder folder;
    const fs::path daiContainer = folder.Path() / "dai.pslb";
    ASSERT_TRUE(RunTool("--dai", kDaiFile, daiContainer));
    PresentationLibrary fromDai;
    PresentationLibrary fromXml;
    ASSERT_TRUE(LoadFile(fromDai, daiContainer));
    ASSERT_TRUE(LoadFile(fromXml, TAVRIK_BINARY_DIR "/tavrik.pslb"));
    EXPECT_EQ(fromDai.GetColorTable().Count(), 67);
    const std::set<std::string> own = OwnDrawings();

    const Agreement symbols = Compare(fromXml.GetSymbols(), fromXml, fromDai.GetSymbols(), fromDai, own);
    const Agreement linestyles = Compare(fromXml.GetLinestyles(), fromXml, fromDai.GetLinestyles(), fromDai, own);
    const Agreement patterns = Compare(fromXml.GetPatterns(), fromXml, fromDai.GetPatterns(), fromDai, own);
    // Measured: 311 common symbols, of which 59 were redrawn between the editions.
    EXPECT_GE(symbols.common, 250);
    EXPECT_LE(symbols.differing.size() * 4, static_cast<std::size_t>(symbols.common)) << Join(symbols.differing);
    EXPECT_EQ(patterns.common, 25);
    EXPECT_TRUE(patterns.differing.empty()) << Join(patterns.differing);
    for (const char* name : {"ACHARE02", "BOYCAR01", "BCNCAR01", "WRECKS01", "SOUNDGB1", "SOUNDSC2", "TOPMAR02",
                             "DANGER01", "ISODGR01"}) {
        EXPECT_FALSE(symbols.differing.contains(name)) << name;
    }
    for (const char* name : {"ADMARE01", "CHCRDEL1", "CHCRID01", "ERBLNA01", "FERYRT01", "FERYRT02", "LOWACC01",
                             "LOWACC11", "LOWACC21", "LOWACC31", "LOWACC41", "MARSYS51"}) {
        EXPECT_NE(fromXml.GetLinestyles().IndexOf(name), -1) << name;
        EXPECT_FALSE(linestyles.differing.contains(name)) << name;
    }
}

// The vector language in both forms: an arc (positive angles turn counter-clockwise as drawn),
// polygons of two parts filled with transparency and edged, a symbol call, pen widths, and the
// XML form's multi-point PD against the DAI form's commands split over two fields.
TEST(PreslibSources, BothFormsGiveTheSameStrokes)
{
    const std::vector<Definition> definitions = WithShippedItems({
        {"symbol", "TESTARC1", "ACHBLKBCHRED",
         {"SPA;SW2;PU600,500;AA500,500,90;SPB;ST1;PU400,400;PM0;", "PD600,400;PD600,600;PM1;PU450,450;PD550,450;PM2;FP;EP;",
          "PU500,500;SCTESTDOT1,2;"}},
        {"symbol", "TESTDOT1", "ACHBLK", {"SPA;SW1;PU500,500;PD;CI50;"}},
    });
    TemporaryFolder folder;
    WriteDai(folder.Path() / "test.dai", definitions);
    std::vector<Definition> xmlForm = definitions;
    xmlForm[0].vectors[1] = "PD600,400,600,600;PM1;PU450,450;PD550,450;PM2;FP;EP;";
    WriteXml(folder.Path() / "test.xml", xmlForm);
    ASSERT_TRUE(RunTool("--xml", folder.Path() / "test.xml", folder.Path() / "xml.pslb"));
    ASSERT_TRUE(RunTool("--dai", folder.Path() / "test.dai", folder.Path() / "dai.pslb"));
    PresentationLibrary fromXml;
    PresentationLibrary fromDai;
    ASSERT_TRUE(LoadFile(fromXml, folder.Path() / "xml.pslb"));
    ASSERT_TRUE(LoadFile(fromDai, folder.Path() / "dai.pslb"));

    const nlohmann::json polygon = "M400,400;L600,400,600,600;Z;M450,450;L550,450;Z";
    const nlohmann::json expected = {
        {"name", "TESTARC1"},
        {"pivot", "500,500"},
        {"strokes",
         {{{"pen", "255,CHBLK,3,0,0"}, {"path", "M600,500;A500,400,100,0,1"}},
          {{"brush", "191,CHRED"}, {"path", polygon}},
          {{"pen", "255,CHRED,3,0,0"}, {"path", polygon}},
          {{"at", "500,500"}, {"symbolName", "TESTDOT1"}}}}};
    EXPECT_EQ(SymbolJson(fromXml, "TESTARC1"), expected);
    EXPECT_EQ(SymbolJson(fromDai, "TESTARC1"), expected);
    const nlohmann::json dot = {{"name", "TESTDOT1"},
                                {"pivot", "500,500"},
                                {"strokes", {{{"pen", "255,CHBLK,2,0,0"}, {"path", "M500,500;L500,500;E450,450,550,550"}}}}};
    EXPECT_EQ(SymbolJson(fromXml, "TESTDOT1"), dot);
    EXPECT_EQ(SymbolJson(fromDai, "TESTDOT1"), dot);
    const Pattern* pattern = fromDai.GetPatterns().PatternAt(0);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->Fill(), (PatternFill{1, 0, 1000, 5000, 1000, 5000}));
    EXPECT_EQ(fromXml.GetPatterns().PatternAt(0)->Fill(), pattern->Fill());
}

// A source the tool cannot convert completely builds nothing.
TEST(PreslibSources, IncompleteOrUnknownSourcesFail)
{
    struct Case {
        const char* what;
        std::vector<Definition> definitions;
    };
    const Case cases[] = {
        {"unknown command", WithShippedItems({{"symbol", "BAD", "ACHBLK", {"SPA;SW1;XX1;"}}})},
        {"pen letter without a colour", WithShippedItems({{"symbol", "BAD", "ACHBLK", {"SPB;PD1,1;"}}})},
        {"unknown colour token", WithShippedItems({{"symbol", "BAD", "ANOSUCH", {"SPA;PD1,1;"}}})},
        {"coordinate outside int16", WithShippedItems({{"symbol", "BAD", "ACHBLK", {"SPA;PD40000,1;"}}})},
        {"call of a missing symbol", WithShippedItems({{"symbol", "BAD", "ACHBLK", {"SCNOSUCH1,2;"}}})},
        {"a shipped line style missing", {{"symbol", "GOOD", "ACHBLK", {"SPA;PD1,1;"}}}},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder;
        WriteXml(folder.Path() / "bad.xml", c.definitions);
        EXPECT_FALSE(RunTool("--xml", folder.Path() / "bad.xml", folder.Path() / "out.pslb")) << c.what;
        EXPECT_FALSE(fs::exists(folder.Path() / "out.pslb.tmp")) << c.what;
    }
}

// One name must stand for one symbol: the tool refuses a source in which a name stands for two
// different definitions, naming it, unless the choice between them is written down (as for the
// default source's TOWERS05, a radio tower drawn and a white tower as a picture). Copies of one
// definition are one symbol.
TEST(PreslibSources, ANameForTwoSymbolsIsRefusedUnlessTheChoiceIsWrittenDown)
{
    const Definition small = {"symbol", "TESTTWO1", "ACHBLK", {"SPA;SW1;PU500,500;CI50;"}, "small circle"};
    const Definition large = {"symbol", "TESTTWO1", "ACHBLK", {"SPA;SW1;PU500,500;CI90;"}, "large circle"};
    const Definition picture = {"symbol", "TESTTWO1", "ACHBLK", {}, "a picture"};
    Definition radioTower = small;
    radioTower.name = "TOWERS05";
    Definition whiteTower = picture;
    whiteTower.name = "TOWERS05";
    struct Case {
        const char* what;
        std::vector<Definition> definitions;
        bool builds;
    };
    const Case cases[] = {
        {"two drawings", {small, large}, false},
        {"a drawing and a picture", {small, picture}, false},
        {"copies of one drawing", {small, small}, true},
        {"TOWERS05, its drawing before its picture", {radioTower, whiteTower}, true},
        {"TOWERS05, the place written down holding the picture", {whiteTower, radioTower}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder;
        WriteXml(folder.Path() / "source.xml", WithShippedItems(c.definitions));
        std::string message;
        const bool built = RunTool("--xml", folder.Path() / "source.xml", folder.Path() / "out.pslb", &message);
        EXPECT_EQ(built, c.builds) << message;
        if (!built) {
            EXPECT_NE(message.find(c.definitions.front().name + " stands for 2 different definitions"), std::string::npos)
                << message;
            continue;
        }
        PresentationLibrary library;
        ASSERT_TRUE(LoadFile(library, folder.Path() / "out.pslb"));
        // The small circle's drawing, whatever the picture beside it.
        EXPECT_EQ(SymbolJson(library, c.definitions.front().name)["strokes"][0]["path"], "E450,450,550,550");
    }
}


std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The definitions the build adds from the IHO library are kept with the sources as the tool
// writes them from its pick list: writing them again from the library gives the same file.
TEST(PreslibSources, TheDefinitionsTakenFromTheIhoLibraryAreWrittenByTheTool)
{
    if (!fs::exists(kDaiFile)) GTEST_SKIP() << "IHO presentation library (DAI form) not found at " << kDaiFile;
    TemporaryFolder folder;
    const fs::path written = folder.Path() / "dai_symbols.json";
    std::string message;
    ASSERT_TRUE(RunToolWith("--dai '" + kDaiFile.string() + "' --pick '" + kBuilderFolder + "dai_symbols.txt' --json '" +
                                written.string() + "'",
                            folder.Path() / "said", &message))
        << message;
    EXPECT_EQ(FileText(written), FileText(kBuilderFolder + "dai_symbols.json"))
        << "tools/pslb_builder/dai_symbols.json is not what the tool writes from dai_symbols.txt";
}

// The pick list names each item by kind and name, and marks those that take the place of the
// default source's own; the tool writes their conversions in the symbol JSON form, and refuses a
// list naming what the library does not draw, no known kind or another mark.
TEST(PreslibSources, PickedDefinitionsAreWrittenAsConverted)
{
    TemporaryFolder folder;
    WriteDai(folder.Path() / "test.dai",
             {{"symbol", "TESTDOT1", "ACHBLK", {"SPA;SW1;PU500,500;CI50;"}},
              {"line-style", "TESTLIN1", "ACHRED", {"SPA;SW2;PU500,500;PD900,500;"}},
              {"symbol", "TESTPIC1", "ACHBLK", {}}});
    const auto pick = [&folder](const std::string& list, std::string& message) {
        std::ofstream(folder.Path() / "pick.txt") << list;
        return RunToolWith("--dai '" + (folder.Path() / "test.dai").string() + "' --pick '" +
                               (folder.Path() / "pick.txt").string() + "' --json '" +
                               (folder.Path() / "out.json").string() + "'",
                           folder.Path() / "said", &message);
    };
    std::string message;
    ASSERT_TRUE(pick("# a comment\n\nlinestyle TESTLIN1 replacing\nsymbol TESTDOT1\n", message)) << message;
    const nlohmann::json written = nlohmann::json::parse(FileText(folder.Path() / "out.json"));
    const nlohmann::json expected = {
        {"symbols", {{{"name", "TESTDOT1"}, {"pivot", "500,500"}, {"strokes", {{{"pen", "255,CHBLK,2,0,0"}, {"path", "E450,450,550,550"}}}}}}},
        {"linestyles", {{{"name", "TESTLIN1"}, {"replacing", true}, {"pivot", "500,500"}, {"strokes", {{{"pen", "255,CHRED,3,0,0"}, {"path", "M500,500;L900,500"}}}}}}},
        {"patterns", nlohmann::json::array()}};
    EXPECT_EQ(written, expected);
    for (const char* list : {"symbol NOSUCH01\n", "symbol TESTPIC1\n", "pattern TESTDOT1\n", "shape TESTDOT1\n",
                             "symbol\n", "symbol TESTDOT1 instead\n", "symbol TESTDOT1 replacing twice\n"}) {
        EXPECT_FALSE(pick(list, message)) << list;
        EXPECT_FALSE(message.empty()) << list;
    }
}

// The build's own files, like a source, give one name one definition: the same definition twice
// is one, two different ones are refused, naming it.
TEST(PreslibSources, TheBuildsOwnFilesGiveANameOneDefinition)
{
    TemporaryFolder folder;
    WriteXml(folder.Path() / "source.xml", WithShippedItems({}));
    const auto own = [&folder](const char* file, const char* path) {
        std::ofstream(folder.Path() / file) << R"({"symbols": [{"name": "TESTOWN1", "pivot": "0,0", "strokes": [)"
                                            << R"({"pen": "255,CHBLK,2", "path": ")" << path << R"("}]}]})";
        return folder.Path() / file;
    };
    const fs::path first = own("first.json", "E-50,-50,50,50");
    const fs::path same = own("same.json", "E-50,-50,50,50");
    const fs::path other = own("other.json", "E-90,-90,90,90");
    std::string message;
    EXPECT_TRUE(RunTool("--xml", folder.Path() / "source.xml", folder.Path() / "same.pslb", &message, {first, same}))
        << message;
    EXPECT_FALSE(RunTool("--xml", folder.Path() / "source.xml", folder.Path() / "other.pslb", &message, {first, other}));
    EXPECT_NE(message.find("TESTOWN1 stands for 2 different definitions"), std::string::npos) << message;
}

// The source's drawing wins over the build's own files, except for a definition they mark as
// replacing it, which then stands in the source's place in the library's order. A mark that is not
// true or false is refused.
TEST(PreslibSources, ADefinitionMarkedReplacingTakesTheSourcesPlace)
{
    TemporaryFolder folder;
    WriteXml(folder.Path() / "source.xml",
             WithShippedItems({{"symbol", "TESTOWN1", "ACHBLK", {"SPA;SW1;PU500,500;CI50;"}}}));
    const auto own = [&folder](const char* file, const char* mark) {
        std::ofstream(folder.Path() / file)
            << R"({"symbols": [{"name": "TESTOWN1", )" << mark << R"("pivot": "0,0", "strokes": [)"
            << R"({"pen": "255,CHBLK,2", "path": "E-90,-90,90,90"}]}], )"
            << R"("linestyles": [{"name": "RCRTCL12", )" << mark << R"("pivot": "0,0", "strokes": [)"
            << R"({"pen": "255,CHBLK,2", "path": "M0,0;L200,0"}]}]})";
        return folder.Path() / file;
    };
    struct Case {
        const char* what;
        const char* mark;
        bool replaces;
    };
    const Case cases[] = {
        {"not marked", "", false},
        {"marked false", R"("replacing": false, )", false},
        {"marked true", R"("replacing": true, )", true},
    };
    std::ofstream(folder.Path() / "none.json") << "{}";
    PresentationLibrary plain;
    ASSERT_TRUE(RunTool("--xml", folder.Path() / "source.xml", folder.Path() / "plain.pslb", nullptr,
                        {folder.Path() / "none.json"}));
    ASSERT_TRUE(LoadFile(plain, folder.Path() / "plain.pslb"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path container = folder.Path() / "out.pslb";
        std::string message;
        ASSERT_TRUE(RunTool("--xml", folder.Path() / "source.xml", container, &message, {own("own.json", c.mark)}))
            << message;
        PresentationLibrary library;
        ASSERT_TRUE(LoadFile(library, container));
        nlohmann::json symbol;
        nlohmann::json linestyle;
        library.GetSymbols().Find("TESTOWN1")->WriteJson(symbol);
        library.GetLinestyles().Find("RCRTCL12")->WriteJson(linestyle);
        EXPECT_EQ(symbol["strokes"][0]["path"], c.replaces ? "E-90,-90,90,90" : "E450,450,550,550");
        EXPECT_EQ(linestyle["strokes"][0]["path"], c.replaces ? "M0,0;L200,0" : "M0,0;L100,0");
        EXPECT_EQ(library.GetLinestyles().IndexOf("RCRTCL12"), plain.GetLinestyles().IndexOf("RCRTCL12"));
    }
    std::string message;
    EXPECT_FALSE(RunTool("--xml", folder.Path() / "source.xml", folder.Path() / "bad.pslb", &message,
                         {own("bad.json", R"("replacing": "yes", )")}));
    EXPECT_NE(message.find("\"replacing\" of TESTOWN1 is not true or false"), std::string::npos) << message;
}

}  // namespace
}  // namespace Tavrik
