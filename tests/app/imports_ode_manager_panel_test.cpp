// The chart module opens the auxiliary-chart manager on the auxiliary chart checked in its list;
// while the manager is shown, a tap on another chart shows that chart's layers, none for a cell.
// Nothing checked or a cell checked is refused with its message; a checked name the catalogue no
// longer knows is handed to the manager, which says its file is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/dialogs/dlg_ode_style.h"
#include "tests/app/panel_fixture.h"
#include "tests/auxdata/auxiliary_store_fixture.h"

namespace Tavrik::test {
namespace {

using AuxiliaryChartTool = PanelTest;

TEST_F(AuxiliaryChartTool, OpensTheManagerOnTheCheckedChartAndFollowsTheList)
{
    Open({{"US5MD22M", kCellKindOec, 20000}, {"HARBOUR_NOTES", kCellKindOde, 1000}});
    MakeAuxiliaryStore(WorkspaceSession::Instance().DataFolder() + "HARBOUR_NOTES.ode",
                       {{"Buoy_Point", kLayerPoint, {{{{10, 10}}, 1.0}}}, {"Reef_Line", kLayerLine, {{{{0, 0}, {5, 5}}, 0.0}}}});
    const std::vector<std::string> names = RowNames();
    const auto row = [&names](const char* name) {
        return static_cast<std::int32_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    TapRow(row("HARBOUR_NOTES"));
    TapTool(CMuChart::kAuxiliaryCharts);
    CDlgOdeStyle* manager = top->chartModule.odeStyleDialog;
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->isVisible());
    EXPECT_TRUE(manager->shown);
    EXPECT_EQ(manager->DatasetName(), "HARBOUR_NOTES");
    ASSERT_EQ(manager->Model().rows.size(), 2u);
    EXPECT_EQ(manager->Model().rows[1].name, "Reef");

    TapRow(row("US5MD22M"));
    EXPECT_EQ(manager->DatasetName(), "");
    EXPECT_TRUE(manager->Model().rows.empty());
    TapRow(row("HARBOUR_NOTES"));
    EXPECT_EQ(manager->Model().rows.size(), 2u);
    top->chartModule.CloseTools();
    EXPECT_FALSE(manager->shown);
    delete manager;
}

TEST_F(AuxiliaryChartTool, RefusesNoChartAndACellAndPassesOnANameTheCatalogueLacks)
{
    Open({{"US5MD22M", kCellKindOec, 20000}, {"HARBOUR_NOTES", kCellKindOde, 1000}});
    const std::vector<std::string> names = RowNames();
    const auto row = [&names](const char* name) {
        return static_cast<std::int32_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    TapTool(CMuChart::kAuxiliaryCharts);
    EXPECT_EQ(messages, std::vector<std::string>{"请选中要编辑的辅助图！"});
    EXPECT_EQ(top->chartModule.odeStyleDialog, nullptr);

    TapRow(row("US5MD22M"));
    TapTool(CMuChart::kAuxiliaryCharts);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.back(), "要编辑的不是辅助图！");
    EXPECT_EQ(top->chartModule.odeStyleDialog, nullptr);

    // The chart leaves the catalogue and the data folder while it stays checked in the list.
    TapRow(row("HARBOUR_NOTES"));
    ASSERT_TRUE(GetChartLibrary().RemoveCell("HARBOUR_NOTES"));
    std::filesystem::remove(WorkspaceSession::Instance().DataFolder() + "HARBOUR_NOTES.ode");
    TapTool(CMuChart::kAuxiliaryCharts);
    CDlgOdeStyle* manager = top->chartModule.odeStyleDialog;
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->isVisible());
    EXPECT_EQ(manager->DatasetName(), "HARBOUR_NOTES");
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages.back(), "对应的数据文件不存在！");
    top->chartModule.CloseTools();
    delete manager;
}

}  // namespace
}  // namespace Tavrik::test
