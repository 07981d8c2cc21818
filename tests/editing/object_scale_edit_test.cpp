// The display-scale rules as the dialog edits them: the scale text (never wrapped into an int32),
// adding with and without overwriting, removing by the rule list's rows, and the rows' texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/object_scale_edit.h"
#include "tests/editing/dictionary_fixture.h"

namespace {

using TavrikTest::WithDictionary;

// A text of digits gives its number and an empty one gives 0, while a sign, an exponent or a space
// on either side gives nullopt. The large cases lie where a narrow conversion would go wrong:
// 2147483648 is one past the int32 maximum, 4294967297 is 2^32 + 1 and would wrap to a plausible
// 1, and the twenty nines do not fit 64 bits either.
TEST(ObjectScaleEdit, ScaleTextsAreDenominatorsWithinInt32)
{
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {{"", 0},
                 {"0", 0},
                 {"1", 1},
                 {"25000", 25000},
                 {"2147483647", 2147483647},
                 {"2147483648", std::nullopt},
                 {"4294967297", std::nullopt},
                 {"99999999999999999999", std::nullopt},
                 {"-1", std::nullopt},
                 {"1e5", std::nullopt},
                 {" 5", std::nullopt},
                 {"5 ", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(ParseScaleDenominator(c.text), c.value) << c.text;
}

TEST(ObjectScaleEdit, TheCurrentScaleIsTheMercatorDenominator)
{
    // 0.2 mm pixels, 0.25 pixels per metre: 1 mm on screen is 20 m, 1:20000.
    EXPECT_EQ(CurrentScaleDenominator(0.2f, 0.25), 20000);
    // The results are held within 1 and the int32 maximum: this view comes to about 5e15, and the
    // next one to far less than 1.
    EXPECT_EQ(CurrentScaleDenominator(0.2f, 1e-12), 2147483647);
    EXPECT_EQ(CurrentScaleDenominator(0.2f, 1e12), 1);
}

class ObjectScaleEditTest : public WithDictionary {
protected:
    // The description carries the acronym, so a recorded question shows which class it was about.
    static ClassListRow Row(const char* acronym) { return {Code(acronym), acronym, "描述" + std::string(acronym)}; }
};

TEST_F(ObjectScaleEditTest, AddingSetsEachSwitchedOnGeometryOfEachClass)
{
    Tavrik::ObjectScaleTable table;
    const bool pointAndArea[3] = {true, false, true};
    int questions = 0;
    // The third row has class code 0 and must leave no rule: two classes with two geometries each
    // make the four values. The table starts empty, so nothing can be overwritten and the callback
    // must not run.
    AddScaleRules(table, {Row("LNDARE"), Row("BOYLAT"), {0, "NOSUCH", ""}}, pointAndArea, 50000,
                  [&](const std::string&) { return ++questions, true; });
    EXPECT_EQ(questions, 0);
    ASSERT_EQ(table.values.size(), 4u);
    const std::vector<ScaleRuleRow> rows = ScaleRuleRows(table);
    // Sorted by class code, points before areas.
    const std::int32_t first = std::min(Code("LNDARE"), Code("BOYLAT"));
    EXPECT_EQ(rows[0].classCode, first);
    EXPECT_EQ(rows[0].geometryText, "点");
    EXPECT_EQ(rows[1].classCode, first);
    EXPECT_EQ(rows[1].geometryText, "面");
    EXPECT_EQ(rows[0].scaleText, "1:50000");
    EXPECT_FALSE(rows[0].acronym.empty());
}

TEST_F(ObjectScaleEditTest, ANoToTheOverwriteQuestionSkipsTheRestOfThatClassOnly)
{
    Tavrik::ObjectScaleTable table;
    // The rule in the way belongs to the first geometry, so a no must also keep geometries 2 and 3
    // of this class from being added, while BOYLAT, which has no rules yet, gets its own without a
    // question.
    table.values[{Code("LNDARE"), 1}] = 10000;
    const bool all[3] = {true, true, true};
    std::vector<std::string> asked;
    AddScaleRules(table, {Row("LNDARE"), Row("BOYLAT")}, all, 30000, [&](const std::string& description) {
        asked.push_back(description);
        return false;
    });
    EXPECT_EQ(asked, std::vector<std::string>{"描述LNDARE"});
    EXPECT_EQ((table.values[{Code("LNDARE"), 1}]), 10000);
    // Absence is tested with count, because the subscript operator would insert the missing key.
    EXPECT_EQ(table.values.count({Code("LNDARE"), 2}), 0u);
    EXPECT_EQ(table.values.count({Code("LNDARE"), 3}), 0u);
    EXPECT_EQ((table.values[{Code("BOYLAT"), 3}]), 30000);

    // Yes overwrites; a rule this command set itself is not asked about again.
    asked.clear();
    AddScaleRules(table, {Row("LNDARE"), Row("LNDARE")}, all, 40000, [&](const std::string& description) {
        asked.push_back(description);
        return true;
    });
    // Before this call LNDARE had a rule for geometry 1 only, and by its second row it has all
    // three. One question for each existing rule would make 1 + 3 = 4; there are just two.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ((table.values[{Code("LNDARE"), 1}]), 40000);
    EXPECT_EQ((table.values[{Code("LNDARE"), 3}]), 40000);
}

TEST_F(ObjectScaleEditTest, RemovingFollowsTheRowsGeometryText)
{
    Tavrik::ObjectScaleTable table;
    table.values[{Code("LNDARE"), 1}] = 1;
    table.values[{Code("LNDARE"), 3}] = 3;
    table.values[{Code("LNDARE"), 7}] = 7;
    std::vector<ScaleRuleRow> rows = ScaleRuleRows(table);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].geometryText, "");
    // Geometry 7 has an empty text, which leads back to no geometry, so handing in its row removes
    // nothing and only rule 1 goes.
    RemoveScaleRules(table, {rows[0], rows[2]});
    EXPECT_EQ(table.values.size(), 2u);
    EXPECT_EQ(table.values.count({Code("LNDARE"), 1}), 0u);
    EXPECT_EQ(table.values.count({Code("LNDARE"), 7}), 1u);
}

}  // namespace
