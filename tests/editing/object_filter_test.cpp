// The object-class filter: the defaults the identify dialog writes back, the list texts, the
// first-match rule of the identify search, and the filter dialog's entry list.
#include <gtest/gtest.h>

#include <string>

#include "core/code_page.h"
#include "editing/class_list.h"
#include "editing/object_filter.h"
#include "tests/editing/dictionary_fixture.h"

namespace {

using TavrikTest::WithDictionary;

const std::string kDefaults =
    R"([{"Geometry":[1,1,1],"Name":"M_COVR"},{"Geometry":[1,1,1],"Name":"LNDARE"},)"
    R"({"Geometry":[1,1,1],"Name":"DEPARE"},{"Geometry":[1,1,1],"Name":"MAGVAR"},)"
    R"({"Geometry":[1,1,1],"Name":"M_QUAL"},{"Geometry":[1,1,1],"Name":"M_NSYS"}])";

TEST(ObjectFilter, TheStoredValueIsBroughtIntoShapeWithTheSixDefaults)
{
    EXPECT_EQ(NormalizedObjectFilter(""), kDefaults);
    EXPECT_EQ(NormalizedObjectFilter("[]"), kDefaults);
    // A changed default stays as it is; missing ones are appended in their order.
    EXPECT_EQ(NormalizedObjectFilter(R"([{"Name":"DEPARE","Geometry":[0,0,1]},{"Name":"BOYLAT","Geometry":[1,0,0]}])"),
              R"([{"Geometry":[0,0,1],"Name":"DEPARE"},{"Geometry":[1,0,0],"Name":"BOYLAT"},)"
              R"({"Geometry":[1,1,1],"Name":"M_COVR"},{"Geometry":[1,1,1],"Name":"LNDARE"},)"
              R"({"Geometry":[1,1,1],"Name":"MAGVAR"},{"Geometry":[1,1,1],"Name":"M_QUAL"},)"
              R"({"Geometry":[1,1,1],"Name":"M_NSYS"}])");
    // The comparison of names is exact: a lower-case depare does not stand for DEPARE.
    EXPECT_NE(NormalizedObjectFilter(R"([{"Name":"depare","Geometry":[1,1,1]}])")->find(R"("Name":"DEPARE")"),
              std::string::npos);
    EXPECT_EQ(NormalizedObjectFilter(R"({"Name":"DEPARE"})"), R"({"Name":"DEPARE"})");
    EXPECT_EQ(NormalizedObjectFilter("null"), std::nullopt);
    EXPECT_EQ(NormalizedObjectFilter("[{"), std::nullopt);
}

TEST(ObjectFilter, EntryTextsNameTheFilteredKinds)
{
    EXPECT_EQ(FilterEntryText(MakeFilterElement("DEPARE", {1, 1, 1})), Tavrik::FromUtf8("DEPARE,几何类型为:点,线,面"));
    EXPECT_EQ(FilterEntryText(MakeFilterElement("LNDARE", {0, 0, 1})), Tavrik::FromUtf8("LNDARE,几何类型为:面"));
    EXPECT_EQ(FilterEntryText(MakeFilterElement("BOYLAT", {1, 1, 0})), Tavrik::FromUtf8("BOYLAT,几何类型为:点,线"));
    EXPECT_EQ(FilterEntryText(MakeFilterElement("SOUNDG", {0, 0, 0})), u"SOUNDG");
}

TEST(ObjectFilter, TheFirstApplicableElementDecides)
{
    struct Case {
        const char* filter;
        const char* acronym;
        const char* chinese;
        std::uint8_t kind;
        bool out;
    } cases[] = {
        {kDefaults.c_str(), "DEPARE", "", 3, true},
        {kDefaults.c_str(), "BOYLAT", "", 1, false},
        // A name is a piece of an acronym: M_ stands for every meta-object.
        {R"([{"Name":"M_","Geometry":[1,1,1]}])", "M_COVR", "", 3, true},
        // Lower case applies to upper-case acronyms; only the switched-on kinds are left out.
        {R"([{"Name":"dep","Geometry":[0,0,1]}])", "DEPARE", "", 3, true},
        {R"([{"Name":"dep","Geometry":[0,0,1]}])", "DEPCNT", "", 2, false},
        {R"([{"Name":"dep","Geometry":[0,0,1]}])", "DEPARE", "", 1, false},
        // DEPARE [0,0,0] before DEP [1,1,1]: the first decides, and keeps DEPARE areas.
        {R"([{"Name":"DEPARE","Geometry":[0,0,0]},{"Name":"DEP","Geometry":[1,1,1]}])", "DEPARE", "", 3, false},
        {R"([{"Name":"DEPARE","Geometry":[0,0,0]},{"Name":"DEP","Geometry":[1,1,1]}])", "DEPCNT", "", 2, true},
        // The Chinese name is searched when the acronym does not hold the name.
        {R"([{"Name":"水深","Geometry":[0,0,1]}])", "DEPARE", "水深区", 3, true},
        // Booleans count by their value, floating values are truncated.
        {R"([{"Name":"LNDARE","Geometry":[false,true,1.9]}])", "LNDARE", "", 3, true},
        {R"([{"Name":"LNDARE","Geometry":[false,true,0.9]}])", "LNDARE", "", 3, false},
        {R"([{"Name":"LNDARE","Geometry":[false,true,1]}])", "LNDARE", "", 2, true},
        // Elements the program never writes filter nothing and do not stop the search.
        {R"([{"Name":5,"Geometry":[1,1,1]},{"Name":"LNDARE","Geometry":[1]},{"Name":"LNDARE"},)"
         R"({"Name":"LNDARE","Geometry":["1",1,1]},{"Name":"LND","Geometry":[0,0,1]}])",
         "LNDARE", "", 3, true},
        {"", "LNDARE", "", 3, false},
        {"[oops", "LNDARE", "", 3, false},
        {R"({"Name":"LNDARE","Geometry":[1,1,1]})", "LNDARE", "", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.acronym);
        EXPECT_EQ(ObjectFilterRule(c.filter).IsFilteredOut(c.acronym, c.chinese, c.kind), c.out);
    }
    EXPECT_FALSE(ObjectFilterRule("").Active());
    EXPECT_FALSE(ObjectFilterRule("").KeepFunction());
}

TEST(ObjectFilter, TheDialogsEntryListReplacesInPlaceAndEmptiesToTheEmptyText)
{
    ObjectFilterEntries entries = ObjectFilterEntries::Parse(kDefaults);
    ASSERT_EQ(entries.elements.size(), 6u);
    const std::int32_t depare = entries.Find("depare");
    EXPECT_EQ(depare, 2);
    EXPECT_EQ(entries.Put(depare, MakeFilterElement("DEPARE", {0, 0, 1})), 2);
    EXPECT_EQ(FilterEntryText(entries.elements[2]), Tavrik::FromUtf8("DEPARE,几何类型为:面"));
    EXPECT_EQ(entries.Put(-1, MakeFilterElement("BOYLAT", {1, 0, 0})), 6);
    EXPECT_EQ(entries.Find("BOY"), -1);
    EXPECT_NE(entries.Text().find(R"({"Geometry":[0,0,1],"Name":"DEPARE"})"), std::string::npos);
    while (!entries.elements.empty()) entries.Erase(static_cast<std::int32_t>(entries.elements.size()) - 1);
    EXPECT_EQ(entries.Text(), "");
    EXPECT_TRUE(ObjectFilterEntries::Parse("{}").elements.empty());
}

class ClassListTest : public WithDictionary {};

TEST_F(ClassListTest, AKeywordListsMatchingClassesLastFirst)
{
    const std::vector<ClassListRow> all = DictionaryClassRows();
    ASSERT_GT(all.size(), 150u);
    EXPECT_EQ(ClassRowsMatching("").size(), all.size());
    EXPECT_EQ(ClassRowsMatching("").front().acronym, all.back().acronym);
    const std::vector<ClassListRow> dep = ClassRowsMatching("dep");
    std::vector<std::string> expected;
    for (const ClassListRow& row : all) {
        if (row.acronym.find("DEP") != std::string::npos || row.chinese.find("DEP") != std::string::npos)
            expected.insert(expected.begin(), row.acronym);
    }
    ASSERT_GE(expected.size(), 2u);
    std::vector<std::string> listed;
    for (const ClassListRow& row : dep) listed.push_back(row.acronym);
    EXPECT_EQ(listed, expected);
    // A Chinese keyword finds the class by its description.
    const auto* lndare = Tavrik::g_dictionary.FindClass(Code("LNDARE"));
    ASSERT_NE(lndare, nullptr);
    const auto chinese = lndare->names.find("zh_CN");
    ASSERT_NE(chinese, lndare->names.end());
    bool found = false;
    for (const ClassListRow& row : ClassRowsMatching(chinese->second)) found = found || row.acronym == "LNDARE";
    EXPECT_TRUE(found);
    // The rule by class code reads the same names.
    EXPECT_TRUE(ObjectFilterRule(kDefaults).IsFilteredOut(Code("LNDARE"), 3));
    EXPECT_FALSE(ObjectFilterRule(kDefaults).IsFilteredOut(Code("BOYLAT"), 1));
    EXPECT_TRUE(ObjectFilterRule(R"([{"Name":")" + chinese->second + R"(","Geometry":[0,0,1]}])")
                    .IsFilteredOut(Code("LNDARE"), 3));
}

}  // namespace
