// The chart module opens the auxiliary-chart manager on the auxiliary chart checked in its list;
// while the manager is shown, a tap on another chart shows that chart's layers, none for a cell.
#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
}  // namespace Tavrik::test
