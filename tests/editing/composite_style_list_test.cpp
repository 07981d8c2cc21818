// The composite style lists: the built-in tables, the per-kind instruction filter, the
// configuration keys (present, empty array, not JSON) and clearing while the render thread runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/composite_style_list.h"
#include "portrayal/view/render_thread.h"
#include "presentation/instruction.h"
#include "presentation/library_refs.h"
#include "store/config_db.h"
#include "tests/s57/to_oec_support.h"
#include "tests/support/temp_folder.h"

namespace {

using Tavrik::test::TempFolder;

// The instruction kinds of a style as text, e.g. "AC LS".
std::string Kinds(const CompositeStyle& style)
{
    // The table is indexed by the instruction's type code, so its order must follow the codes.
    // Slot 0 is blank because the codes start at 1, and a code added past 15 needs its entry here
    // first.
    static const char* const kNames[] = {"",   "TX", "TE",  "SY", "SYA", "SYD", "SYS", "DIR",
                                         "SEC", "LS", "LC", "AC", "AP",  "CS",  "DP",  "SL"};
    std::string text;
    for (const auto& instruction : style.instructions) {
        // The space goes in front of each name but the first, so AC followed by LS gives "AC LS",
        // and a style without instructions gives the empty text.
        if (!text.empty()) text += ' ';
        text += kNames[instruction->type];
    }
    return text;
}

// The lists read their keys from the global g_configDb, so each test opens it on a settings file
// in its own fixture's folder and closes it afterwards.
class CompositeStylesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp before the configuration is opened. gtest still runs
        // TearDown after a skip, so Close is then called without an OpenConfig before it.
        if (!globals_.Ready()) GTEST_SKIP() << "presentation library or dictionary not built";
        ASSERT_TRUE(Tavrik::g_configDb.OpenConfig(folder_.File("settings.cfg")));
    }
    void TearDown() override { Tavrik::g_configDb.Close(); }

    TavrikTest::ConverterGlobals globals_;
    // Members are destroyed after TearDown, so the settings file is closed before the folder
    // object goes.
    TempFolder folder_;
};

// One expected row of a built-in table. A style with no instructions has empty kinds, and its item
// is not compared.
struct DefaultStyle {
    const char* name;
    const char* kinds;
    const char* item;  // the symbol, line style or colour the first instruction names
};

// Loads a list while no key is set, so the built-in table is used, and compares it row by row in
// table order. A failed ASSERT here returns from this helper only, not from the test that called
// it.
void ExpectStyles(std::uint8_t kind, const std::vector<DefaultStyle>& expected)
{
    CompositeStyleList list(kind);
    list.Load();
    ASSERT_EQ(list.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const CompositeStyle& style = *list.entries[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(style.name, expected[i].name);
        EXPECT_EQ(Kinds(style), expected[i].kinds);
        // Comparing addresses shows that the name lookup leads to the very object held in entries.
        // It also needs the names of a table to be unique, because of two equal names Find returns
        // the later.
        EXPECT_EQ(list.Find(style.name), &style);
        // Calling front() on an empty vector is undefined, so a style that draws nothing stops
        // here.
        if (style.instructions.empty()) continue;
        const Tavrik::InstBS& first = *style.instructions.front();
        // Stays null for an instruction type that no branch below handles, and the ASSERT after
        // them then fails. A default style that begins with another type needs its own branch.
        const std::string* item = nullptr;
        const auto* library = Tavrik::g_presentationLibrary;
        // static_cast checks nothing at run time, so the type code must be tested before each
        // cast. SY and SYD are both read through InstSY.
        if (first.type == Tavrik::kInstSY || first.type == Tavrik::kInstSYD) {
            item = Tavrik::ItemNameAt(library, Tavrik::LibraryTable::kSymbols,
                                      static_cast<const Tavrik::InstSY&>(first).symbol);
        } else if (first.type == Tavrik::kInstLC) {
            item = Tavrik::ItemNameAt(library, Tavrik::LibraryTable::kLinestyles,
                                      static_cast<const Tavrik::InstLC&>(first).linestyle);
        } else if (first.type == Tavrik::kInstLS) {
            item = Tavrik::ColorNameAt(library, static_cast<const Tavrik::InstLS&>(first).color);
        } else if (first.type == Tavrik::kInstAC) {
            // For the default area style "AC LS" this compares the fill's colour only; the colour
            // of the LS after it is not looked at.
            item = Tavrik::ColorNameAt(library, static_cast<const Tavrik::InstAC&>(first).color);
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(*item, expected[i].item);
    }
}

TEST_F(CompositeStylesTest, DefaultPointStylesAreTheTwentySixOfTheTable)
{
    ExpectStyles(1, {{"默认符号", "SY", "DEFSYM01"},       {"无符号", "", ""},
                     {"删除符号", "SY", "CHCRDEL1"},       {"孤立危险立标", "SY", "BCNISD21"},
                     {"孤立危险浮标", "SY", "BOYISD12"},   {"锚泊区", "SY", "ACHARE51"},
                     {"左侧面浮标", "SY", "BOYLAT24"},     {"右侧面浮标", "SY", "BOYLAT13"},
                     {"左侧面立标", "SY", "BCNLAT15"},     {"右侧面立标", "SY", "BCNLAT16"},
                     {"专用立标", "SY", "BCNSPP13"},       {"安全水域浮标", "SY", "BOYSAW12"},
                     {"黄色安全标", "SY", "BOYSPP35"},     {"系泊浮标", "SY", "BOYMOR11"},
                     {"北方位标", "SY", "BOYCAR01"},       {"南方位标", "SY", "BOYCAR03"},
                     {"东方位标", "SY", "BOYCAR02"},       {"西方位标", "SY", "BOYCAR04"},
                     {"陆标", "SY", "POSGEN03"},           {"无线电台", "SY", "RDOSTA02"},
                     {"沉船", "SY", "WRECKS04"},           {"露出水面的沉船", "SY", "WRECKS01"},
                     {"障碍物", "SY", "UWTROC04"},         {"红色灯标", "SYD", "LIGHTS11"},
                     {"绿色灯标", "SYD", "LIGHTS12"},      {"黄色灯标", "SYD", "LIGHTS13"}});
}

TEST_F(CompositeStylesTest, DefaultLineAndAreaStylesAreTheSevenAndFourOfTheTables)
{
    // The third and fourth rows expect the same kind and colour, since the helper does not compare
    // the line pattern.
    ExpectStyles(2, {{"默认线", "LS", "CHRED"},
                     {"删除线", "LC", "CHCRDEL1"},
                     {"实线", "LS", "CHMGD"},
                     {"虚线", "LS", "CHMGD"},
                     {"航道边线", "LC", "NAVARE51"},
                     {"航道中心线", "LC", "RECTRC09"},
                     {"靠泊线", "LS", "CHBLK"}});
    ExpectStyles(3, {{"默认面", "AC LS", "CHYLW"},
                     {"陆地面", "AC", "LANDA"},
                     {"警告区", "LC", "CTNARE51"},
                     {"登离轮区", "LC", "CTYARE51"}});
}

TEST_F(CompositeStylesTest, EachKindKeepsOnlyItsInstructions)
{
    // One text holds instructions for all three kinds. The SY with a second argument, 135, is
    // parsed as SYD, and TX and CS are kept by no kind.
    const std::string all = R"json([{"name":"all","inst":
        "SY(DEFSYM01);SY(LIGHTS11,135);LS(SOLD,1,CHRED);LC(NAVARE51);AC(CHYLW,64);AP(DIAMOND1);TX(OBJNAM,1,2,2,'15110',0,0,CHBLK,26);CS(DEPARE02)"}])json";
    const struct {
        std::uint8_t kind;
        // What is kept stays in the order of the text, so the area list gives "LS LC AC AP" here.
        const char* kept;
    } cases[] = {{1, "SY SYD"}, {2, "LS LC"}, {3, "LS LC AC AP"}};
    for (const auto& c : cases) {
        CompositeStyleList list(c.kind);
        ASSERT_TRUE(list.ParseJson(all));
        ASSERT_EQ(list.entries.size(), 1u);
        // The kind is widened to int because a uint8_t would be streamed as a character.
        EXPECT_EQ(Kinds(*list.entries[0]), c.kept) << "kind " << int{c.kind};
    }
    // Asks the filter directly about each code, which also covers those the text above lacks, such
    // as SL: kept for lines and areas, dropped for points.
    for (std::uint8_t type = 1; type <= Tavrik::kLastInstCode; ++type) {
        const bool line = type == Tavrik::kInstLS || type == Tavrik::kInstLC || type == Tavrik::kInstSL;
        EXPECT_EQ(CompositeStyleList::KeepsInstruction(1, type), type == Tavrik::kInstSY || type == Tavrik::kInstSYD);
        EXPECT_EQ(CompositeStyleList::KeepsInstruction(2, type), line);
        EXPECT_EQ(CompositeStyleList::KeepsInstruction(3, type),
                  line || type == Tavrik::kInstAC || type == Tavrik::kInstAP);
    }
    // Kind 4 has no list: ParseJson returns false even for well-formed text, and Load adds
    // nothing.
    CompositeStyleList other(4);
    EXPECT_FALSE(other.ParseJson(all));
    other.Load();
    EXPECT_TRUE(other.entries.empty());
}

TEST_F(CompositeStylesTest, ConfigurationKeyReplacesTheDefaults)
{
    // Of the four elements the first and last are kept. The first loses its SY, which a line list
    // does not hold, and the unknown "colour" member does not stop the last from loading.
    ASSERT_TRUE(Tavrik::g_configDb.SetConfigText(
        "CompositeStylesL", R"json([{"name":"a","inst":"SY(DEFSYM01);LS(DASH,2,CHMGD)"},{"name":5,"inst":"LS(SOLD,1,CHRED)"},
            {"name":"b"},{"name":"a","inst":"LC(NAVARE51)","colour":"ignored"}])json"));
    // An empty array is a valid choice of no styles, unlike an absent key, which brings the
    // defaults.
    ASSERT_TRUE(Tavrik::g_configDb.SetConfigText("CompositeStylesA", "[]"));
    CompositeStyleList lines(2);
    lines.Load();
    ASSERT_EQ(lines.entries.size(), 2u);  // the numeric name and the one without "inst" are skipped
    EXPECT_EQ(Kinds(*lines.entries[0]), "LS");
    EXPECT_EQ(lines.Find("a"), lines.entries[1].get());  // the later of two equal names
    CompositeStyleList areas(3);
    areas.Load();
    EXPECT_TRUE(areas.entries.empty());
    EXPECT_TRUE(areas.byName.empty());
}

TEST_F(CompositeStylesTest, MalformedKeysLeaveTheListAsItWas)
{
    // The last text starts with bytes that cannot occur in UTF-8, so bad encoding is covered as
    // well as bad syntax.
    const char* const broken[] = {"", "not json", "[{\"name\":\"x\",\"inst\":", "{\"name\":", "\xff\xfe["};
    for (const char* text : broken) {
        ASSERT_TRUE(Tavrik::g_configDb.SetConfigText("CompositeStylesP", text));
        CompositeStyleList points(1);
        points.Load();
        EXPECT_TRUE(points.entries.empty()) << "the key, not the defaults, chooses the list: " << text;
        EXPECT_TRUE(points.byName.empty()) << text;
        // A list already filled keeps its styles.
        ASSERT_TRUE(points.ParseJson(R"json([{"name":"kept","inst":"SY(DEFSYM01)"}])json"));
        // The key is still broken here, so Load must not empty the list before it knows that the
        // text parses.
        points.Load();
        ASSERT_EQ(points.entries.size(), 1u) << text;
        EXPECT_EQ(points.entries[0]->name, "kept");
    }
    // A failed parse leaves what the list held.
    CompositeStyleList points(1);
    ASSERT_TRUE(points.ParseJson(R"json([{"name":"only","inst":"SY(DEFSYM01)"}])json"));
    EXPECT_FALSE(points.ParseJson("[{"));
    ASSERT_EQ(points.entries.size(), 1u);
    // Well-formed JSON that is not an array counts as parsed, so the result is true, yet it
    // neither adds styles nor removes the one held.
    EXPECT_TRUE(points.ParseJson("{\"not\":\"an array\"}"));
    EXPECT_EQ(points.entries.size(), 1u);
}

TEST_F(CompositeStylesTest, ClearEmptiesBothContainersWithTheRenderThreadPaused)
{
    CompositeStyleList areas(3);
    areas.Load();
    ASSERT_EQ(areas.byName.size(), 4u);
    // Clear has to pause a running render thread, so the thread is started first. Only EXPECT
    // checks stand between here and Stop, because a failed ASSERT would return and leave the
    // thread running.
    Tavrik::RenderThread::Start();
    areas.Clear();
    EXPECT_TRUE(areas.entries.empty());
    EXPECT_TRUE(areas.byName.empty());
    EXPECT_EQ(areas.Find("默认面"), nullptr);
    {
        // The pause state is shared with the render thread and is read under its mutex. The inner
        // block releases the lock before Load and Stop run.
        const std::lock_guard<std::mutex> lock(Tavrik::g_pauseMutex);
        EXPECT_EQ(Tavrik::g_pauseState, Tavrik::kRenderRunning);  // the bracket was closed again
    }
    areas.Load();  // the list can be filled again after a clear
    EXPECT_EQ(areas.entries.size(), 4u);
    Tavrik::RenderThread::Stop();
}

}  // namespace
