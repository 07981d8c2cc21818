// The object-class filter and display-scale dialogs driven through their widgets: the defaults
// the identify dialog writes, overwriting and removing filter entries, adding display-scale rules
// for preselected classes, and a change the workspace session refuses leaving global.smc as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/dialogs/dlg_filter.h"
#include "app/dialogs/dlg_identify.h"
#include "app/dialogs/dlg_object_scale.h"
#include "editing/object_filter.h"
#include "portrayal/view/chart.h"
#include "store/object_scale_table.h"
#include "tests/app/identify_dialogs_fixture.h"

namespace {

using TavrikTest::IdentifyDialogsFixture;

[[maybe_unused]] const auto* const kWidgets = Tavrik::testing::RegisterWidgetsEnvironment();

const std::string kDefaults =
    R"([{"Geometry":[1,1,1],"Name":"M_COVR"},{"Geometry":[1,1,1],"Name":"LNDARE"},)"
    R"({"Geometry":[1,1,1],"Name":"DEPARE"},{"Geometry":[1,1,1],"Name":"MAGVAR"},)"
    R"({"Geometry":[1,1,1],"Name":"M_QUAL"},{"Geometry":[1,1,1],"Name":"M_NSYS"}])";

void SelectOnly(QTreeWidget& list, const std::vector<std::string>& acronyms)
{
    list.clearSelection();
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list.topLevelItem(i);
        for (const std::string& acronym : acronyms) {
            if (item->text(0).toStdString() == acronym) item->setSelected(true);
        }
    }
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class IdentifyFilterScaleTest : public IdentifyDialogsFixture {};

TEST_F(IdentifyFilterScaleTest, TheFilterStartsWithSixDefaultsAndEditsInPlace)
{
    Tavrik::Chart chart;
    { Tavrik::CDlgIdentify identify(nullptr, chart); }
    EXPECT_EQ(Tavrik::g_configDb.GetConfigText(kObjectFilterKey), kDefaults);

    Tavrik::CDlgFilter filter;
    filter.OnInitDialog();
    ASSERT_EQ(filter.entryList->count(), 6);
    EXPECT_EQ(filter.entryList->item(2)->text(), QString::fromUtf8("DEPARE,几何类型为:点,线,面"));

    // The keyword narrows the class list; the last match stands at the top.
    filter.keywordEdit->setText("dep");
    ASSERT_GE(filter.classList->topLevelItemCount(), 2);
    for (int i = 0; i < filter.classList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = filter.classList->topLevelItem(i);
        EXPECT_TRUE(item->text(0).contains("DEP") || item->text(1).contains("DEP")) << item->text(0).toStdString();
    }

    // DEPARE again with areas only: asked, and replaced where it stood.
    SelectOnly(*filter.classList, {"DEPARE"});
    filter.pointBox->setChecked(false);
    filter.lineBox->setChecked(false);
    answers = {true};
    filter.OnAdd();
    EXPECT_EQ(messages, std::vector<std::string>{"已有[DEPARE]相同的过滤条件，想要覆盖它吗？"});
    ASSERT_EQ(filter.entryList->count(), 6);
    EXPECT_EQ(filter.entryList->item(2)->text(), QString::fromUtf8("DEPARE,几何类型为:面"));
    EXPECT_NE(Tavrik::g_configDb.GetConfigText(kObjectFilterKey).find(R"({"Geometry":[0,0,1],"Name":"DEPARE"})"),
              std::string::npos);

    // No kind switched on: refused with the message, nothing written.
    filter.areaBox->setChecked(false);
    messages.clear();
    filter.OnAdd();
    EXPECT_EQ(messages, std::vector<std::string>{kFilterNeedsGeometry});

    // Removing every entry stores the empty text; the next identify dialog writes the defaults.
    while (filter.entryList->count() > 0) {
        filter.entryList->setCurrentRow(filter.entryList->count() - 1);
        filter.OnRemove();
    }
    EXPECT_EQ(Tavrik::g_configDb.GetConfigText(kObjectFilterKey), "");
    { Tavrik::CDlgIdentify identify(nullptr, chart); }
    EXPECT_EQ(Tavrik::g_configDb.GetConfigText(kObjectFilterKey), kDefaults);
}

TEST_F(IdentifyFilterScaleTest, ScaleRulesOfPreselectedClassesAreSavedAndMarked)
{
    const std::vector<std::int32_t> preselect = {Code("LNDARE"), Code("BOYLAT")};
    Tavrik::CDlgObjectScale dialog(nullptr, nullptr, &preselect);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.classList->selectedItems().size(), 2);
    EXPECT_EQ(dialog.ruleList->topLevelItemCount(), 0);

    dialog.lineBox->setChecked(false);
    dialog.scaleEdit->setText("50000");
    dialog.OnAdd();
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(dialog.ruleList->topLevelItemCount(), 4);
    EXPECT_EQ(dialog.ruleList->topLevelItem(0)->text(3), "1:50000");
    Tavrik::ObjectScaleTable saved;
    ASSERT_TRUE(saved.Load(DataFile("global.smc")));
    EXPECT_EQ(saved.values.size(), 4u);
    WorkspaceFileEntry entry;
    ASSERT_TRUE(Session().LookupFile("global.smc", entry));
    EXPECT_EQ(entry.state, Added);

    // Outside edit mode the session refuses: nothing is written, the rule list stays as saved.
    const std::string before = FileBytes(DataFile("global.smc"));
    Session().editMode = false;
    dialog.ruleList->topLevelItem(0)->setSelected(true);
    dialog.OnRemove();
    EXPECT_EQ(messages, std::vector<std::string>{"当前不是编辑模式！"});
    EXPECT_EQ(FileBytes(DataFile("global.smc")), before);
    EXPECT_EQ(dialog.ruleList->topLevelItemCount(), 4);
}

TEST_F(IdentifyFilterScaleTest, AScaleBeyondInt32IsRefusedNeverWrapped)
{
    Tavrik::CDlgObjectScale dialog(nullptr, nullptr, nullptr);
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.classList->selectedItems().isEmpty());
    SelectOnly(*dialog.classList, {"LNDARE"});
    dialog.scaleEdit->setText("4294967297");
    dialog.OnAdd();
    EXPECT_EQ(messages, (std::vector<std::string>{"请输入一个正整数。", "请输入要设置的比例尺！"}));
    EXPECT_FALSE(std::filesystem::exists(DataFile("global.smc")));
}

}  // namespace
