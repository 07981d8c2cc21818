// The container the build makes and embeds: its colour table is the shipped one, its line styles
// and patterns keep the shipped order, the digit glyphs form contiguous series, every reference
// resolves, the S-52 drawings keep their units, and the JSON form carries it whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/reader.h"
#include "platform/resources.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"
#include "tests/presentation/shipped_names.h"

namespace Tavrik {
namespace {

// Token, then R G B of the day, dusk and night schemes.
constexpr const char* kShippedColours = R"(
NODTA ABC0B1 383D37 070707
CURSR E67938 593216 44280C
CHBLK 070707 444B44 2D312B
CHGRD 88988B 444B44 2D312B
CHGRF ABC0B1 383D37 1C201A
CHRED EE5A6C 5C282B 471B09
CHGRN 7CF05B 335C25 243205
CHYLW F3E54D 5D5820 36300A
CHMGD C64DBB 564957 411D3C
CHMGF D4B1DD 4E2248 411D3C
CHBRN B69D40 433B19 101106
CHWHT D8F4E1 545D55 333832
SCLBR E67938 593216 44280C
CHCOR E67938 593216 44280C
LITRD EE5A6C 5C282B 471B09
LITGN 7CF05B 335C25 243205
LITYW F3E54D 5D5820 36300A
ISDNG C64DBB 564957 411D3C
DNGHL EE5A6C 5C282B 471B09
TRFCD C64DBB 564957 472041
TRFCF D4B1DD 4E2248 411D3C
LANDA CCC57B 3A3824 181507
LANDF 937427 584718 202001
CSTLN 5F6A60 444B44 333832
SNDG1 88988B 3B413B 2D312B
SNDG2 070707 545D55 393F39
DEPSC 5F6A60 444B44 333832
DEPCN 88988B 383D37 2D312B
DEPDW D8F4E1 070707 070707
DEPMD B6EBDB 181B15 070707
DEPMS A7E0E9 222A2A 03091B
DEPVS 81C3E2 243337 03091B
DEPIT 8FBF93 233529 041106
RADHI 7CF05B 335C25 243205
RADLO 52993C 243E19 141E01
ARPAT 40AAA5 165D52 0B2E2B
NINFO E67938 593216 44280C
RESBL 4C87E3 1E334F 232C4C
ADINF B8AC3C 494419 36300A
RESGR 88988B 383D37 1C201A
SHIPS 070707 545D55 333832
PSTRK 070707 545D55 333832
SYTRK 88988B 3B413B 2D312B
PLRTE DA462D 55200E 4E1D0B
APLRT E67938 593216 44280C
UIBCK 969696 696969 343434
UIBDR 7D7D7D 282828 141414
UIAFD DCDCDC 464646 232323
UIAFF B9B9B9 5A5A5A 2D2D2D
UINFD 070707 828282 414141
UINFF F0F0F0 4B4B4B 252525
UINFR FB5F63 78360B 3C1B05
UINFG 4BD256 236E14 11370A
UINFO FFF046 6E6214 37310A
UINFB 3682F4 0A4C9A 05264D
UINFM C848C9 70369B 381B4D
OUTLW 070707 070707 070707
OUTLL CCC57B 3A3824 181507
RES01 ABC0B1 383D37 010101
RES02 ABC0B1 383D37 010101
RES03 ABC0B1 383D37 010101
BKAJ1 070707 070707 070707
BKAJ2 464646 303030 232323
DEP01 C7EFDB 0F1110 070707
DEP02 ABE9E6 1D2320 071010
DEP03 96D1E9 242F31 03091B
DEP04 75BADF 25383F 000026
)";

// A shared fixture loads the embedded container once into library_ and hands it to every test
// here, so the tests read from it and must not change it. They go from raw bytes to meaning:
// embedded bytes against the build-tree file, then colours, element order, references and
// drawings, and last a trip through JSON and back. PathOf and CommandsOf give the drawing test
// plain values to compare. The load result is kept in loaded_, which SetUp asserts before each
// test body runs.
class ShippedLibrary : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite. The load result is stored,
    // not asserted here, so that SetUp can report a failed load for each test.
    static void SetUpTestSuite()
    {
        library_ = new PresentationLibrary();
        loaded_ = LoadShippedPresentationLibrary(*library_);
    }
    // Clearing the pointer after the delete leaves no dangling address, and a repeated run of the
    // suite starts again from a new library.
    static void TearDownTestSuite()
    {
        delete library_;
        library_ = nullptr;
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test works on a
    // half-loaded library.
    void SetUp() override { ASSERT_TRUE(loaded_) << "the embedded container does not load"; }

    // Static because GoogleTest builds a new fixture object for each test. The suite owns the
    // library from SetUpTestSuite to TearDownTestSuite.
    static PresentationLibrary* library_;
    static bool loaded_;
};

PresentationLibrary* ShippedLibrary::library_ = nullptr;
bool ShippedLibrary::loaded_ = false;

TEST_F(ShippedLibrary, EmbeddedAndBuildTreeContainersAreTheSame)
{
    const std::span<const std::uint8_t> embedded = FindResource("IDR_TAVRIK_PSLB");
    ASSERT_FALSE(embedded.empty());
    FileReader file;
    ASSERT_TRUE(file.Open(TAVRIK_BINARY_DIR "/tavrik.pslb"));
    // One byte more than the embedded size, so that a longer file shows up. With N embedded bytes
    // and a file of N+5, the read can fill N+1 bytes and the comparison fails on length; a buffer
    // of N would hide the extra bytes.
    std::vector<std::uint8_t> bytes(embedded.size() + 1);
    bytes.resize(static_cast<std::size_t>(file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()))));
    // The form of std::equal with four iterators also compares the lengths, so a shorter file
    // fails too.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), embedded.begin(), embedded.end()));
    // A container built with another version number needs this value changed along with it.
    EXPECT_EQ(library_->Version(), 20170405);
}

TEST_F(ShippedLibrary, ColourTableIsTheShippedOne)
{
    const ColorTable& colors = library_->GetColorTable();
    // The loop below runs over the expected rows, not the table, so this count is what catches a
    // token added to the table.
    ASSERT_EQ(colors.Count(), 67);
    ASSERT_EQ(colors.Palettes().size(), 3U);
    std::istringstream rows(kShippedColours);
    std::string token;
    // Extraction skips the newline that opens the raw string. Each pass takes a token and its
    // three hex values, so index stays equal to the row number until the text ends.
    for (std::int32_t index = 0; rows >> token; ++index) {
        EXPECT_EQ(colors.NameAt(index), token);
        // Looking up both ways also catches a repeated token, since one name cannot give back two
        // different positions.
        EXPECT_EQ(colors.IndexOf(token), index);
        // Schemes 0, 1 and 2 are the day, dusk and night columns, in that order.
        for (std::uint8_t scheme = 0; scheme < 3; ++scheme) {
            std::string hex;
            rows >> hex;
            const auto value = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
            const Palette* palette = colors.FindPalette(scheme);
            ASSERT_NE(palette, nullptr);
            // The casts keep the low byte of each shift. ABC0B1 gives AB after the shift by 16, C0
            // from ABC0 after the shift by 8, and B1 unshifted. The table must hold full alpha for
            // every colour.
            EXPECT_EQ(palette->Color(index), (PaletteEntry{static_cast<std::uint8_t>(value >> 16),
                                                           static_cast<std::uint8_t>(value >> 8),
                                                           static_cast<std::uint8_t>(value), 0xFF}))
                << token << " scheme " << int(scheme);
        }
    }
}

TEST_F(ShippedLibrary, LineStylesAndPatternsKeepTheShippedOrder)
{
    // Position is the contract here: ACHARE51 must be 0 and VLOLNE01 must be 55. Names added after
    // the listed ones leave these positions alone and still pass.
    for (std::size_t i = 0; i < testing::kShippedLinestyles.size(); ++i) {
        EXPECT_EQ(library_->GetLinestyles().IndexOf(testing::kShippedLinestyles[i]), static_cast<std::int32_t>(i));
    }
    for (std::size_t i = 0; i < testing::kShippedPatterns.size(); ++i) {
        EXPECT_EQ(library_->GetPatterns().IndexOf(testing::kShippedPatterns[i]), static_cast<std::int32_t>(i));
    }
}

TEST_F(ShippedLibrary, DigitGlyphSeriesAreContiguous)
{
    // Each prefix with its number of glyphs: SAFCON runs from 00 to 69, SOUNDG and SOUNDS from 00
    // to 59. The series must be unbroken for a glyph to be reachable as the index of "00" plus the
    // number.
    const std::pair<const char*, int> series[] = {{"SAFCON", 70}, {"SOUNDG", 60}, {"SOUNDS", 60}};
    for (const auto& [prefix, count] : series) {
        const std::int32_t first = library_->GetSymbols().IndexOf(std::string(prefix) + "00");
        // A missing "00" glyph gives a negative index, which would make every sum below
        // meaningless, so the test stops here.
        ASSERT_GE(first, 0) << prefix;
        for (int i = 0; i < count; ++i) {
            char name[16];
            // Two digits with a leading zero: i = 7 gives SOUNDG07, expected at first + 7. Prefix,
            // digits and terminator take 9 of the 16 bytes.
            std::snprintf(name, sizeof name, "%s%02d", prefix, i);
            EXPECT_EQ(library_->GetSymbols().IndexOf(name), first + i) << name;
            EXPECT_FALSE(library_->GetSymbols().At(first + i)->Strokes().empty()) << name;
        }
    }
}

TEST_F(ShippedLibrary, SymbolsThatThePortrayalNamesArePresent)
{
    for (const char* name : {"SOUNDGB1", "SOUNDGC2", "SOUNDSA1", "SOUNDSB1", "SOUNDSC2", "DEFSYM01", "BOYSPP35",
                             "WAYPNT01", "QUESMRK1", "LIGHTS11", "ACHARE02"}) {
        // Only presence matters for these names, not position. EXPECT lets one run list all the
        // missing ones.
        EXPECT_GE(library_->GetSymbols().IndexOf(name), 0) << name;
    }
}

TEST_F(ShippedLibrary, EveryReferenceResolves)
{
    // The element type is spelled out because the three getters return different container types;
    // each address converts to a pointer to Symbols, so one loop serves them all.
    for (const Symbols* container : std::initializer_list<const Symbols*>{
             &library_->GetSymbols(), &library_->GetLinestyles(), &library_->GetPatterns()}) {
        for (std::int32_t i = 0; i < container->Count(); ++i) {
            const Symbol* element = container->At(i);
            EXPECT_FALSE(element->Strokes().empty()) << element->Name();
            for (const auto& stroke : element->Strokes()) {
                if (const auto* path = dynamic_cast<const SkPath*>(stroke.get())) {
                    // A path with neither pen nor brush would draw nothing.
                    EXPECT_TRUE(path->GetPen() || path->GetBrush()) << element->Name();
                    // An absent pen or brush becomes a null entry, skipped below, so both colour
                    // tokens go through the same check.
                    for (const std::string* token : {path->GetPen() ? &path->GetPen()->color : nullptr,
                                                     path->GetBrush() ? &path->GetBrush()->color : nullptr}) {
                        if (token != nullptr) {
                            EXPECT_GE(library_->GetColorTable().IndexOf(*token), 0) << element->Name();
                        }
                    }
                    PathWalker walker(path->Commands(), path->Coordinates());
                    PathCommand command;
                    // The body is empty because only the end state counts: the walker stops early
                    // and reports truncation when a command asks for more coordinates or
                    // parameters than remain.
                    while (walker.Next(command)) {
                    }
                    EXPECT_FALSE(walker.Truncated()) << element->Name();
                } else {
                    // A stroke that is not a path must be a symbol call; another kind ends the
                    // test before the null pointer is used.
                    const auto* call = dynamic_cast<const SkSC*>(stroke.get());
                    ASSERT_NE(call, nullptr);
                    // Calls are looked up among the point symbols even when the caller is a line
                    // style or a pattern.
                    EXPECT_GE(library_->GetSymbols().IndexOf(call->SymbolName()), 0) << element->Name();
                }
            }
        }
    }
}

const SkPath& PathOf(const Symbol* symbol, std::size_t stroke)
{
    // Stands in for a missing symbol, a stroke index out of range or a stroke that is not a path,
    // so callers fail on a comparison instead of dereferencing null. It is static because the
    // function returns a reference.
    static const SkPath none;
    if (symbol == nullptr || stroke >= symbol->Strokes().size()) return none;
    const auto* path = dynamic_cast<const SkPath*>(symbol->Strokes()[stroke].get());
    return path != nullptr ? *path : none;
}

std::vector<std::uint8_t> CommandsOf(const SkPath& path)
{
    // Copied into a vector so that it can be compared with, and printed beside, an expected list.
    return {path.Commands().begin(), path.Commands().end()};
}

// The S-52 drawings converted (symbols drawn alike in both source forms, so this holds for a
// container built from either): coordinates kept in 0.01 mm, a 0.32 mm pen step as the nearest
// 0.2 mm (SW1 -> 2, SW2 -> 3), round pen ends, each pen selection its own stroke, a polygon fill
// as a closed brush path with the fill transparency (ST2 -> alpha 128), a circle as an ellipse.
TEST_F(ShippedLibrary, S52DrawingsConvertToStrokes)
{
    const Symbol* anchorage = library_->GetSymbols().Find("ACHARE02");
    ASSERT_NE(anchorage, nullptr);
    EXPECT_EQ(anchorage->PivotX(), 1267);
    EXPECT_EQ(anchorage->PivotY(), 1052);
    ASSERT_EQ(anchorage->Strokes().size(), 3U);
    const SkPath& shank = PathOf(anchorage, 0);
    ASSERT_TRUE(shank.GetPen().has_value());
    // Pen width counts steps of 0.2 mm: 0.32 / 0.2 = 1.6, which rounds to 2.
    EXPECT_EQ(*shank.GetPen(), (SkPath::Pen{"CHMGD", 255, 2, 0, 0}));
    // The byte after 'L' is its point count, so this is one move and one line point, using the
    // four coordinates checked next.
    EXPECT_EQ(CommandsOf(shank), (std::vector<std::uint8_t>{'M', 'L', 1}));
    // A vertical line from y 789 to 1291, 502 units or 5.02 mm long.
    EXPECT_EQ(std::vector<std::int16_t>(shank.Coordinates().begin(), shank.Coordinates().end()),
              (std::vector<std::int16_t>{1264, 789, 1264, 1291}));
    EXPECT_EQ(CommandsOf(PathOf(anchorage, 2)), (std::vector<std::uint8_t>{'M', 'L', 3}));

    const SkPath& flare = PathOf(library_->GetSymbols().Find("LIGHTS11"), 0);
    EXPECT_FALSE(flare.GetPen().has_value());
    ASSERT_TRUE(flare.GetBrush().has_value());
    EXPECT_EQ(*flare.GetBrush(), (SkPath::Brush{"LITRD", 128}));
    // One start point, 14 line points, then 'Z' to close the outline for the fill.
    EXPECT_EQ(CommandsOf(flare), (std::vector<std::uint8_t>{'M', 'L', 14, 'Z'}));

    const SkPath& tower = PathOf(library_->GetSymbols().Find("BCNTOW01"), 0);
    ASSERT_TRUE(tower.GetPen().has_value());
    // Two pen steps are 0.64 mm; 0.64 / 0.2 = 3.2, which rounds to 3.
    EXPECT_EQ(*tower.GetPen(), (SkPath::Pen{"CHBLK", 255, 3, 0, 0}));
    // Guards the begin() + 4 below, which would run past the end of a shorter list.
    ASSERT_GE(tower.Coordinates().size(), 4U);
    EXPECT_EQ(tower.Commands()[0], kPathEllipse);
    // An ellipse is stored as its box: left, top, right, bottom. Here it is 140 units each way, so
    // a circle 1.4 mm across centred on (750, 750).
    EXPECT_EQ(std::vector<std::int16_t>(tower.Coordinates().begin(), tower.Coordinates().begin() + 4),
              (std::vector<std::int16_t>{680, 680, 820, 820}));
}

// JSON -> container -> JSON gives the same document, and the container bytes are the loaded ones.
template <typename Container>
void ExpectJsonRoundTrip(const Container& loaded)
{
    nlohmann::json first;
    loaded.WriteJson(first);
    Container fromJson;
    // A fatal failure returns from this helper only, so the caller still goes on to the other
    // containers.
    ASSERT_TRUE(fromJson.ReadJson(first));
    std::vector<std::uint8_t> original;
    std::vector<std::uint8_t> rebuilt;
    loaded.WriteBinary(original);
    fromJson.WriteBinary(rebuilt);
    // Comparing bytes shows a field that the JSON form drops or alters, even if writing JSON twice
    // would lose it both times.
    EXPECT_EQ(rebuilt, original);
    // The reader works on the bytes of rebuilt, which must stay alive and unchanged until
    // ReadBinary has finished.
    MemReader reader(rebuilt.data(), static_cast<std::int32_t>(rebuilt.size()));
    Container reread;
    ASSERT_TRUE(reread.ReadBinary(&reader));
    nlohmann::json second;
    reread.WriteJson(second);
    EXPECT_EQ(second.dump(), first.dump());
}

TEST_F(ShippedLibrary, JsonFormCarriesEverything)
{
    ExpectJsonRoundTrip(library_->GetSymbols());
    ExpectJsonRoundTrip(library_->GetLinestyles());
    ExpectJsonRoundTrip(library_->GetPatterns());
}

}  // namespace
}  // namespace Tavrik
