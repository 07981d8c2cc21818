// The container tool reads two forms of the S-52 library: the XML form the default build uses
// and the IHO exchange form (DAI). Where both define a symbol, line style or pattern, the
// converted drawings must agree: same pivot and same drawn box once the units are converted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "core/reader.h"
#include "presentation/presentation_library.h"

namespace Tavrik {
namespace {

namespace fs = std::filesystem;

const fs::path kDaiFile = fs::path(TAVRIK_SHARED_DATA) / "s52/iho_preslib_4.0/PresLib_e4.0.0.dai";

class TemporaryFolder {
public:
    TemporaryFolder()
        : path_(fs::temp_directory_path() /
                ("tavrik_preslib_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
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

// Runs the container tool on the DAI file; true when it wrote a container.
bool BuildFromDai(const fs::path& out)
{
    const std::string tool = TAVRIK_BINARY_DIR "/tools/pslb_builder/pslb_builder";
    const std::string folder = TAVRIK_SOURCE_DIR "/tools/pslb_builder/";
    const std::string command = "'" + tool + "' --dai '" + kDaiFile.string() + "' --extras '" + folder +
                                "extra_symbols.json' --colours '" + folder + "colour_table.txt' --out '" +
                                out.string() + "'";
    return std::system(command.c_str()) == 0 && fs::exists(out);
}

// Names whose drawing one of the two builds makes itself (the digit glyphs, the hand-drawn
// additions): comparing them would compare our drawing with the IHO's.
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
    std::ifstream in(TAVRIK_SOURCE_DIR "/tools/pslb_builder/extra_symbols.json");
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
    ASSERT_TRUE(BuildFromDai(daiContainer));
    PresentationLibrary fromDai;
    PresentationLibrary fromXml;
    ASSERT_TRUE(LoadFile(fromDai, daiContainer));
    ASSERT_TRUE(LoadFile(fromXml, TAVRIK_BINARY_DIR "/tavrik.pslb"));
    EXPECT_EQ(fromDai.GetColorTable().Count(), 67);
    const std::set<std::string> own = OwnDrawings();

    const Agreement symbols = Compare(fromXml.GetSymbols(), fromXml, fromDai.GetSymbols(), fromDai, own);
    const Agreement linestyles = Compare(fromXml.GetLinestyles(), fromXml, fromDai.GetLinestyles(), fromDai, own);
    const Agreement patterns = Compare(fromXml.GetPatterns(), fromXml, fromDai.GetPatterns(), fromDai, own);
    // Measured: 296 common symbols, of which 59 were redrawn between the editions.
    EXPECT_GE(symbols.common, 250);
    EXPECT_LE(symbols.differing.size() * 4, static_cast<std::size_t>(symbols.common)) << Join(symbols.differing);
    EXPECT_EQ(patterns.common, 24);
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

}  // namespace
}  // namespace Tavrik
