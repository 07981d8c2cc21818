// The display-scale range of an auxiliary chart's layer set in the main window as a user sets it:
// the chart checked in the chart list, the auxiliary-chart manager opened from the chart tools, the
// layer's row tapped and its range typed into the scale-range dialog. The `.ode` then holds the
// range and is marked changed for the next synchronisation, and the chart window draws the layer
// at a scale inside the range and leaves it out at a scale outside it.
#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/dialogs/dataset_list.h"
#include "app/dialogs/dlg_ode_style.h"
#include "app/dialogs/dlg_scale_range.h"
#include "app/modules/mu_chart.h"
#include "app/panel/cell_list.h"
#include "auxdata/auxiliary_chart_registry.h"
#include "cloud/workspace_session.h"
#include "platform/widgets/message_box.h"
#include "portrayal/view/update_and_redraw.h"
#include "store/chart_library.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "tests/app/changed_pixels.h"
#include "tests/app/main_window_fixture.h"
#include "tests/auxdata/auxiliary_store_fixture.h"
#include "ui/toolkit/pixel_size.h"

namespace Tavrik::test {
namespace {

constexpr char kChart[] = "SEAMARKS";
// Display scales inside and outside the range the user types (1:30,000 up to 1:5,000); without
// a range the chart is drawn at both.
constexpr double kInsideScale = 10000;
constexpr double kOutsideScale = 50000;

class OdeScaleRangeInTheWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        WorkspaceSession& session = WorkspaceSession::Instance();
        session.name = "demo";
        session.user = "editor";
        session.editMode = true;
        SetMessageAnswerer([this](MessageKind, const std::string& text) {
            messages.push_back(text);
            return true;
        });
        GetProjection().Forward(-76.46, 38.97, centreX, centreY);
    }
    void TearDown() override
    {
        SetMessageAnswerer({});
        UpdateAndRedrawAll([] {
            ChartLibrary& library = GetChartLibrary();
            library.CloseOdeStore();
            library.RemoveCell(kChart);
            library.RebuildIndex();
            library.SaveCatalog();
        });
        std::error_code ignored;
        std::filesystem::remove(StorePath(), ignored);
        WorkspaceSession::Instance().Reset();
        MainWindowTest::TearDown();
    }

    static std::string StorePath() { return WorkspaceSession::Instance().DataFolder() + kChart + ".ode"; }

    CMuChart& Module() { return View().topModule.chartModule; }

    QImage GrabAt(double scale, const std::string& name)
    {
        View().chart.CenterOn(centreX, centreY, false);
        View().chart.SetScale(scale);
        Settle();
        return Grab(name);
    }

    double centreX = 0;
    double centreY = 0;
    std::vector<std::string> messages;
};

TEST_F(OdeScaleRangeInTheWindow, TheRangeIsStoredMarkedAndDrawsTheLayerOnlyInsideIt)
{
    // A square of 4 km around the centre (store units are centimetres of the projection).
    const auto left = static_cast<std::int32_t>((centreX - 2000) * 100);
    const auto bottom = static_cast<std::int32_t>((centreY - 2000) * 100);
    MakeAuxiliaryStore(StorePath(), {{"Shoal_Area", kLayerArea, {Square(left, bottom, 400000)}}});
    std::string registered = "not run";
    UpdateAndRedrawAll([&] { registered = RegisterAuxiliaryChartJob(WorkspaceSession::Instance(), kChart); });
    ASSERT_EQ(registered, "");
    Module().RefreshChartList();
    // Registration marked the store; the range must mark it again on its own.
    WorkspaceSession::Instance().FindFile(std::string(kChart) + ".ode")->state = InSync;
    // Without a range the layer is drawn at both scales.
    const QImage drawnInside = GrabAt(kInsideScale, "ode_range_drawn_inside");
    const QImage drawnOutside = GrabAt(kOutsideScale, "ode_range_drawn_outside");

    // Check the chart in the list, open the manager from the tools, pick the layer, type the range.
    CCellModel* cells = Module().CellModel();
    ASSERT_NE(cells, nullptr);
    cells->selection.ClearNames();
    const auto row = std::find_if(cells->rows.begin(), cells->rows.end(), [](const ChartListRow& r) { return r.name == kChart; });
    ASSERT_NE(row, cells->rows.end());
    const auto rowIndex = static_cast<std::int32_t>(row - cells->rows.begin());
    Module().OnCellRowTap(rowIndex, false, false);
    ASSERT_TRUE(cells->selection.IsSelected(kChart));
    Module().OnToolClick(CMuChart::kAuxiliaryCharts);
    CDlgOdeStyle* manager = Module().odeStyleDialog;
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->Model().rows.size(), 1u);
    const float rowHeight = CDatasetModel::kRowMm / g_pixelSizeMm;
    QTest::mouseClick(manager->View(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(manager->View()->width() / 3, static_cast<int>(rowHeight / 2)));
    QTest::mouseClick(manager->Item<QAbstractButton>(CDlgOdeStyle::kDisplayScale), Qt::LeftButton);
    CDlgScaleRange* range = manager->ScaleRangeDialog();
    ASSERT_NE(range, nullptr);
    ASSERT_TRUE(range->isVisible());
    for (const auto& [id, text] : {std::pair{CDlgScaleRange::kMinimumEdit, "30000"}, {CDlgScaleRange::kMaximumEdit, "5000"}}) {
        auto* edit = range->Item<QLineEdit>(id);
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    QTest::mouseClick(range->Item<QAbstractButton>(IDOK), Qt::LeftButton);
    EXPECT_FALSE(range->isVisible());
    EXPECT_EQ(manager->Model().rows[0].minScale, 30000);
    EXPECT_EQ(manager->Model().rows[0].maxScale, 5000);
    manager->hide();
    // Unchecked again (a Ctrl tap), so that the panel and the chart's frame look as they did before.
    Module().OnCellRowTap(rowIndex, true, false);
    ASSERT_FALSE(cells->selection.IsSelected(kChart));

    {
        DataSource store;
        ASSERT_TRUE(store.Open(StorePath()));
        DataLayer* layer = store.FindLayer("Shoal_Area");
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->MinScale(), 30000);
        EXPECT_EQ(layer->MaxScale(), 5000);
    }
    WorkspaceFileEntry entry;
    ASSERT_TRUE(WorkspaceSession::Instance().LookupFile(std::string(kChart) + ".ode", entry));
    EXPECT_NE(entry.state, InSync) << "the store goes up at the next synchronisation";

    // Inside the range the layer is drawn as before; outside it its outline is gone.
    const QImage inside = GrabAt(kInsideScale, "ode_range_inside");
    const QImage outside = GrabAt(kOutsideScale, "ode_range_outside");
    EXPECT_LT(ChangedPixels(drawnInside, inside), 50);
    EXPECT_GT(ChangedPixels(drawnOutside, outside), outside.width() * outside.height() / 20);
}

}  // namespace
}  // namespace Tavrik::test
