// The foreign-format import dialog driven as a user drives it: shapefiles of the shared data with
// a listed and a typed coordinate system land where cs2cs puts them, are registered in the
// catalogue and marked in the workspace; a DXF comes back from the stand-in's conversion service
// as an auxiliary chart and a DWG is refused with the service's message.
#include "app/dialogs/dlg_import_dwg.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "auxdata/ansi_text.h"
#include "auxdata/epsg_table.h"
#include "auxdata/service_hosts.h"
#include "net/service_call.h"
#include "cloud/workspace_session.h"
#include "core/code_page.h"
#include "core/task_manager.h"
#include "platform/widgets/file_choosers.h"
#include "platform/widgets/message_box.h"
#include "store/chart_library.h"
#include "store/config_db.h"
#include "tests/auxdata/field_tools.h"
#include "tests/auxdata/store_rows.h"
#include "tests/cloud/session_fixture.h"
#include "tests/net/standin_process.h"

namespace Tavrik::test {
namespace {

const std::string kShapeData = std::string(TAVRIK_SHARED_DATA) + "/shp/";
constexpr char kGaussKruger120[] = "+proj=tmerc +lat_0=0 +lon_0=120 +k=1 +x_0=500000 +y_0=0 +ellps=GRS80 +units=m +no_defs";
constexpr char kLonLatWgs84[] = "+proj=longlat +datum=WGS84 +no_defs";
// The list the dialog finds cached; a name listed twice keeps its first definition.
constexpr char kCachedList[] = R"([{"name":"WGS 84","proj4":"+proj=longlat +datum=WGS84 +no_defs"},)"
                               R"({"name":"CGCS2000 GK 120E","proj4":"+proj=tmerc +lat_0=0 +lon_0=120 +k=1 +x_0=500000 +y_0=0 +ellps=GRS80 +units=m +no_defs"}])";

// A port nothing listens on (tcpmux, never served here).
constexpr std::uint16_t kClosedPort = 1;

class ForeignImportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kShapeData)) GTEST_SKIP() << "shared shapefiles missing in " << kShapeData;
        if (!ToolInstalled("cs2cs") || !ToolInstalled("shpdump")) GTEST_SKIP() << "cs2cs or shpdump missing";
        if (!Standin().Started()) GTEST_SKIP() << "the stand-in did not start";
        savedAppFolder_ = g_appFolder;
        g_appFolder = session_.folder.Dir();
        // The list download of each show finds no host, so the dialog works from the cached list.
        g_webHost = g_conversionHost = "127.0.0.1";
        g_webPort = kClosedPort;
        g_conversionPort = Standin().Port();
        ASSERT_TRUE(g_configDb.OpenConfig(session_.folder.File("settings.cfg")));
        g_configDb.SetConfigText(std::string(kListConfigKey), kCachedList);
        WorkspaceSession& session = WorkspaceSession::Instance();
        session.UseStorage(&session_.config, session_.session.DataFolder(), kTestDeviceId);
        session.name = "demo";
        session.editMode = true;
        savedLibraryFolder_ = GetChartLibrary().Folder();
        GetChartLibrary().SetFolder(session.DataFolder());
        SetMessageAnswerer([this](MessageKind kind, const std::string& text) {
            boxes.push_back({kind, text});
            return true;
        });
    }
    void TearDown() override
    {
        SetMessageAnswerer({});
        DrainTasks();
        GetChartLibrary().SetFolder(savedLibraryFolder_);
        WorkspaceSession::Instance().Reset();
        WorkspaceSession::Instance().UseStorage(nullptr, "", "");
        g_configDb.Close();
        g_webPort = kDefaultCloudServicePort;
        g_conversionPort = kDefaultCloudServicePort;
        if (!savedAppFolder_.empty()) g_appFolder = savedAppFolder_;
    }

    static Testing::StandinProcess& Standin()
    {
        static const TempFolder data;
        static Testing::StandinProcess standin({"--data", data.File("standin")});
        return standin;
    }

    template <typename Widget>
    Widget* Control(QWidget& dialog, const char* id)
    {
        auto* control = dialog.findChild<Widget*>(QString::fromLatin1(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    // Pastes `path` over the path field's text, one change of it, as a user enters a copied path
    // (typed key by key, every incomplete path on the way would be refused).
    void PastePath(CDlgImportDWG& dialog, const std::string& path)
    {
        auto* pathEdit = Control<QLineEdit>(dialog, "1068");
        QGuiApplication::clipboard()->setText(QString::fromStdString(path));
        QTest::keyClick(pathEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(pathEdit, Qt::Key_V, Qt::ControlModifier);
    }

    // Enters the source path and types the chart name as a user does.
    void TypeSource(CDlgImportDWG& dialog, const std::string& path, const std::string& name)
    {
        PastePath(dialog, path);
        auto* nameEdit = Control<QLineEdit>(dialog, "1106");
        nameEdit->clear();
        // Chinese is typed through the input method, which commits the text whole.
        QInputMethodEvent typed;
        typed.setCommitString(QString::fromStdString(name));
        QCoreApplication::sendEvent(nameEdit, &typed);
    }

    // Shows the dialog for shapefiles once the list download of the show is done, with "WGS 84"
    // chosen; `imported` counts the completions.
    QComboBox* ShowForShapefiles(CDlgImportDWG& dialog, int& imported)
    {
        dialog.onImported = [&imported](const std::string&) { ++imported; };
        dialog.mode = kImportShapefile;
        dialog.show();
        EXPECT_TRUE(DrainTasks());
        auto* systems = Control<QComboBox>(dialog, "1101");
        systems->setCurrentIndex(systems->findText(QStringLiteral("WGS 84")));
        return systems;
    }

    // Clicks 导入 for a source the import refuses: the text of the one error box it shows
    // (empty, after a failure, when it shows another number or kind of box).
    std::string RefusedImport(CDlgImportDWG& dialog)
    {
        boxes.clear();
        QTest::mouseClick(Control<QPushButton>(dialog, "1066"), Qt::LeftButton);
        EXPECT_EQ(boxes.size(), 1u);
        if (boxes.size() != 1 || boxes[0].kind != MessageKind::Error) return {};
        return boxes[0].text;
    }

    // Clicks a check box on its box, as a user does (its middle may lie past its text).
    void Tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

    // The stored points of the chart's first row against cs2cs from `source` to the target.
    double WorstDistance(const std::string& chart, const std::string& shapefile, const std::string& source, int epsg)
    {
        const StoredLayer layer = ReadStore(WorkspaceSession::Instance().DataFolder() + chart + ".ode");
        const auto dumped = ShpDump(shapefile);
        EXPECT_FALSE(layer.rows.empty());
        EXPECT_FALSE(dumped.empty());
        if (layer.rows.empty() || dumped.empty()) return 1e9;
        const auto expected = Cs2cs(dumped[0].points, source, EpsgToProj4(epsg), session_.folder.File("cs2cs.txt"));
        EXPECT_EQ(expected.size(), layer.rows[0].points.size());
        double worst = 0;
        for (std::size_t i = 0; i < expected.size() && i < layer.rows[0].points.size(); ++i) {
            worst = std::max(worst, std::abs(layer.rows[0].points[i].x / 100.0 - expected[i].first));
            worst = std::max(worst, std::abs(layer.rows[0].points[i].y / 100.0 - expected[i].second));
        }
        return worst;
    }

    int State(const std::string& name) const
    {
        WorkspaceFileEntry entry;
        return WorkspaceSession::Instance().LookupFile(name, entry) ? entry.state : -1;
    }

    struct SeenBox {
        MessageKind kind;
        std::string text;
    };
    SessionFixture session_;
    std::vector<SeenBox> boxes;
    std::string savedAppFolder_;
    std::string savedLibraryFolder_;
};

TEST_F(ForeignImportDialog, ShapefilesWithAListedAndATypedSystemLandWhereCs2csPutsThem)
{
    CDlgImportDWG dialog;
    int imported = 0;
    dialog.onImported = [&imported](const std::string&) { ++imported; };
    dialog.mode = kImportShapefile;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导入Shape"));
    EXPECT_TRUE(Control<QPushButton>(dialog, "1102")->isVisible());
    EXPECT_EQ(Control<QPushButton>(dialog, "1066")->text(), QStringLiteral("导入"));
    ASSERT_TRUE(DrainTasks());  // the list download of the show
    auto* systems = Control<QComboBox>(dialog, "1101");
    ASSERT_GE(systems->count(), 1);

    // A listed system: geographic WGS 84 for the Bohai clip in degrees, onto the ellipsoid.
    const std::string lonLat = kShapeData + "derived_bohai_cgcs2000_gk_gbk/bohai_area_lonlat.shp";
    systems->setCurrentIndex(systems->findText(QStringLiteral("WGS 84")));
    // A path that names nothing is refused as it is entered and again on import, with the
    // dialog left open and nothing imported.
    const std::string missing = kShapeData + "derived_bohai_cgcs2000_gk_gbk/no_such_area.shp";
    TypeSource(dialog, missing, "missing");
    QTest::mouseClick(Control<QPushButton>(dialog, "1066"), Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 2u);
    for (const SeenBox& box : boxes) {
        EXPECT_EQ(box.kind, MessageKind::Error);
        EXPECT_EQ(box.text, missing + "不存在！");
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(imported, 0);
    EXPECT_FALSE(GetChartLibrary().HasCell("missing"));
    boxes.clear();
    TypeSource(dialog, lonLat, "bohai_lonlat");
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    QTest::mouseClick(Control<QPushButton>(dialog, "1066"), Qt::LeftButton);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(imported, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(GetChartLibrary().HasCell("bohai_lonlat"));
    EXPECT_EQ(State("bohai_lonlat.ode"), Added);
    EXPECT_EQ(State("cells.cat"), Added);
    EXPECT_EQ(g_configDb.GetConfigText(std::string(kLastChoiceConfigKey)),
              R"({"name":"WGS 84","proj4":"+proj=longlat +datum=WGS84 +no_defs"})");
    EXPECT_LE(WorstDistance("bohai_lonlat", lonLat, kLonLatWgs84, kEpsgWorldMercator), 0.01);

    // A typed system: the Gauss-Kruger coast, again onto the collection's ellipsoid.
    dialog.show();
    ASSERT_TRUE(DrainTasks());
    auto* custom = Control<QCheckBox>(dialog, "1084");
    Tick(custom);
    auto* definition = Control<QPlainTextEdit>(dialog, "1071");
    EXPECT_TRUE(definition->isEnabled());
    EXPECT_FALSE(systems->isEnabled());
    definition->clear();
    QTest::keyClicks(definition, QString::fromLatin1(kGaussKruger120));
    const std::string gk = kShapeData + "derived_bohai_cgcs2000_gk_gbk/bohai_coast_gk120.shp";
    TypeSource(dialog, gk, "渤海岸线");
    boxes.clear();
    QTest::mouseClick(Control<QPushButton>(dialog, "1066"), Qt::LeftButton);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(imported, 2);
    EXPECT_TRUE(GetChartLibrary().HasCell("渤海岸线"));
    EXPECT_LE(WorstDistance("渤海岸线", gk, kGaussKruger120, kEpsgWorldMercator), 0.01);

    // The same name again is refused by the importer and nothing changes.
    dialog.show();
    ASSERT_TRUE(DrainTasks());
    TypeSource(dialog, gk, "渤海岸线");
    EXPECT_EQ(RefusedImport(dialog), "已存在数据集渤海岸线!");
    EXPECT_EQ(imported, 2);
    EXPECT_TRUE(dialog.isVisible());
    static_cast<QDialog&>(dialog).reject();
}

// The path is checked at every change the user makes: a text that names nothing is refused at
// once, at every key of a path typed by hand, and leaves the chart's name as it was; a file or a
// folder names the chart. The dialog's own writes (a show, Browse, a cancelled Browse) are not
// checked.
TEST_F(ForeignImportDialog, EveryChangeOfThePathIsChecked)
{
    CDlgImportDWG dialog;
    int imported = 0;
    ShowForShapefiles(dialog, imported);
    auto* pathEdit = Control<QLineEdit>(dialog, "1068");
    auto* nameEdit = Control<QLineEdit>(dialog, "1106");
    const auto seen = [this] {
        std::vector<std::string> texts;
        for (const SeenBox& box : boxes) texts.push_back((box.kind == MessageKind::Error ? "error: " : "") + box.text);
        boxes.clear();
        return texts;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(seen(), Texts{}) << "the show's empty path is the dialog's own";

    const std::string lonLat = kShapeData + "derived_bohai_cgcs2000_gk_gbk/bohai_area_lonlat.shp";
    PastePath(dialog, lonLat);
    EXPECT_EQ(seen(), Texts{});
    EXPECT_EQ(nameEdit->text(), QStringLiteral("bohai_area_lonlat"));

    // Keys one by one: every key is a change.
    QTest::keyClicks(pathEdit, QStringLiteral("xy"));
    EXPECT_EQ(seen(), (Texts{"error: " + lonLat + "x不存在！", "error: " + lonLat + "xy不存在！"}));
    EXPECT_EQ(nameEdit->text(), QStringLiteral("bohai_area_lonlat")) << "the name keeps its value";
    QTest::keyClick(pathEdit, Qt::Key_Backspace);
    QTest::keyClick(pathEdit, Qt::Key_Backspace);
    EXPECT_EQ(seen(), Texts{"error: " + lonLat + "x不存在！"});
    QTest::keyClick(pathEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pathEdit, Qt::Key_Delete);
    EXPECT_EQ(seen(), Texts{"error: 不存在！"});
    EXPECT_EQ(nameEdit->text(), QStringLiteral("bohai_area_lonlat"));

    // A folder names the chart too.
    PastePath(dialog, kShapeData + "osm_hawaii");
    EXPECT_EQ(seen(), Texts{});
    EXPECT_EQ(nameEdit->text(), QStringLiteral("osm_hawaii"));

    // Browse writes the path and the name itself: a chosen path is not checked, and a cancelled
    // choice names the chart from the path again.
    const std::string chosen = session_.folder.File("gone.shp");
    const ChooserAnswerer before = SetChooserAnswerer([&](const ChooserRequest&) { return std::vector{chosen}; });
    QTest::mouseClick(Control<QPushButton>(dialog, "1065"), Qt::LeftButton);
    EXPECT_EQ(pathEdit->text().toStdString(), chosen);
    EXPECT_EQ(nameEdit->text(), QStringLiteral("gone"));
    SetChooserAnswerer([](const ChooserRequest&) { return std::vector<std::string>{}; });
    nameEdit->setText(QStringLiteral("typed"));
    QTest::mouseClick(Control<QPushButton>(dialog, "1065"), Qt::LeftButton);
    EXPECT_EQ(nameEdit->text(), QStringLiteral("gone"));
    SetChooserAnswerer(before);
    EXPECT_EQ(seen(), Texts{});
    EXPECT_EQ(imported, 0);
    static_cast<QDialog&>(dialog).reject();
}

// The source system is the user's choice: a shapefile's path leaves it as it is, whatever the
// ".prj" beside the file declares. A Gauss-Kruger area read as degrees is refused with the way to
// choose its system instead of coming in clamped to a corner of the world; chosen, it lands where
// cs2cs puts it, and the next show selects that choice again. A name the store cannot hold is
// refused with its reason, never with an empty box.
TEST_F(ForeignImportDialog, TheSourceSystemIsTheUsersChoiceAndComesBackAtTheNextShow)
{
    CDlgImportDWG dialog;
    int imported = 0;
    QComboBox* systems = ShowForShapefiles(dialog, imported);
    const std::string gk = kShapeData + "derived_bohai_cgcs2000_gk_gbk/bohai_area_gk120.shp";
    TypeSource(dialog, gk, "bohai_gk");
    EXPECT_EQ(systems->currentText(), QStringLiteral("WGS 84")) << "the user's choice stands";

    // Read as degrees: refused, nothing stored, the dialog stays.
    const std::string refused = RefusedImport(dialog);
    EXPECT_NE(refused.find("不是经纬度"), std::string::npos) << refused;
    EXPECT_NE(refused.find("请选择坐标投影"), std::string::npos) << refused;
    EXPECT_EQ(imported, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(std::filesystem::exists(WorkspaceSession::Instance().DataFolder() + "bohai_gk.ode"));
    EXPECT_FALSE(GetChartLibrary().HasCell("bohai_gk"));

    // The user chooses the Gauss-Kruger system. A name the store cannot hold as a layer's:
    systems->setCurrentIndex(systems->findText(QStringLiteral("CGCS2000 GK 120E")));
    TypeSource(dialog, gk, "bohai`gk");
    EXPECT_EQ(RefusedImport(dialog), "图层名称不能含有“`”：bohai`gk");

    // With a name the area comes in where cs2cs puts it.
    TypeSource(dialog, gk, "bohai_gk");
    boxes.clear();
    QTest::mouseClick(Control<QPushButton>(dialog, "1066"), Qt::LeftButton);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(imported, 1);
    EXPECT_LE(WorstDistance("bohai_gk", gk, kGaussKruger120, kEpsgWorldMercator), 0.01);

    // The next show selects the last choice again once the list download has completed, and a
    // shapefile whose ".prj" declares degrees leaves it so.
    dialog.show();
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(systems->currentText(), QStringLiteral("CGCS2000 GK 120E"));
    TypeSource(dialog, kShapeData + "derived_bohai_cgcs2000_gk_gbk/bohai_area_lonlat.shp", "bohai_lonlat");
    EXPECT_EQ(systems->currentText(), QStringLiteral("CGCS2000 GK 120E"));
    static_cast<QDialog&>(dialog).reject();
}

TEST_F(ForeignImportDialog, AShapefileWithoutItsTableIsImportedOnlyWhenTheUserAgrees)
{
    // The Bohai clip without its ".dbf".
    const std::string base = kShapeData + "derived_bohai_cgcs2000_gk_gbk/bohai_area_lonlat";
    for (const char* extension : {".shp", ".shx"})
        std::filesystem::copy_file(base + extension, session_.folder.File(std::string("bare") + extension));
    const std::string bare = session_.folder.File("bare.shp");
    bool agree = false;
    SetMessageAnswerer([&](MessageKind kind, const std::string& text) {
        boxes.push_back({kind, text});
        return kind != MessageKind::YesNo || agree;
    });
    CDlgImportDWG dialog;
    int imported = 0;
    ShowForShapefiles(dialog, imported);
    TypeSource(dialog, bare, "bare");

    // Declined: nothing is imported and the dialog stays.
    boxes.clear();
    QTest::mouseClick(Control<QPushButton>(dialog, "1066"), Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageKind::YesNo);
    EXPECT_EQ(boxes[0].text, "缺少属性表文件dbf，只能导入图形，是否继续？");
    EXPECT_EQ(imported, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(GetChartLibrary().HasCell("bare"));

    // Agreed: the shapes come in without attributes.
    agree = true;
    boxes.clear();
    QTest::mouseClick(Control<QPushButton>(dialog, "1066"), Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageKind::YesNo);
    EXPECT_EQ(imported, 1);
    EXPECT_TRUE(GetChartLibrary().HasCell("bare"));
}

// Points read in a system where most of them lie off its globe: the import takes the others and
// the end of the import says how many vertices and records it left out.
TEST_F(ForeignImportDialog, WhatAShapefileImportLeftOutIsToldWithItsEnd)
{
    CDlgImportDWG dialog;
    int imported = 0;
    ShowForShapefiles(dialog, imported);
    std::vector<std::string> told;
    dialog.onImported = [&](const std::string& leftOut) {
        ++imported;
        told.push_back(leftOut);
    };
    Tick(Control<QCheckBox>(dialog, "1084"));
    // An orthographic globe a hundred units across: six of the ten points lie beyond its disc.
    QTest::keyClicks(Control<QPlainTextEdit>(dialog, "1071"),
                     QStringLiteral("+proj=ortho +lat_0=0 +lon_0=0 +datum=WGS84 +to_meter=63781.37 +no_defs"));
    TypeSource(dialog, kShapeData + "shapefilecpp_synthetic/points.shp", "points");
    boxes.clear();
    QTest::mouseClick(Control<QPushButton>(dialog, "1066"), Qt::LeftButton);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(imported, 1);
    EXPECT_EQ(told, std::vector<std::string>{"6个节点无法转换到目标坐标系，未导入！6条记录没有有效的图形，未导入！"});
    EXPECT_EQ(ReadStore(WorkspaceSession::Instance().DataFolder() + "points.ode").rows.size(), 4u);
}

TEST_F(ForeignImportDialog, ADrawingComesBackFromTheServiceAndADwgIsRefused)
{
    if (!ToolInstalled("ogr2ogr")) GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
    const std::string dxf = session_.folder.File("coast.dxf");
    CommandOutput("ogr2ogr -f DXF '" + dxf + "' '" + kShapeData + "derived_bohai_cgcs2000_gk_gbk/bohai_coast_gk120.shp' 2>/dev/null");
    ASSERT_TRUE(std::filesystem::exists(dxf));
    const std::string dwg = session_.folder.File("plan.dwg");
    std::filesystem::copy_file(dxf, dwg);

    CDlgImportDWG dialog;
    int imported = 0;
    dialog.onImported = [&imported](const std::string&) { ++imported; };
    dialog.mode = kImportAutoCad;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导入AutoCAD"));
    EXPECT_FALSE(Control<QPushButton>(dialog, "1102")->isVisible());
    ASSERT_TRUE(DrainTasks());
    Tick(Control<QCheckBox>(dialog, "1084"));
    QTest::keyClicks(Control<QPlainTextEdit>(dialog, "1071"), QString::fromLatin1(kGaussKruger120));

    TypeSource(dialog, dwg, "plan");
    boxes.clear();
    QTest::mouseClick(Control<QPushButton>(dialog, "1066"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());  // the conversion runs in the background
    ASSERT_TRUE(DrainTasks());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageKind::Error);
    EXPECT_FALSE(boxes[0].text.empty());
    EXPECT_FALSE(std::filesystem::exists(WorkspaceSession::Instance().DataFolder() + "plan.ode"));
    EXPECT_EQ(imported, 0);

    Control<QLineEdit>(dialog, "1068")->clear();
    TypeSource(dialog, dxf, "coast");
    boxes.clear();
    QTest::mouseClick(Control<QPushButton>(dialog, "1066"), Qt::LeftButton);
    ASSERT_TRUE(DrainTasks());
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(imported, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(GetChartLibrary().HasCell("coast"));
    EXPECT_EQ(State("coast.ode"), Added);
}

}  // namespace
}  // namespace Tavrik::test
