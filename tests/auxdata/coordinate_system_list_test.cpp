// The coordinate-system list: reading a list document, and the download with its cache in the
// settings and the selection of the last choice, against the stand-in's list.
#include "auxdata/coordinate_system_list.h"
#include "auxdata/epsg_table.h"
#include "auxdata/proj_down_task.h"
#include "tests/auxdata/standin_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace Tavrik {
namespace {

// The third element repeats "a" and the fourth has no proj4. The reader keeps the repeat in names
// but not its definition, and stops at the fourth, so the well-formed "d" after it is never taken:
// three names, two definitions.
TEST(CoordinateSystemListReading, KeepsOrderFirstDefinitionsAndStopsAtABadElement) {
    CoordinateSystemList list;
    ReadCoordinateSystemList(R"([{"name":"a","proj4":"+proj=longlat"},{"name":"b","proj4":"x","extra":1},)"
                             R"({"name":"a","proj4":"second"},{"name":"c"},{"name":"d","proj4":"y"}])",
                             list);
    EXPECT_EQ(list.names, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(list.definitions.at("a"), "+proj=longlat");
    EXPECT_EQ(list.definitions.size(), 2u);
    // The reader and the check must agree on what is no list: empty text, text that is no JSON, a
    // bare object even with the right keys, and an array whose first element is no object.
    for (const char* text : {"", "not json", R"({"name":"a","proj4":"b"})", "[1]"}) {
        CoordinateSystemList none;
        ReadCoordinateSystemList(text, none);
        EXPECT_TRUE(none.names.empty()) << text;
        EXPECT_FALSE(IsCoordinateSystemList(text)) << text;
    }
    // An array without elements still counts as a list, unlike the empty text above.
    EXPECT_TRUE(IsCoordinateSystemList("[]"));
}

// Each test gets its own list, which it shares with the task it submits. Running the tasks brings
// the download to its completion, so a test can check the list and the settings in g_configDb as
// soon as Download returns. What a test stores under the two configuration keys beforehand decides
// the fallback list and the selection.
class CoordinateSystemDownload : public test::StandinFixture {
protected:
    // Runs one download for the list, as the dialog does at its show.
    void Download() {
        tasks_.Submit(new CProjDownTask(list_));
        RunTasks();
    }
    // Gives the first match, as a name may be listed more than once. The -1 for an absent name is
    // also what selected holds when no entry is chosen.
    int IndexOf(const std::string& name) const {
        for (std::size_t i = 0; i < list_->names.size(); ++i)
            if (list_->names[i] == name) return static_cast<int>(i);
        return -1;
    }

    std::shared_ptr<CoordinateSystemList> list_ = std::make_shared<CoordinateSystemList>();
};

// Compared byte for byte with the downloaded names, so it must keep the exact spelling and spaces
// of the list.
constexpr char kGk120[] = "CGCS2000 / 3度带 高斯-克吕格 中央经线 120E";

TEST_F(CoordinateSystemDownload, FirstDownloadIsCachedAndSelectsTheFirstSystem) {
    int changes = 0;
    list_->onChanged = [&changes] { ++changes; };
    Download();
    EXPECT_EQ(changes, 1);
    ASSERT_GT(list_->names.size(), 200u);
    // No last choice has been stored in this test, so the selection falls to the first entry.
    EXPECT_EQ(list_->selected, 0);
    EXPECT_EQ(list_->definitions.at(kGk120), EpsgToProj4(4549));
    EXPECT_EQ(list_->definitions.at("北京54 / 6度带 高斯-克吕格 第20带"), EpsgToProj4(21420));
    EXPECT_EQ(list_->definitions.at("WGS 84 / UTM 北半球 第50带"), EpsgToProj4(32650));
    const std::string cached = g_configDb.GetConfigText(kListConfigKey);
    EXPECT_TRUE(IsCoordinateSystemList(cached));
    // Position 0 means that the cached text opens directly with the array and its first name, with
    // nothing before it.
    EXPECT_EQ(cached.find("[{\"name\""), 0u);
}

TEST_F(CoordinateSystemDownload, LastChoiceIsSelectedOrRestoredAsTyped) {
    struct Case {
        std::string lastChoice;
        bool listed;
        bool custom;
    };
    // The proj4 "x" differs from the listed definition, so the entry can only be found by its
    // name.
    const std::string gk = std::string("{\"name\":\"") + kGk120 + "\",\"proj4\":\"x\"}";
    const Case cases[] = {
        {gk, true, false},
        {R"({"name":"自定义","proj4":"+proj=tmerc +lon_0=117"})", false, true},
        {R"({"name":"gone","proj4":"x"})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastChoice);
        *list_ = CoordinateSystemList{};
        ASSERT_TRUE(g_configDb.SetConfigText(kLastChoiceConfigKey, c.lastChoice));
        Download();
        EXPECT_FALSE(list_->names.empty());
        // A remembered name that is gone from the list leaves nothing selected; it does not fall
        // back to entry 0 as a missing last choice does.
        EXPECT_EQ(list_->selected, c.listed ? IndexOf(kGk120) : -1);
        EXPECT_EQ(list_->custom, c.custom);
        EXPECT_EQ(list_->customDefinition, c.custom ? "+proj=tmerc +lon_0=117" : "");
    }
    // A last choice that is no JSON empties the list for that completion.
    ASSERT_TRUE(g_configDb.SetConfigText(kLastChoiceConfigKey, "{broken"));
    // The list still holds the entries of the last loop pass, so finding it empty shows that they
    // were cleared, not merely never filled.
    Download();
    EXPECT_TRUE(list_->names.empty());
}

TEST_F(CoordinateSystemDownload, OnlyAWholeListReplacesTheCache) {
    // A cached list that a successful download would replace by the stand-in's.
    const std::string cached = std::string("[{\"name\":\"") + kGk120 + "\",\"proj4\":\"cached\"}]";
    const std::string gk = std::string("{\"name\":\"") + kGk120 + "\",\"proj4\":\"x\"}";
    ASSERT_TRUE(g_configDb.SetConfigText(kLastChoiceConfigKey, gk));
    for (const char* fault : {"error-page", "not-a-list", "truncate", "drop", "bad-length"}) {
        SCOPED_TRACE(fault);
        // Stored anew for each fault, so that every pass starts from the same one-entry cache
        // whatever the pass before did to it.
        ASSERT_TRUE(g_configDb.SetConfigText(kListConfigKey, cached));
        *list_ = CoordinateSystemList{};
        ArmFault(kCoordinateSystemListPath, fault);
        Download();
        EXPECT_EQ(g_configDb.GetConfigText(kListConfigKey), cached);
        // The size tells the sources apart: one entry comes from the cache, more than 200 from a
        // completed download.
        EXPECT_EQ(list_->names.size(), 1u) << "the cached list is shown";
        EXPECT_EQ(list_->selected, 0) << "with the last choice";
    }
    // No fault is armed for this run, and the last one must be spent by now. The same settings
    // then give the full list, which shows that the faults alone kept the cache in place.
    Download();
    EXPECT_GT(list_->names.size(), 200u);
    EXPECT_EQ(list_->selected, IndexOf(kGk120));
    EXPECT_NE(g_configDb.GetConfigText(kListConfigKey), cached);
}

TEST_F(CoordinateSystemDownload, OfflineUsesTheCacheAndWithoutOneKeepsTheList) {
    g_webPort = 1;  // nothing listens there
    // A marker entry: with neither a server nor a cache, the completion must leave it as it is.
    list_->names = {"shown"};
    Download();
    EXPECT_EQ(list_->names, (std::vector<std::string>{"shown"}));
    ASSERT_TRUE(g_configDb.SetConfigText(kListConfigKey, R"([{"name":"cached","proj4":"+proj=longlat"}])"));
    Download();
    EXPECT_EQ(list_->names, (std::vector<std::string>{"cached"}));
    EXPECT_EQ(list_->selected, 0);
}

TEST_F(CoordinateSystemDownload, CompletionAfterTheDialogIsGoneStillCaches) {
    tasks_.Submit(new CProjDownTask(list_));
    // Drops the test's reference between submitting and running, so the completion has no dialog
    // list to show and only the settings can be checked.
    list_.reset();
    RunTasks();
    EXPECT_TRUE(IsCoordinateSystemList(g_configDb.GetConfigText(kListConfigKey)));
}

}  // namespace
}  // namespace Tavrik

namespace Tavrik {
namespace {

TEST(SourceSystemChoice, GivesTheDefinitionToUseAndTheChoiceToRemember) {
    CoordinateSystemList list;
    ReadCoordinateSystemList(R"([{"name":"WGS 84","proj4":"+proj=longlat +datum=WGS84"},)"
                             R"({"name":"WGS 84","proj4":"+proj=second"}])",
                             list);
    // Marker values show that a refused choice writes to neither output.
    std::string definition = "unchanged";
    std::string choice = "unchanged";
    EXPECT_FALSE(ChooseSourceSystem(list, definition, choice));  // nothing selected
    list.custom = true;
    EXPECT_FALSE(ChooseSourceSystem(list, definition, choice));  // nothing typed
    EXPECT_EQ(definition, "unchanged");
    EXPECT_EQ(choice, "unchanged");

    list.customDefinition = "+proj=utm +zone=50 +datum=WGS84";
    ASSERT_TRUE(ChooseSourceSystem(list, definition, choice));
    EXPECT_EQ(definition, "+proj=utm +zone=50 +datum=WGS84");
    // The typed definition is remembered under the same name that the last-choice test stores to
    // get a custom definition restored.
    EXPECT_EQ(choice, R"({"name":"自定义","proj4":"+proj=utm +zone=50 +datum=WGS84"})");

    // A repeated name is listed twice; both entries use its first definition.
    list.custom = false;
    // Index 1 is the repeated entry. The typed definition is still in the list, but with custom
    // off it must not be used.
    list.selected = 1;
    ASSERT_TRUE(ChooseSourceSystem(list, definition, choice));
    EXPECT_EQ(definition, "+proj=longlat +datum=WGS84");
    // The remembered choice also carries the first definition, not the "+proj=second" that came
    // with the selected entry.
    EXPECT_EQ(choice, R"({"name":"WGS 84","proj4":"+proj=longlat +datum=WGS84"})");
}

}  // namespace
}  // namespace Tavrik
