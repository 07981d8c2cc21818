// The auxiliary-chart manager driven as a user drives it, on a real store in the session's data
// folder: rows tapped in its list, its buttons clicked and its name, input, picker and question
// dialogs answered. After each change the store is what the command says and "<name>.ode" is
// marked changed in the workspace; a refused mark changes nothing.
#include "app/dialogs/dlg_ode_style.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/dialogs/dlg_import_ode.h"
#include "app/dialogs/selection_list.h"
#include "app/dialogs/dlg_scale_range.h"
#include "app/dialogs/dlg_warning.h"
#include "app/dialogs/dlg_style_pickers.h"
#include "app/dialogs/style_lists.h"
#include "auxdata/auxiliary_chart_registry.h"
#include "auxdata/shape_import.h"
#include "cloud/storage_client.h"
#include "cloud/workspace_session.h"
#include "editing/composite_style_list.h"
#include "platform/widgets/message_box.h"
#include "presentation/layer_style.h"
#include "store/chart_library.h"
#include "store/config_db.h"
#include "tests/auxdata/auxiliary_store_fixture.h"
#include "tests/auxdata/field_tools.h"
#include "tests/cloud/session_fixture.h"
#include "tests/cloud/workspace_client.h"
#include "ui/toolkit/pixel_size.h"

namespace Tavrik::test {
namespace {

class OdeManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        WorkspaceSession& session = WorkspaceSession::Instance();
        session.UseStorage(&session_.config, session_.session.DataFolder(), kTestDeviceId);
        session.name = "demo";
        session.editMode = true;
        savedLibraryFolder_ = GetChartLibrary().Folder();
        GetChartLibrary().SetFolder(session.DataFolder());
        SetMessageAnswerer([this](MessageKind, const std::string& text) {
            boxes.push_back(text);
            return answerYes;
        });
    }
    void TearDown() override
    {
        SetMessageAnswerer({});
        delete dialog_;
        GetChartLibrary().SetFolder(savedLibraryFolder_);
        WorkspaceSession::Instance().Reset();
        WorkspaceSession::Instance().UseStorage(nullptr, "", "");
    }

    std::string Path(const std::string& name = "chart") const
    {
        return WorkspaceSession::Instance().DataFolder() + name + ".ode";
    }

    // The chart "chart" with three point layers and an area layer, catalogued.
    void MakeChart(const std::string& name = "chart")
    {
        MakeAuxiliaryStore(Path(name), {{"A_Point", kLayerPoint, {Point(0, 0, -3.5), Point(100, 100, 2.0)}},
                                        {"B_Point", kLayerPoint, {Point(200, 200)}},
                                        {"C_Point", kLayerPoint, {Point(300, 300)}},
                                        {"Sea_Area", kLayerArea, {Square(0, 0, 1000)}}});
        ASSERT_EQ(RegisterAuxiliaryChartJob(WorkspaceSession::Instance(), name), "");
    }

    CDlgOdeStyle& Open(const std::string& name = "chart")
    {
        dialog_ = new CDlgOdeStyle(name);
        EXPECT_TRUE(dialog_->Create(nullptr));
        dialog_->show();
        dialog_->LoadDataset(name);
        dialog_->View()->Host().keyboardModifiers = [this] { return held_; };
        return *dialog_;
    }

    // A click in the middle of row `row` of the list, with the keys held.
    void TapRow(std::int32_t row, std::uint32_t held = 0)
    {
        held_ = held;
        const float rowHeight = CDatasetModel::kRowMm / g_pixelSizeMm;
        const QPoint at(dialog_->View()->width() / 3, static_cast<int>(rowHeight * (static_cast<float>(row) + 0.5f)));
        QTest::mouseClick(dialog_->View(), Qt::LeftButton, Qt::NoModifier, at);
        held_ = 0;
    }

    void Click(int id) { ClickIn(*dialog_, id); }
    static void ClickIn(QDialog& dialog, int id)
    {
        QWidget* button = static_cast<DialogBase&>(dialog).GetDlgItem(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    template <typename Control>
    static Control* ControlOf(QDialog& dialog, int id)
    {
        return static_cast<DialogBase&>(dialog).Item<Control>(id);
    }

    // Answers the next modal dialog with `answer` once it is up.
    void WhenModal(std::function<void(QDialog&)> answer)
    {
        QTimer::singleShot(0, [answer] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(modal, nullptr);
            answer(*modal);
        });
    }
    static void TypeAndOk(QDialog& modal, const std::vector<std::pair<int, std::string>>& fields)
    {
        for (const auto& [id, text] : fields) {
            ControlOf<QLineEdit>(modal, id)->setText(QString::fromStdString(text));
        }
        ClickIn(modal, IDOK);
    }

    // Renames the layer of row `row` through the name dialog, typing `name`.
    void Rename(std::int32_t row, const std::string& name)
    {
        TapRow(row);
        NameAndClick(name, CDlgOdeStyle::kRename);
    }

    // Merges the layers of rows `first` to `last` through the name dialog, typing `name`.
    void Merge(std::int32_t first, std::int32_t last, const std::string& name)
    {
        TapRow(first);
        TapRow(last, uiHost::kShift);
        NameAndClick(name, CDlgOdeStyle::kMerge);
    }

    std::vector<std::string> RowNames()
    {
        std::vector<std::string> names;
        for (const DatasetRecord& row : dialog_->Model().rows) names.push_back(row.name);
        return names;
    }

    bool Marked(const std::string& file)
    {
        const WorkspaceSession& session = WorkspaceSession::Instance();
        return session.FindFile(file) != session.files.end();
    }

    SessionFixture session_;
    std::vector<std::string> boxes;
    bool answerYes = true;

private:
    void NameAndClick(const std::string& name, int command)
    {
        WhenModal([name](QDialog& names) { TypeAndOk(names, {{1068, name}}); });
        Click(command);
    }

    std::string savedLibraryFolder_;
    CDlgOdeStyle* dialog_ = nullptr;
    std::uint32_t held_ = 0;
};

TEST_F(OdeManager, ListsTheLayersAndSelectsWithCtrlAndShift)
{
    MakeChart();
    CDlgOdeStyle& manager = Open();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "B", "C", "Sea"}));
    TapRow(0);
    TapRow(2, uiHost::kShift);
    EXPECT_EQ(manager.Model().SelectedIds(), (std::set<std::int32_t>{1, 2, 3}));
    TapRow(1, uiHost::kControl);
    EXPECT_EQ(manager.Model().SelectedIds(), (std::set<std::int32_t>{1, 3}));
    EXPECT_EQ(manager.SelectedGeometry(), kPointText);
    TapRow(3, uiHost::kControl);
    EXPECT_EQ(manager.SelectedGeometry(), "");
    Click(CDlgOdeStyle::kMerge);
    EXPECT_EQ(boxes.back(), "几何类型相同的辅助图层才能合并！");

    // A missing chart is reported and leaves the rows; an empty name empties the list.
    manager.LoadDataset("missing");
    EXPECT_EQ(boxes.back(), "对应的数据文件不存在！");
    EXPECT_EQ(manager.Model().rows.size(), 4u);
    TapRow(0);
    EXPECT_EQ(boxes.back(), "打开missing失败！");
    manager.LoadDataset("");
    EXPECT_TRUE(manager.Model().rows.empty());
}

// A first Shift tap anchors at the row tapped and selects it alone; the next extends from there.
TEST_F(OdeManager, AShiftTapWithoutAnAnchorSelectsTheRowAlone)
{
    MakeChart();
    CDlgOdeStyle& manager = Open();
    TapRow(2, uiHost::kShift);
    EXPECT_EQ(manager.Model().SelectedIds(), (std::set<std::int32_t>{3}));
    TapRow(0, uiHost::kShift);
    EXPECT_EQ(manager.Model().SelectedIds(), (std::set<std::int32_t>{1, 2, 3}));
}

// The scale range fills its half of the cell in the rows' font (0.6 of the row's height): "-"
// above, "1:50000" below. The picture is written to the build folder.
TEST_F(OdeManager, TheScaleRangeIsWrittenInTheRowsFont)
{
    MakeChart();
    CDlgOdeStyle& manager = Open();
    manager.Model().rows[0].maxScale = 50000;
    manager.View()->Reload();
    manager.View()->repaint();
    const QImage list = manager.View()->grab().toImage();
    list.save(QStringLiteral(TAVRIK_BINARY_DIR "/tests/app/ode_manager_scales.png"));
    const int rowHeight = static_cast<int>(CDatasetModel::kRowMm / g_pixelSizeMm);
    // The scale cell of the first row, inside its separators: its rows that hold dark text.
    const int left = static_cast<int>(list.width() * 0.72), right = static_cast<int>(list.width() * 0.93);
    const auto inkRows = [&](int top, int bottom) {
        int first = -1, last = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (qGray(list.pixel(x, y)) < 96) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    };
    const int below = inkRows(rowHeight / 2 + 2, rowHeight - 2);
    EXPECT_GT(below, rowHeight * 35 / 100) << "the digits' height in the lower half";
    EXPECT_GT(inkRows(2, rowHeight / 2 - 2), 0) << "the dash in the upper half";
}

// Charts imported from shapefiles, whose layers are named after the chart alone: each is listed
// under its whole name, and rename, hide, scale range and delete each change the ".ode" as
// sqlite3 reads it.
TEST_F(OdeManager, ShapefileChartsListTheirLayersWholeAndEveryCommandWritesTheStore)
{
    const std::string shp = std::string(TAVRIK_SHARED_DATA) + "/shp/";
    const std::string bohai = shp + "derived_bohai_cgcs2000_gk_gbk/bohai_area_gk120.shp";
    const std::string places = shp + "osm_hawaii/gis.osm_places_free_1.shp";
    if (!std::filesystem::exists(bohai) || !std::filesystem::exists(places)) GTEST_SKIP() << "shared shapefiles missing";
    if (!ToolInstalled("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
    std::string message;
    ASSERT_TRUE(CExchanger().ImportShapefile(
        bohai, "bohai_area_gk120", "+proj=tmerc +lat_0=0 +lon_0=120 +k=1 +x_0=500000 +y_0=0 +ellps=GRS80 +units=m +no_defs",
        true, false, message))
        << message;
    ASSERT_TRUE(CExchanger().ImportShapefile(places, "gis.osm_places_free_1", "+proj=longlat +datum=WGS84 +no_defs", true,
                                             false, message))
        << message;
    for (const char* name : {"bohai_area_gk120", "gis.osm_places_free_1"})
        ASSERT_EQ(RegisterAuxiliaryChartJob(WorkspaceSession::Instance(), name), "");
    // The registry of a chart's store as sqlite3 prints it: name, hidden, scale range.
    const auto registry = [this](const std::string& chart) {
        return CommandOutput("sqlite3 '" + Path(chart) +
                             "' \"SELECT NAME, HIDE, SCAMIN, SCAMAX FROM TAVRIK_REGISTRY WHERE NAME <> 'TAVRIK_META'\"");
    };
    ASSERT_EQ(registry("bohai_area_gk120"), "bohai_area_gk120|0|0|0\n");

    CDlgOdeStyle& manager = Open("bohai_area_gk120");
    EXPECT_EQ(RowNames(), std::vector<std::string>{"bohai_area_gk120"});
    WorkspaceSession::Instance().ReplaceFiles({});
    Rename(0, "渤海");
    EXPECT_EQ(registry("bohai_area_gk120"), "渤海_Area|0|0|0\n");
    EXPECT_EQ(RowNames(), std::vector<std::string>{"渤海"});
    TapRow(0);
    Click(CDlgOdeStyle::kHide);
    EXPECT_EQ(registry("bohai_area_gk120"), "渤海_Area|1|0|0\n");
    TapRow(0);
    Click(CDlgOdeStyle::kDisplayScale);
    CDlgScaleRange* range = manager.ScaleRangeDialog();
    ASSERT_NE(range, nullptr);
    ControlOf<QLineEdit>(*range, CDlgScaleRange::kMinimumEdit)->setText(QStringLiteral("500000"));
    ControlOf<QLineEdit>(*range, CDlgScaleRange::kMaximumEdit)->setText(QStringLiteral("10000"));
    ClickIn(*range, IDOK);
    EXPECT_EQ(registry("bohai_area_gk120"), "渤海_Area|1|500000|10000\n");
    EXPECT_EQ(manager.Model().rows[0].minScale, 500000);
    EXPECT_TRUE(Marked("bohai_area_gk120.ode"));
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    manager.LoadDataset("gis.osm_places_free_1");
    EXPECT_EQ(RowNames(), std::vector<std::string>{"gis.osm_places_free_1"});
    TapRow(0);
    Click(CDlgOdeStyle::kDelete);
    EXPECT_EQ(registry("gis.osm_places_free_1"), "");
    EXPECT_TRUE(RowNames().empty());
    EXPECT_TRUE(Marked("gis.osm_places_free_1.ode"));
    EXPECT_EQ(boxes, std::vector<std::string>{"确定要删除选择的辅助图层吗？"});

}

// A rename the store refuses (a name another layer has, the present name) changes nothing, the
// file's mark included, and says nothing.
TEST_F(OdeManager, ARefusedRenameSaysNothing)
{
    MakeChart();
    Open();
    WorkspaceSession::Instance().ReplaceFiles({});
    const std::vector<std::string> layers = {"A_Point", "B_Point", "C_Point", "Sea_Area"};
    for (const char* name : {"A", "B"}) {
        Rename(1, name);
        EXPECT_TRUE(boxes.empty()) << "\"" << name << "\": " << boxes.front();
        EXPECT_EQ(LayerNames(Path()), layers) << name;
        EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "B", "C", "Sea"})) << name;
        EXPECT_FALSE(Marked("chart.ode")) << name;
    }
}

// A rename or a merge with the name left empty names the layer after its geometry's suffix alone,
// which the list shows whole; nothing of the layers is lost. A second layer of that geometry
// cannot take the same name: that rename is refused as any other.
TEST_F(OdeManager, AnEmptyNameLeavesTheSuffixAlone)
{
    MakeChart();
    Open();
    WorkspaceSession::Instance().ReplaceFiles({});
    Rename(3, "");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(LayerNames(Path()), (std::vector<std::string>{"A_Point", "B_Point", "C_Point", "_Area"}));
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "B", "C", "_Area"}));
    EXPECT_TRUE(Marked("chart.ode"));

    Merge(0, 1, "");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(LayerNames(Path()), (std::vector<std::string>{"_Point", "C_Point", "_Area"}));
    EXPECT_EQ(ReadLayer(Path(), "_Point").size(), 3u);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"_Point", "C", "_Area"}));
    EXPECT_TRUE(Marked("cells.cat"));

    WorkspaceSession::Instance().ReplaceFiles({});
    Rename(1, "");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(LayerNames(Path()), (std::vector<std::string>{"_Point", "C_Point", "_Area"}));
    EXPECT_FALSE(Marked("chart.ode"));
}

// The names typed for a rename and a merge are the layers' names as they stand, blanks at their
// ends included; the list shows them without those blanks.
TEST_F(OdeManager, RenameAndMergeTakeTheNameAsTyped)
{
    MakeChart();
    Open();
    Rename(1, " Shore ");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(LayerNames(Path()), (std::vector<std::string>{"A_Point", " Shore _Point", "C_Point", "Sea_Area"}));
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "Shore", "C", "Sea"}));

    Merge(0, 1, " M");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(LayerNames(Path()), (std::vector<std::string>{" M_Point", "C_Point", "Sea_Area"}));
}

TEST_F(OdeManager, DeleteDropsTheSelectedLayersMarksTheFileAndKeepsTheOtherRows)
{
    MakeChart();
    CDlgOdeStyle& manager = Open();
    TapRow(0);
    TapRow(2, uiHost::kControl);
    Click(CDlgOdeStyle::kDelete);
    EXPECT_EQ(boxes.front(), "确定要删除选择的辅助图层吗？");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"B", "Sea"}));
    EXPECT_EQ(manager.Model().rows[0].id, 2);
    EXPECT_EQ(LayerNames(Path()), (std::vector<std::string>{"B_Point", "Sea_Area"}));
    EXPECT_TRUE(Marked("chart.ode"));
    EXPECT_TRUE(Marked("cells.cat"));
}

TEST_F(OdeManager, AChangeWhoseMarkIsRefusedChangesNothing)
{
    MakeChart();
    Open();
    WorkspaceSession::Instance().editMode = false;
    TapRow(0);
    Click(CDlgOdeStyle::kDelete);
    EXPECT_EQ(boxes.back(), "更新chart状态失败，为了保证数据完整性请退出编辑恢复数据！");
    EXPECT_EQ(LayerNames(Path()).size(), 4u);
    EXPECT_EQ(RowNames().size(), 4u);
    EXPECT_TRUE(GetChartLibrary().HasCell("chart"));
}

TEST_F(OdeManager, MergeAndRenameThroughTheNameDialog)
{
    MakeChart();
    CDlgOdeStyle& manager = Open();
    Merge(0, 2, "M");
    EXPECT_EQ(LayerNames(Path()), (std::vector<std::string>{"M_Point", "Sea_Area"}));
    EXPECT_EQ(ReadLayer(Path(), "M_Point").size(), 4u);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"M", "Sea"}));
    EXPECT_TRUE(Marked("chart.ode"));

    // A merge the store refuses (the first layer's own name) is reported and changes nothing:
    // the file is not marked nor the chart registered again.
    MakeChart("second");
    manager.LoadDataset("second");
    WorkspaceSession::Instance().ReplaceFiles({});
    Merge(0, 1, "A");
    EXPECT_EQ(boxes.back(), "几辅助图层合并失败！");
    EXPECT_EQ(LayerNames(Path("second")).size(), 4u);
    EXPECT_FALSE(Marked("second.ode"));
    EXPECT_FALSE(Marked("cells.cat"));
    // A cancelled name merges nothing, yet the chart is registered again and the catalogue saved.
    TapRow(0);
    TapRow(1, uiHost::kShift);
    WhenModal([](QDialog& names) { names.reject(); });
    Click(CDlgOdeStyle::kMerge);
    EXPECT_EQ(LayerNames(Path("second")).size(), 4u);
    EXPECT_TRUE(Marked("second.ode"));
    EXPECT_TRUE(Marked("cells.cat"));

    Rename(3, "Shore");
    EXPECT_EQ(LayerNames(Path("second")).back(), "Shore_Area");
    EXPECT_EQ(RowNames().back(), "Shore");
    EXPECT_TRUE(Marked("second.ode"));
}

TEST_F(OdeManager, StyleDepthPointsHideAndScaleRangeWriteTheLayers)
{
    g_areaStyles.Load();
    ASSERT_FALSE(g_areaStyles.entries.empty());
    MakeChart();
    CDlgOdeStyle& manager = Open();
    TapRow(3);
    WhenModal([](QDialog& picker) {
        static_cast<CStyleListDialog&>(picker).symbolView->List()->Model().selectedIndex = 0;
        picker.accept();
    });
    Click(CDlgOdeStyle::kStyle);
    {
        DataSource store;
        ASSERT_TRUE(store.Open(Path()));
        std::vector<std::uint8_t> stored;
        EXPECT_TRUE(store.FindLayer("Sea_Area")->GetStyle(stored));
    }
    EXPECT_TRUE(Marked("chart.ode"));

    TapRow(0);
    Click(CDlgOdeStyle::kDepthPoints);
    const std::vector<ReadFeature> depths = ReadLayer(Path(), "A_Point");
    ASSERT_EQ(depths.size(), 2u);
    EXPECT_DOUBLE_EQ(depths[0].depth, 3.5);

    TapRow(0);
    TapRow(1, uiHost::kControl);
    auto* hide = ControlOf<QPushButton>(manager, CDlgOdeStyle::kHide);
    EXPECT_EQ(hide->text(), QStringLiteral("隐藏"));
    Click(CDlgOdeStyle::kHide);
    EXPECT_EQ(hide->text(), QStringLiteral("显示"));
    EXPECT_TRUE(manager.Model().rows[0].hidden && manager.Model().rows[1].hidden);
    // The selected rows are drawn blue, the others white, and the hidden ones end in the eye.
    manager.View()->repaint();
    const QImage shown = manager.View()->grab().toImage();
    shown.save(QStringLiteral(TAVRIK_BINARY_DIR "/tests/app/ode_manager_list.png"));
    const int rowHeight = static_cast<int>(CDatasetModel::kRowMm / g_pixelSizeMm);
    const QColor selected = shown.pixelColor(shown.width() / 50, rowHeight / 4);
    const QColor plain = shown.pixelColor(shown.width() / 50, rowHeight * 2 + rowHeight / 4);
    EXPECT_GT(selected.blue(), selected.red() + 100);
    EXPECT_GT(plain.red(), 240);
    EXPECT_GT(plain.blue(), 240);
    Click(CDlgOdeStyle::kHide);
    EXPECT_FALSE(manager.Model().rows[0].hidden || manager.Model().rows[1].hidden);

    TapRow(2);
    Click(CDlgOdeStyle::kDisplayScale);
    CDlgScaleRange* range = manager.ScaleRangeDialog();
    ASSERT_NE(range, nullptr);
    ControlOf<QLineEdit>(*range, CDlgScaleRange::kMinimumEdit)->setText(QStringLiteral("50000"));
    ControlOf<QLineEdit>(*range, CDlgScaleRange::kMaximumEdit)->setText(QStringLiteral("5000"));
    ClickIn(*range, IDOK);
    EXPECT_EQ(manager.Model().rows[2].minScale, 50000);
    DataSource store;
    ASSERT_TRUE(store.Open(Path()));
    EXPECT_EQ(store.FindLayer("C_Point")->MinScale(), 50000);
    EXPECT_EQ(store.FindLayer("C_Point")->MaxScale(), 5000);
}

TEST_F(OdeManager, ThinningAndOffsetRegisterTheChartAgain)
{
    MakeChart();
    CDlgOdeStyle& manager = Open();
    TapRow(1);
    WhenModal([](QDialog& input) { TypeAndOk(input, {{1068, "50"}, {1069, "5000"}, {1070, "20000"}}); });
    Click(CDlgOdeStyle::kThinPoints);
    EXPECT_EQ(boxes.back(), "操作完成！");
    EXPECT_EQ(LayerNames(Path()).back(), "B.1_Point");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "B", "C", "B.1", "Sea"}));

    ControlOf<QLineEdit>(manager, CDlgOdeStyle::kXEdit)->setText(QStringLiteral("1000"));
    Click(CDlgOdeStyle::kOffset);
    EXPECT_EQ(ReadLayer(Path(), "A_Point")[0].points[0], (IntPoint{100000, 0}));
    const CellEntry* entry = GetChartLibrary().FindEntry("chart");
    ASSERT_NE(entry, nullptr);
    EXPECT_NEAR(entry->extent[0], 1000.0, 1e-6);
    EXPECT_TRUE(Marked("cells.cat"));

    // A store that cannot be opened stops the thinning with its message and changes nothing.
    std::filesystem::remove(Path());
    TapRow(1);
    WhenModal([](QDialog& input) { TypeAndOk(input, {{1068, "50"}, {1069, "5000"}, {1070, "20000"}}); });
    Click(CDlgOdeStyle::kThinPoints);
    EXPECT_EQ(boxes.back(), "打开chart失败！");
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(OdeManager, ImportsAnotherChartMergingOrRenaming)
{
    MakeChart();
    MakeAuxiliaryStore(Path("other"), {{"A_Point", kLayerPoint, {Point(500000, 600000)}},
                                       {"Wreck_Point", kLayerPoint, {Point(1, 1)}}});
    ASSERT_EQ(RegisterAuxiliaryChartJob(WorkspaceSession::Instance(), "other"), "");
    Open();
    for (const bool rename : {false, true}) {
        WhenModal([rename](QDialog& modal) {
            auto& import = static_cast<CDlgImportOde&>(modal);
            uiSelectionModel& sources = import.View()->List()->Model();
            ASSERT_EQ(sources.rows.size(), 1u);
            sources.SetSelected(0, true);
            ClickIn(import, rename ? CDlgImportOde::kRename : CDlgImportOde::kMerge);
            ClickIn(import, IDOK);
        });
        Click(CDlgOdeStyle::kImport);
    }
    const std::vector<std::string> names = LayerNames(Path());
    // Merging added Wreck and appended to A; renaming then stamped both clashes.
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[4], "Wreck_Point");
    EXPECT_EQ(names[5].substr(0, 2), "A_");
    EXPECT_EQ(names[6].substr(0, 6), "Wreck_");
    EXPECT_EQ(ReadLayer(Path(), "A_Point").size(), 3u);
    EXPECT_EQ(ReadLayer(Path(), names[5]).size(), 1u);
    EXPECT_EQ(ReadLayer(Path(), "Wreck_Point").size(), 1u);
    // The catalogue entry takes in the imported point far outside the old extent.
    const CellEntry* entry = GetChartLibrary().FindEntry("chart");
    ASSERT_NE(entry, nullptr);
    EXPECT_GE(entry->extent[2], 5000.0);
    EXPECT_TRUE(Marked("chart.ode"));
}

// The import's source list as the user sees it: dark 8 mm rows with the names in white in a black
// frame, a tapped row blue, and "没有数据" when no other auxiliary chart is catalogued; the
// picture is the same whatever the device held before it was painted. The pictures are written
// to the build folder.
TEST_F(OdeManager, TheImportListHasItsOwnLookAndEmptyState)
{
    MakeChart();
    Open();
    // The fills and texts are drawn at alpha 232 over black, the empty text opaque.
    const auto near = [](QRgb pixel, int r, int g, int b, int alpha) {
        const auto shown = [alpha](int c) { return c * alpha / 255; };
        return std::abs(qRed(pixel) - shown(r)) + std::abs(qGreen(pixel) - shown(g)) + std::abs(qBlue(pixel) - shown(b)) < 16;
    };
    // How many pixels of the picture's band of rows [top, bottom) show the colour; text is
    // counted by its brightest pixels, which antialiasing leaves whole inside the strokes.
    const auto count = [&](const QImage& image, int top, int bottom, int r, int g, int b, int alpha = 232) {
        int found = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
            for (int x = 0; x < image.width(); ++x) found += near(image.pixel(x, y), r, g, b, alpha) ? 1 : 0;
        return found;
    };
    // The list painted over a device that held white and over one that held black: the two
    // pictures are one.
    const auto grab = [](CDlgImportOde& import, const char* name) {
        QImage overWhite(import.View()->size(), QImage::Format_RGB32);
        QImage overBlack(import.View()->size(), QImage::Format_RGB32);
        overWhite.fill(Qt::white);
        overBlack.fill(Qt::black);
        for (QImage* device : {&overWhite, &overBlack}) import.View()->render(device, QPoint(), QRegion(), QWidget::DrawChildren);
        overWhite.save(QString::fromStdString(std::string(TAVRIK_BINARY_DIR) + "/tests/app/" + name + ".png"));
        EXPECT_TRUE(overWhite == overBlack) << name << ": the picture shows what the device held before";
        return overWhite;
    };

    QImage empty;
    WhenModal([&](QDialog& modal) {
        auto& import = static_cast<CDlgImportOde&>(modal);
        EXPECT_EQ(import.View()->List()->Model().RowCount(), 0);
        empty = grab(import, "import_ode_list_empty");
        ClickIn(import, IDOK);
        EXPECT_EQ(boxes.back(), "请选择要导入的辅助图！");
        ClickIn(import, IDCANCEL);
    });
    Click(CDlgOdeStyle::kImport);
    ASSERT_FALSE(empty.isNull());
    // The dark fill over the whole list, darkened by the black frame at its edge, and the grey
    // text in the middle.
    EXPECT_GT(count(empty, 0, empty.height(), 75, 73, 59), empty.width() * empty.height() / 2);
    const int middle = empty.height() / 2;
    EXPECT_LT(qRed(empty.pixel(0, middle)), qRed(empty.pixel(empty.width() / 4, middle)) * 3 / 5) << "the frame";
    EXPECT_GT(count(empty, middle - 20, middle + 20, 200, 200, 200, 255), 20) << "没有数据";

    MakeChart("harbour");
    MakeChart("anchorage");
    QImage listed;
    QImage tapped;
    WhenModal([&](QDialog& modal) {
        auto& import = static_cast<CDlgImportOde&>(modal);
        uiSelectionModel& sources = import.View()->List()->Model();
        ASSERT_EQ(sources.rows.size(), 2u);
        EXPECT_EQ(sources.rows[0].name, "anchorage") << "in byte order of the names";
        EXPECT_EQ(sources.rows[1].name, "harbour");
        listed = grab(import, "import_ode_list_rows");
        const int rowHeight = static_cast<int>(uiSelectionModel::kRowMm / g_pixelSizeMm);
        QTest::mouseClick(import.View(), Qt::LeftButton, Qt::NoModifier, QPoint(import.View()->width() / 2, rowHeight * 3 / 2));
        EXPECT_FALSE(sources.IsSelected(0));
        EXPECT_TRUE(sources.IsSelected(1));
        tapped = grab(import, "import_ode_list_tapped");
        ClickIn(import, IDCANCEL);
    });
    Click(CDlgOdeStyle::kImport);
    ASSERT_FALSE(listed.isNull());
    const int rowHeight = static_cast<int>(uiSelectionModel::kRowMm / g_pixelSizeMm);
    // Two dark rows of 8 mm with white names; no text below them, where the list is empty.
    EXPECT_GT(count(listed, 2, rowHeight - 1, 75, 73, 59), listed.width() * (rowHeight - 3) / 2);
    EXPECT_GT(count(listed, rowHeight + 2, 2 * rowHeight - 1, 75, 73, 59), listed.width() * (rowHeight - 3) / 2);
    EXPECT_GT(count(listed, 0, rowHeight, 255, 255, 255), 10) << "the first name";
    EXPECT_GT(count(listed, rowHeight, 2 * rowHeight, 255, 255, 255), 10) << "the second name";
    EXPECT_EQ(count(listed, 2 * rowHeight + 2, listed.height() - 2, 200, 200, 200, 255), 0) << "no empty-state text";
    // The tapped row turns blue; the other stays dark.
    EXPECT_GT(count(tapped, rowHeight + 2, 2 * rowHeight - 1, 51, 133, 255), tapped.width() * (rowHeight - 3) / 2);
    EXPECT_EQ(count(tapped, 2, rowHeight - 1, 51, 133, 255), 0);
}

TEST_F(OdeManager, ASourceThatCannotBeOpenedIsSkippedOrStopsTheImport)
{
    MakeChart();
    MakeChart("gone");
    std::filesystem::remove(Path("gone"));
    MakeAuxiliaryStore(Path("other"), {{"Wreck_Point", kLayerPoint, {Point(1, 1)}}});
    ASSERT_EQ(RegisterAuxiliaryChartJob(WorkspaceSession::Instance(), "other"), "");
    Open();
    for (const bool abort : {false, true}) {
        std::string warned;
        WhenModal([this, abort, &warned](QDialog& modal) {
            auto& import = static_cast<CDlgImportOde&>(modal);
            uiSelectionModel& sources = import.View()->List()->Model();
            ASSERT_EQ(sources.rows.size(), 2u);
            EXPECT_EQ(sources.rows[0].name, "gone");
            sources.SetSelected(0, true);
            sources.SetSelected(1, true);
            WhenModal([abort, &warned](QDialog& warning) {
                warned = ControlOf<QLabel>(warning, CDlgWarning::kMessage)->text().toStdString();
                ClickIn(warning, abort ? CDlgWarning::kAbort : CDlgWarning::kSkip);
            });
            ClickIn(import, IDOK);
        });
        Click(CDlgOdeStyle::kImport);
        EXPECT_EQ(warned, "打开gone失败！");
    }
    // Skipped: the other chart came in; stopped: nothing more came.
    EXPECT_EQ(LayerNames(Path()).size(), 5u);
    EXPECT_EQ(LayerNames(Path()).back(), "Wreck_Point");
}

// Two application folders against the stand-in storage service: the editor hides a layer in the
// manager and synchronises; the second user's copy of the chart shows it hidden after a refresh.
class OdeManagerSynchronised : public OdeManager {
protected:
    void SetUp() override
    {
        OdeManager::SetUp();
        WorkspaceSession& session = WorkspaceSession::Instance();
        ASSERT_TRUE(editor_.config.SetConfigText(kWorkspaceNameKey, kSpace));
        session.UseStorage(&editor_.config, editor_.folder.File("data"), kDeviceA);
        session.Load();
        ASSERT_TRUE(DrainTasks());
        ASSERT_EQ(session.BeginEdit(kUser, kPassword, 0), 0);
        ASSERT_TRUE(DrainTasks());
        GetChartLibrary().SetFolder(session.DataFolder());
    }

    StandinWorkspace service_;
    SessionFixture editor_{kDeviceA};
    Client second_{kDeviceB};
};

TEST_F(OdeManagerSynchronised, TheSecondUserSeesAHiddenLayerAfterSynchronising)
{
    MakeChart();
    WorkspaceSession& session = WorkspaceSession::Instance();
    ASSERT_EQ(session.UploadChanges(), kStorageOk);
    Open();
    TapRow(1);
    Click(CDlgOdeStyle::kHide);
    EXPECT_TRUE(Marked("chart.ode"));
    ASSERT_EQ(session.UploadChanges(), kStorageOk);

    second_.Refresh();
    ASSERT_TRUE(second_.session.StartDownload("chart.ode", 0));
    ASSERT_TRUE(DrainTasks());
    DataSource copy;
    ASSERT_TRUE(copy.Open(second_.session.DataFolder() + "chart.ode"));
    EXPECT_FALSE(copy.FindLayer("A_Point")->IsHidden());
    EXPECT_TRUE(copy.FindLayer("B_Point")->IsHidden());
}

}  // namespace
}  // namespace Tavrik::test
