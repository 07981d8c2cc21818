// A colour or line style that the presentation library lacks, named by the procedures that
// record boundary edges (depth areas, obstructions and wrecks, restricted areas, shoreline
// constructions): the name adds nothing, the rest of the feature's portrayal stays, and nothing
// the draw lists hold refers to a missing instruction.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/reader.h"
#include "presentation/cs_depth_areas.h"
#include "presentation/cs_hazard_depth.h"
#include "presentation/cs_obstructions.h"
#include "presentation/cs_restricted_areas.h"
#include "presentation/cs_shoreline_quality.h"
#include "tests/portrayal/procedure_fixture.h"

namespace Tavrik {
namespace {

using testing::AttributeTexts;
using testing::Describe;
using testing::DescribeEdges;

// A copy of the running library in which `name`, a colour token or a line style, is spelt
// otherwise, installed as g_presentationLibrary for the object's life. Every other colour, symbol
// and style keeps its index.
class LibraryLacking {
public:
    // The copy is built by writing the running library to bytes and loading them again. The name
    // is tried as a colour first and as a line style only if that fails. The pointer is swapped
    // even when loading or renaming failed, so the destructor can restore it without a check.
    // InitConditionalSymbology() must come after the swap, or it would run against the previous
    // library.
    explicit LibraryLacking(const std::string& name) {
        std::vector<std::uint8_t> bytes;
        g_presentationLibrary->WriteBinary(bytes);
        MemReader reader(bytes);
        loaded_ = library_.Load(&reader) && (RenameColour(name) || RenameLinestyle(name));
        previous_ = g_presentationLibrary;
        g_presentationLibrary = &library_;
        InitConditionalSymbology();
    }
    // The pointer goes back before InitConditionalSymbology() runs, so the set-up sees the
    // restored library. library_ is destroyed only after this body, when the global no longer
    // points at it.
    ~LibraryLacking() {
        g_presentationLibrary = previous_;
        InitConditionalSymbology();
    }
    LibraryLacking(const LibraryLacking&) = delete;
    LibraryLacking& operator=(const LibraryLacking&) = delete;

    // False when the copy did not load or the name is neither a colour nor a line style. A case
    // run then would not show what a missing name does.
    bool Ready() const noexcept { return loaded_; }

private:
    static std::string Misspelt(const std::string& name) { return name + "_MISSING"; }

    // An index is a position in the name list, so the whole table is rebuilt in its old order with
    // one spelling changed. With NODTA and CHBLK, renaming CHBLK leaves CHBLK_MISSING at index 1,
    // while a search for CHBLK gives -1.
    bool RenameColour(const std::string& name) {
        ColorTable& colours = library_.GetColorTable();
        if (colours.IndexOf(name) < 0) return false;
        std::vector<std::string> names = colours.Names();
        std::vector<std::pair<std::uint8_t, std::vector<PaletteEntry>>> palettes;
        // Colours are copied out by value here because Clear() below empties the table that holds
        // them.
        for (const auto& [scheme, palette] : colours.Palettes()) palettes.emplace_back(scheme, palette->Colors());
        colours.Clear();
        for (const std::string& token : names) colours.AddName(token == name ? Misspelt(name) : token);
        for (const auto& [scheme, entries] : palettes) {
            if (!colours.AddPalette(scheme, entries)) return false;
        }
        return true;
    }
    // Works on the JSON form: only the "name" field of the matching element changes, and reading
    // the elements back in the same order keeps the other indices.
    bool RenameLinestyle(const std::string& name) {
        Linestyles& styles = library_.GetLinestyles();
        if (styles.IndexOf(name) < 0) return false;
        nlohmann::json elements;
        styles.WriteJson(elements);
        for (auto& element : elements) {
            if (element["name"] == name) element["name"] = Misspelt(name);
        }
        styles.Clear();
        return styles.ReadJson(elements);
    }

    PresentationLibrary library_;
    // Not owned; the library that the destructor puts back.
    PresentationLibrary* previous_ = nullptr;
    bool loaded_ = false;
};

constexpr std::uint8_t kLine = 2;
constexpr std::uint8_t kArea = 3;
// Edge flags for which the procedures below choose a LOWACC line style instead of the ordinary
// line.
constexpr std::uint8_t kLowAccuracy = 0x05;

class UnresolvedNames : public testing::ProcedureTest {
protected:
    void SetUp() override {
        ProcedureTest::SetUp();
        // Set after the base class, so these values hold whatever it sets. With a contour of 10,
        // the dredged area of 5 to 8 lies wholly on the shallow side, and the obstruction at 25 on
        // the deep side.
        g_displaySettings.safetyContour = 10;
        g_displaySettings.shallowDangers = 0;
    }

public:
    // Each runs one procedure on the current feature and gives its point or area instructions.
    std::string Hazard(const char* acronym, std::uint8_t primitive) {
        HazardPortrayal record;
        record.category = 2;
        const bool shown = std::string_view(acronym) == "WRECKS"
                               ? CsWRECKS(draw_, primitive, record)
                               : CsOBSTRN(draw_, g_dictionary.ClassCode(acronym), primitive, record);
        // "hidden" keeps a hazard that the procedure declines to show apart from one shown without
        // point or area instructions, which gives an empty string as in the "OBSTRN line" case.
        return shown ? Describe(record.instructions) : "hidden";
    }
    std::string DepthArea(const char* acronym) {
        InstList output;
        CsDEPARE(true, 3, false, draw_, g_dictionary.ClassCode(acronym), output);
        return Describe(output);
    }
    std::string RestrictedArea() {
        InstList output;
        std::uint8_t priority = 3;
        CsRESARE(draw_, output, priority);
        return Describe(output);
    }
    // CsSLCONS is given no output list here, so the text is always empty and the cases check this
    // procedure through its recorded edges alone.
    std::string Shoreline() {
        CsSLCONS(draw_, 4, InstList{}, 0);
        return "";
    }
};

TEST_F(UnresolvedNames, AddNothingAndLeaveTheRestOfTheFeature) {
    const struct Case {
        const char* missing;
        const char* feature;
        std::uint8_t primitive;
        AttributeTexts attributes;
        std::vector<std::uint8_t> edges;  // flags of the feature's edges
        bool symbolizedBoundaries;
        // Takes the fixture by reference, which is why the helpers above are public: the test body
        // belongs to a derived class and could not call protected members through an
        // UnresolvedNames reference.
        std::function<std::string(UnresolvedNames&)> run;
        const char* output;  // the point or area instructions
        // Written as edge index, colon, instruction. Without LOWACC41, for example, edge 0 of the
        // wreck area keeps its dotted line and edge 1, which needed the missing style, is not
        // listed.
        const char* recorded;  // the edges the procedure recorded
    } cases[] = {
        {"CHGRF", "DRGARE", kArea, {{"DRVAL1", "5"}, {"DRVAL2", "8"}}, {0x00}, false,
         [](UnresolvedNames& t) { return t.DepthArea("DRGARE"); }, "AC(DEPMS);AP(DRGARE01)", ""},
        {"CHBLK", "OBSTRN foul area", kArea, {{"CATOBS", "6"}}, {0x00}, false,
         [](UnresolvedNames& t) { return t.Hazard("OBSTRN", kArea); }, "AP(FOULAR01)", ""},
        {"CSTLN", "OBSTRN drying area", kArea, {{"WATLEV", "2"}}, {0x00}, false,
         [](UnresolvedNames& t) { return t.Hazard("OBSTRN", kArea); }, "AC(CHBRN)", ""},
        {"CHGRD", "OBSTRN deep area", kArea, {{"VALSOU", "25"}}, {0x00}, false,
         [](UnresolvedNames& t) { return t.Hazard("OBSTRN", kArea); }, "SYS(SOUNDG12,SOUNDG05)", ""},
        {"CSTLN", "WRECKS drying area", kArea, {{"WATLEV", "1"}}, {0x00}, false,
         [](UnresolvedNames& t) { return t.Hazard("WRECKS", kArea); }, "AC(CHBRN)", ""},
        {"LOWACC41", "WRECKS area, one edge of low accuracy", kArea, {}, {0x00, kLowAccuracy}, false,
         [](UnresolvedNames& t) { return t.Hazard("WRECKS", kArea); }, "AC(DEPVS);SY(LOWACC01)",
         "0:LS(DOTT,2,CSTLN)"},
        {"CHBLK", "OBSTRN line", kLine, {}, {0x00, kLowAccuracy}, false,
         [](UnresolvedNames& t) { return t.Hazard("OBSTRN", kLine); }, "", "1:LC(LOWACC31)"},
        {"CHMGD", "RESARE, plain boundaries", kArea, {}, {0x00}, false,
         [](UnresolvedNames& t) { return t.RestrictedArea(); }, "SY(RSRDEF51)", ""},
        {"CTYARE51", "RESARE, symbolized boundaries", kArea, {}, {0x00}, true,
         [](UnresolvedNames& t) { return t.RestrictedArea(); }, "SY(RSRDEF51)", ""},
        {"CSTLN", "SLCONS line", kLine, {}, {0x00, kLowAccuracy}, false,
         [](UnresolvedNames& t) { return t.Shoreline(); }, "", "1:LC(LOWACC21)"},
        {"LOWACC21", "SLCONS line", kLine, {}, {0x00, kLowAccuracy}, false,
         [](UnresolvedNames& t) { return t.Shoreline(); }, "", "0:LS(SOLD,2,CSTLN)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + " without " + c.missing);
        // Lives for one pass of the loop, so each case starts again from the running library, also
        // when an assertion leaves the test early.
        LibraryLacking lacking(c.missing);
        ASSERT_TRUE(lacking.Ready());
        g_displaySettings.symbolizedBoundaries = c.symbolizedBoundaries ? 1 : 0;
        const bool line = c.primitive == kLine;
        // The flags go into the first list for a line and into the second for an area; the other
        // list stays empty.
        Feature(c.attributes, nullptr, line ? c.edges : std::vector<std::uint8_t>{},
                line ? std::vector<std::uint8_t>{} : c.edges);
        // draw_ is shared by all cases, so edges recorded by the previous one must go before this
        // one runs.
        draw_.Reset();
        EXPECT_EQ(c.run(*this), c.output);
        // Must follow the run above, which is what fills draw_.
        EXPECT_EQ(DescribeEdges(draw_), c.recorded);
    }
}

}  // namespace
}  // namespace Tavrik
