// The rule table of a written cell loaded back: interning across cells, the name label of
// anchorage areas, and tables that are empty or damaged.
#include "presentation/oec_rule_table.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "presentation/presentation_rule.h"
#include "core/byte_buffer.h"
#include "tests/s57/oec_cell_fixture.h"

namespace {

using namespace Tavrik;
using TavrikTest::OecCellFixture;

// A rule record whose list holds one conditional procedure call and, when asked, a text.
void AppendRule(std::vector<uint8_t>& block, int32_t viewingGroup, uint8_t procedure, bool withText)
{
    InstList list;
    auto cs = std::make_unique<InstCS>();
    cs->procedure = procedure;
    list.push_back(std::move(cs));
    if (withText) {
        auto te = std::make_unique<InstTE>();
        te->text = "%s";
        te->attributes = {"OBJNAM"};
        list.push_back(std::move(te));
    }
    AppendOecRuleHead(5, 0, 1, viewingGroup, block);
    WriteInstList(list, block, nullptr);
}

class OecRuleTableTest : public ::testing::Test {
protected:
    OecRuleTableTest()
        : folder_(std::filesystem::temp_directory_path() /
                  ("oec_rule_table_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::create_directories(folder_);
    }
    ~OecRuleTableTest() override { std::filesystem::remove_all(folder_); }

    // Anchorage points use rules 1 and 2, anchorage lines rule 3, other points rule 4.
    std::string WriteCell(const std::string& name, const std::vector<uint8_t>& rules)
    {
        OecCellFixture fixture;
        fixture.ruleBlock = rules;
        fixture.SetRules(1, 2);
        fixture.AddPoint(kAnchorageAreaClass, 0, 0);
        fixture.SetRules(3, 0);
        fixture.AddLine(kAnchorageAreaClass, {&fixture.Edge({{0, 0}, {5, 5}})});
        fixture.SetRules(4, 0);
        fixture.AddPoint(75, 1, 1);
        const std::string path = (folder_ / name).string();
        EXPECT_TRUE(fixture.Write(path));
        return path;
    }

    static std::vector<uint8_t> FourRules()
    {
        std::vector<uint8_t> rules;
        AppendRule(rules, 21010, 9, false);
        AppendRule(rules, 21010, 9, true);
        AppendRule(rules, 21020, 9, false);
        AppendRule(rules, 21030, 9, false);
        return rules;
    }

    std::filesystem::path folder_;
};

TEST_F(OecRuleTableTest, RulesAreSharedAndAnchoragesLabelled)
{
    OECFile first;
    OECFile second;
    ASSERT_TRUE(first.Open(WriteCell("a.oec", FourRules())));
    ASSERT_TRUE(second.Open(WriteCell("b.oec", FourRules())));
    ASSERT_TRUE(LoadRuleTable(first, nullptr));
    ASSERT_TRUE(LoadRuleTable(first, nullptr));  // at once when loaded
    ASSERT_TRUE(LoadRuleTable(second, nullptr));
    const auto& rules = first.RuleTable();
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules, second.RuleTable());  // byte-identical records share one rule

    // Rule 1 of the anchorage point gains the name label; rule 2 has a text already; rule 3 is
    // used by anchorage lines only; rule 4 by another class.
    ASSERT_EQ(rules[0]->instructions.size(), 2u);
    ASSERT_EQ(rules[0]->instructions[1]->type, kInstTX);
    const auto& label = static_cast<const InstTX&>(*rules[0]->instructions[1]);
    EXPECT_EQ(label.text, "OBJNAM");
    EXPECT_EQ(label.bodySize, 10);
    EXPECT_EQ(label.hAlign, 1);
    EXPECT_EQ(label.vAlign, 2);
    EXPECT_EQ(label.yOffset, -2);
    EXPECT_EQ(label.color, -1);  // no colour table here
    EXPECT_EQ(label.group, 21);
    EXPECT_EQ(rules[1]->instructions.size(), 2u);
    EXPECT_EQ(rules[2]->instructions.size(), 1u);
    EXPECT_EQ(rules[3]->instructions.size(), 1u);
    // Rules that differ only in their viewing group stay apart.
    EXPECT_NE(rules[2], rules[3]);
    EXPECT_EQ(rules[2]->viewingGroup, 21020);
    EXPECT_EQ(rules[0]->displayPriority, 5);
    EXPECT_EQ(rules[0]->displayCategory, 1);
}

TEST_F(OecRuleTableTest, EmptyAndDamagedTables)
{
    OECFile cell;
    ASSERT_TRUE(cell.Open(WriteCell("empty.oec", {})));
    EXPECT_FALSE(LoadRuleTable(cell, nullptr));
    EXPECT_FALSE(cell.IsRuleTableLoaded());

    // The last record's list runs past the table.
    std::vector<uint8_t> rules = FourRules();
    rules.resize(rules.size() - 1);
    ASSERT_TRUE(cell.Open(WriteCell("cut.oec", rules)));
    EXPECT_FALSE(LoadRuleTable(cell, nullptr));
    EXPECT_TRUE(cell.RuleTable().empty());
    // A stray byte after the last record, too short for a record of its own.
    rules = FourRules();
    const int32_t length = LoadLE<int32_t>(rules.data() + 7);
    rules.resize(11 + static_cast<size_t>(length));
    rules.push_back(0);
    ASSERT_TRUE(cell.Open(WriteCell("tail.oec", rules)));
    EXPECT_FALSE(LoadRuleTable(cell, nullptr));
}

TEST(RuleSet, InternKeepsOneOfEqualRules)
{
    RuleSet set;
    auto make = [](int32_t group) {
        auto rule = std::make_unique<PresentationRule>();
        rule->viewingGroup = group;
        auto cs = std::make_unique<InstCS>();
        cs->procedure = 3;
        rule->instructions.push_back(std::move(cs));
        return rule;
    };
    const PresentationRule* a = set.Intern(make(1));
    EXPECT_EQ(set.Intern(make(1)), a);
    EXPECT_NE(set.Intern(make(2)), a);
    EXPECT_EQ(set.Size(), 2u);
    EXPECT_EQ(set.Intern(nullptr), nullptr);
    EXPECT_EQ(make(1)->Hash(), a->Hash());
    EXPECT_NE(make(2)->Hash(), a->Hash());
    set.Clear();
    EXPECT_EQ(set.Size(), 0u);
}

}  // namespace
