// The routes module driven as a user drives it, in edit mode on the stand-in's workspace: routes
// added and renamed through the name dialog (names unique regardless of ASCII case), way points
// placed and edited in the route editor with their speed limits, cross-track distances and
// turning-point names (numbers only, UTF-8 names kept), moved and deleted; exported to GPX files
// that validate against GPX 1.1 and read back in gpsbabel with the same points; imported again
// with the duplicate dialog's overwrite, skip, stop and "全部应用".
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/dialogs/dlg_imp_option.h"
#include "app/dialogs/dlg_route.h"
#include "app/dialogs/dlg_route_edit.h"
#include "app/modules/mu_route.h"
#include "app/panel/route_list.h"
#include "core/code_page.h"
#include "editing/coordinate_edit.h"
#include "overlays/route_gpx_export.h"
#include "overlays/route_store.h"
#include "platform/widgets/file_choosers.h"
#include "tests/app/workspace_panel_fixture.h"
#include "tests/overlays/command_runner.h"
#include "tests/support/temp_folder.h"

namespace Tavrik::test {
namespace {

namespace fs = std::filesystem;

class RoutesJourney : public TopModuleJourney {
protected:
    RoutesJourney()
    {
        g_routeEditor = &editor;
        SetChooserAnswerer([this](const ChooserRequest& request) {
            requests.push_back(request);
            return chosen;
        });
    }
    ~RoutesJourney() override
    {
        SetChooserAnswerer({});
        g_routeEditor = nullptr;
        ClearRouteList();
        g_geometryEditState.Reset();
    }

    void OpenRoutes()
    {
        OpenWorkspace();
        AddOverlayList(host, kRouteListId, std::make_unique<CRouteList>());
        top->routesModule = std::make_unique<CMuRoute>(&host);
        BeginEditing({{kUser, kPassword}});
        ASSERT_TRUE(WorkspaceSession::Instance().editMode);
        DrainTasks();
        TapBar(Tabs(), CMuTop::kRoutes);
        ASSERT_EQ(top->currentModule, CMuTop::kRoutes);
    }

    CMuRoute& Module() { return *static_cast<CMuRoute*>(top->routesModule.get()); }
    CRouteList& List() { return *Module().List(); }

    template <class Dialog>
    void OnNextDialog(std::function<void(Dialog&)> answer)
    {
        QTimer::singleShot(0, [answer] {
            if (auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget())) answer(*dialog);
        });
    }

    // "添加" with the name typed into the dialog.
    void AddRouteNamed(const std::string& name)
    {
        OnNextDialog<CDlgRoute>([name](CDlgRoute& dialog) {
            dialog.Item<QLineEdit>(CDlgRoute::kNameEdit)->setText(QString::fromStdString(name));
            static_cast<QDialog&>(dialog).accept();
            // A refused name keeps the dialog open: the user gives up.
            if (dialog.isVisible()) static_cast<QDialog&>(dialog).reject();
        });
        TapTool(CMuRoute::kAdd);
    }

    // Clicks on the chart while the new route takes way points, as the chart window saves them.
    void PlaceWaypoints(const std::vector<std::pair<double, double>>& lonLat)
    {
        GeometryEditState& edit = g_geometryEditState;
        ASSERT_TRUE(edit.active);
        for (const auto& [lon, lat] : lonLat) {
            WorldPoint p;
            GetChartLibrary().Projection().Forward(lon, lat, p.x, p.y);
            std::int32_t index = -1;
            ASSERT_TRUE(edit.AddVertex(p, index));
            ASSERT_TRUE(SaveRouteGeometry(edit.recordId, ToFixedPoints(edit.vertices), edit.legs));
        }
    }

    void TapRouteRow(std::int32_t index, std::uint32_t held = 0)
    {
        const RectF& list = List().frame;
        const float rowHeight = COverlayList::kRowHeightMm * kPixelsPerMm;
        Tap((list.left + list.right) / 2, list.top + rowHeight * (static_cast<float>(index) + 0.5f), held);
    }

    const RouteRecord& Named(const std::string& name)
    {
        std::u16string key = FromUtf8(name);
        const RouteRecord* route = g_routeRecords.Find(FindRouteByName(key));
        EXPECT_NE(route, nullptr) << name;
        static const RouteRecord none;
        return route != nullptr ? *route : none;
    }

    // Answers the duplicate dialogs of an import in turn: a button and the "全部应用" box.
    void AnswerDuplicates(std::vector<std::pair<int, bool>> answers)
    {
        duplicateAnswers = std::move(answers);
        QTimer::singleShot(0, &editor, [this] { PressDuplicateButton(); });
    }
    // The timers run with the editor as their context: none outlives the test.
    void PressDuplicateButton()
    {
        auto* dialog = dynamic_cast<CDlgImpOption*>(QApplication::activeModalWidget());
        if (dialog == nullptr || duplicateAnswers.empty()) return;
        duplicateQuestions.push_back(dialog->question);
        const auto [button, all] = duplicateAnswers.front();
        duplicateAnswers.erase(duplicateAnswers.begin());
        dialog->Item<QCheckBox>(CDlgImpOption::kApplyToAll)->setChecked(all);
        dialog->Item<QAbstractButton>(button)->click();
        if (!duplicateAnswers.empty()) QTimer::singleShot(0, &editor, [this] { PressDuplicateButton(); });
    }

    CDlgRouteEdit editor;
    std::vector<std::string> chosen;
    std::vector<ChooserRequest> requests;
    std::vector<std::string> duplicateQuestions;
    std::vector<std::pair<int, bool>> duplicateAnswers;
    TempFolder folder;
};

TEST_F(RoutesJourney, AddNameEditWayPointsMoveAndDelete)
{
    OpenRoutes();
    AddRouteNamed(" Harbour");
    ASSERT_EQ(g_routeRecords.records.size(), 1U);
    EXPECT_EQ(g_routeRecords.records[0]->name, " Harbour") << "the name is kept as typed";
    WorkspaceFileEntry entry;
    ASSERT_TRUE(WorkspaceSession::Instance().LookupFile(kRouteFileName, entry));
    EXPECT_EQ(entry.state, Added);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(g_geometryEditState.mode, kEditModeAppend);
    PlaceWaypoints({{121.5, 31.2}, {121.6, 31.25}, {121.7, 31.3}});
    EXPECT_EQ(g_routeRecords.records[0]->legs.size(), 3U);

    AddRouteNamed(" HARBOUR");
    EXPECT_EQ(messages.back(), "航线名称不能重复！");
    AddRouteNamed("   ");
    EXPECT_EQ(messages.back(), "请输入名称！");
    ASSERT_EQ(g_routeRecords.records.size(), 1U);

    // The route editor on way point 2: non-numbers and negative limits are refused.
    TapRouteRow(0);
    TapTool(CMuRoute::kEditGeometry);
    ASSERT_TRUE(g_geometryEditState.active);
    g_geometryEditState.selectedRows = {1};
    editor.ShowWaypoint(1);
    EXPECT_EQ(editor.maxSpeedEdit->text(), QStringLiteral("0"));
    // A way point appended on the chart has the store's leg, named as other clients expect.
    EXPECT_EQ(editor.turnNameEdit->text(), QStringLiteral("未命名"));
    editor.maxSpeedEdit->setText("abc");
    editor.OnModify();
    EXPECT_EQ(messages.back(), "请输入一个数字。");
    editor.maxSpeedEdit->setText("-1");
    editor.OnModify();
    EXPECT_EQ(messages.back(), "最大速度不能小于0！");
    editor.maxSpeedEdit->setText("12.5");
    editor.crossTrackEdit->setText("30");
    editor.turnNameEdit->setText(QStringLiteral("吴淞口 №1"));
    editor.OnModify();
    const nlohmann::json& legs = g_routeRecords.records[0]->legs;
    ASSERT_EQ(legs.size(), 3U);
    EXPECT_EQ(legs[1]["maxv"], 12.5);
    EXPECT_EQ(legs[1]["xte"], 30);
    EXPECT_EQ(legs[1]["tgname"], "吴淞口 №1");
    editor.ShowWaypoint(1);
    EXPECT_EQ(editor.turnNameEdit->text(), QStringLiteral("吴淞口 №1"));

    // Deleting the first way point keeps the others' legs with them.
    g_geometryEditState.selectedRows = {0};
    editor.OnDeleteWaypoints();
    ASSERT_EQ(g_routeRecords.records[0]->legs.size(), 2U);
    EXPECT_EQ(g_routeRecords.records[0]->legs[0]["tgname"], "吴淞口 №1");

    // Rename, then a second route moved up; moving leaves nothing selected.
    OnNextDialog<CDlgRoute>([](CDlgRoute& dialog) {
        dialog.Item<QLineEdit>(CDlgRoute::kNameEdit)->setText("Harbour approach");
        static_cast<QDialog&>(dialog).accept();
    });
    TapTool(CMuRoute::kRename);
    EXPECT_EQ(g_routeRecords.records[0]->name, "Harbour approach");
    AddRouteNamed("Second");
    TapRouteRow(1);
    TapTool(CMuRoute::kMoveUp);
    EXPECT_EQ(g_routeRecords.records[0]->name, "Second");
    EXPECT_TRUE(List().Model().selection.Empty());
    // Two selected close the editor: no route can be edited.
    TapRouteRow(0);
    TapRouteRow(1, uiHost::kControl);
    top->UpdatePanel();
    EXPECT_FALSE(editor.isVisible());
    TapTool(CMuRoute::kDelete);
    EXPECT_EQ(messages.back(), "确实要删除选择的\"2\"条航线吗？");
    EXPECT_TRUE(g_routeRecords.records.empty());
}

// A name wider than its row is drawn from its start in the list's font, as far as the row shows
// it: its first words look exactly as those of a short name that they begin, neither drawn
// smaller nor with the middle left out.
TEST_F(RoutesJourney, ALongRouteNameIsDrawnAtTheListsSizeFromItsStart)
{
    OpenRoutes();
    const std::u16string start = u"Trip to Schoodic";
    for (const char* name : {"Trip to Schoodic", "Trip to Schoodic Woods Campground by the long way round the islands - Day 2"})
        ASSERT_GT(AddRoute(name), 0);
    Module().Refresh();
    host.Layout();
    const auto pixels = Paint();
    pixels->Save("route_list_long_names");

    Tavrik::testing::PixelCanvas measure(8, 8);
    measure.canvas.SetFont(u"", 3.51f * kPixelsPerMm, false, false);
    const int startWidth = static_cast<int>(measure.canvas.MeasureText(0, 0, start).Width());
    const RectF& list = List().frame;
    const int row = static_cast<int>(COverlayList::kRowHeightMm * kPixelsPerMm);
    const int textLeft = static_cast<int>(list.left + 0.2f * list.Width() + kPixelsPerMm);
    // As far as the short name reaches in the row, in the upper band of each row, between its top
    // and the line under the name.
    const int right = std::min(textLeft + startWidth, static_cast<int>(list.right)) - 2;
    const int top = static_cast<int>(list.top) + 2;
    const int bottom = static_cast<int>(list.top + 1 + 0.6f * static_cast<float>(row - 1)) - 2;
    const BoxComparison rows = CompareWithBoxBelow(*pixels, textLeft, right, top, bottom, row);
    EXPECT_GT(rows.inked, 100) << "the name is drawn";
    EXPECT_EQ(rows.differing, 0);
}

TEST_F(RoutesJourney, ExportedFilesValidateReadBackInGpsbabelAndImportWithTheDuplicateDialog)
{
    OpenRoutes();
    AddRouteNamed("长江口");
    PlaceWaypoints({{121.5, 31.2}, {121.61, 31.25}, {121.7, 31.3}});
    AddRouteNamed("../escape");
    PlaceWaypoints({{120, 30}, {120.5, 30.5}});

    // One route: a save chooser proposing its name, without an overwrite prompt.
    TapRouteRow(0);
    const fs::path single = folder.Path() / "single.gpx";
    chosen = {single.string()};
    TapTool(CMuRoute::kExport);
    EXPECT_EQ(messages.back(), "导出完成！");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().proposedName, "长江口");
    EXPECT_FALSE(requests.back().overwritePrompt);

    // Two routes into a folder: each file inside it, whatever the name holds.
    TapRouteRow(0);
    TapRouteRow(1, uiHost::kControl);
    const fs::path out = folder.Path() / "out";
    fs::create_directories(out);
    chosen = {out.string()};
    TapTool(CMuRoute::kExport);
    EXPECT_EQ(messages.back(), "导出完成！");
    EXPECT_TRUE(fs::exists(out / "长江口.gpx"));
    EXPECT_TRUE(fs::exists(out / RouteExportPath(out, "../escape").filename()));
    EXPECT_FALSE(fs::exists(folder.Path() / "escape.gpx"));

    const fs::path schema = fs::path(TAVRIK_SHARED_DATA) / "gpx" / "gpx-1.1.xsd";
    for (const fs::path& file : {single, out / "长江口.gpx"}) {
        if (HaveTool("xmllint") && fs::exists(schema)) {
            const CommandResult check = RunCommand("xmllint --noout --schema " + Quote(schema) + " " + Quote(file));
            EXPECT_EQ(check.status, 0) << check.output;
        }
        if (HaveTool("gpsbabel")) {
            const CommandResult csv = RunCommand("gpsbabel -r -i gpx -f " + Quote(file) + " -o unicsv -F -");
            EXPECT_NE(csv.output.find("31.200000,121.500000"), std::string::npos) << csv.output;
            EXPECT_NE(csv.output.find("31.250000,121.610000"), std::string::npos) << csv.output;
            EXPECT_NE(csv.output.find("31.300000,121.700000"), std::string::npos) << csv.output;
        }
    }

    // Importing the file again: skip leaves the route, overwrite replaces its points.
    const std::vector<IntPoint> before = Named("长江口").vertices;
    nlohmann::json oneLeg;
    ASSERT_TRUE(SaveRouteGeometry(Named("长江口").id, {before[0]}, oneLeg));
    chosen = {single.string()};
    AnswerDuplicates({{CDlgImpOption::kSkip, false}});
    TapTool(CMuRoute::kImport);
    EXPECT_EQ(duplicateQuestions.back(), "[长江口]重复,请选择处理方式！");
    EXPECT_EQ(messages.back(), "导入完成！");
    EXPECT_EQ(Named("长江口").vertices.size(), 1U);
    AnswerDuplicates({{CDlgImpOption::kOverwrite, false}});
    TapTool(CMuRoute::kImport);
    EXPECT_EQ(Named("长江口").vertices.size(), 3U);
    EXPECT_EQ(g_routeRecords.records.size(), 2U);

    // Stop ends the import with "导入终止！"; "全部应用" answers the next files without asking.
    chosen = {single.string(), (out / "长江口.gpx").string()};
    AnswerDuplicates({{CDlgImpOption::kStop, false}});
    TapTool(CMuRoute::kImport);
    EXPECT_EQ(messages.back(), "导入终止！");
    const std::size_t asked = duplicateQuestions.size();
    AnswerDuplicates({{CDlgImpOption::kSkip, true}});
    TapTool(CMuRoute::kImport);
    EXPECT_EQ(duplicateQuestions.size(), asked + 1) << "the second file is not asked about";
    EXPECT_EQ(messages.back(), "导入完成！");
    EXPECT_FALSE(Module().duplicateAnswers.applyToAll) << "the answer lasts one import";

    // A broken file is listed among the failures; the good one imports.
    const fs::path broken = folder.Path() / "broken.gpx";
    std::ofstream(broken) << "<gpx version=\"1.1\"><rte><name>x</name></rte>";
    chosen = {broken.string()};
    TapTool(CMuRoute::kImport);
    EXPECT_EQ(messages.back().rfind("导入完成,有数据未能导入！\r", 0), 0U) << messages.back();
    EXPECT_EQ(messages.back().back(), '\r');
}

TEST_F(RoutesJourney, RealGpxFilesOfOtherProgramsImportThroughTheModule)
{
    OpenRoutes();
    const fs::path data = fs::path(TAVRIK_SHARED_DATA) / "gpx";
    if (!fs::exists(data / "opencpn_route_foo.gpx")) GTEST_SKIP() << "shared GPX files missing: " << data;
    chosen = {(data / "opencpn_route_foo.gpx").string(), (data / "gpsbabel_basecamp.gpx").string(),
              (data / "gpxpy_gpx1.1_with_all_fields.gpx").string()};
    TapTool(CMuRoute::kImport);
    // The way points standing alone outside the routes are listed file by file; the details no
    // route keeps (times, symbols, extensions) are not.
    EXPECT_EQ(messages.back(), "导入完成,有数据未能导入！\r[gpsbabel_basecamp.gpx]2个独立航点不属于任何航线，未导入！\r"
                               "[gpxpy_gpx1.1_with_all_fields.gpx]2个独立航点不属于任何航线，未导入！\r");
    ASSERT_GE(g_routeRecords.records.size(), 4U);
    // The empty track segment of the gpxpy file makes a route without way points; a way point's
    // name is no turning-point name.
    EXPECT_TRUE(Named("example name t (Track Segment #2)").vertices.empty());
    EXPECT_EQ(Named("foo").vertices.size(), 13U);
    for (const auto& route : g_routeRecords.records)
        for (const auto& leg : route->legs) EXPECT_NE(leg.value("tgname", ""), "001") << route->name;

    // A route without a name is stored under the file's name and its number.
    chosen = {(data / "gpsbabel_transform-rte.gpx").string()};
    const std::size_t before = g_routeRecords.records.size();
    TapTool(CMuRoute::kImport);
    EXPECT_EQ(messages.back(), "导入完成！");
    ASSERT_EQ(g_routeRecords.records.size(), before + 1);
    std::u16string name = u"gpsbabel_transform-rte #1";
    const std::int32_t id = FindRouteByName(name);
    ASSERT_GT(id, 0);
    // gpsbabel -r reads 86 route points from the file.
    EXPECT_EQ(g_routeRecords.Find(id)->vertices.size(), 86u);
}

// The leg typed in the route editor, with a "|" and quotes in its turning point, comes back from
// the route's own file imported over it with "覆盖", and the import says "导入完成！". A file whose
// leg was written as one but does not read (cut) is named in the end message; a plain
// description of another program is no leg and is not.
TEST_F(RoutesJourney, ATypedLegComesBackFromItsOwnFileAndOneThatDoesNotReadIsNamed)
{
    OpenRoutes();
    AddRouteNamed("pipes");
    PlaceWaypoints({{121.5, 31.2}, {121.6, 31.25}});
    TapRouteRow(0);
    TapTool(CMuRoute::kEditGeometry);
    ASSERT_TRUE(g_geometryEditState.active);
    g_geometryEditState.selectedRows = {0};
    editor.ShowWaypoint(0);
    editor.maxSpeedEdit->setText("12");
    editor.crossTrackEdit->setText("50");
    editor.turnNameEdit->setText(QStringLiteral("A|B \"q\""));
    editor.OnModify();
    const nlohmann::json typed = Named("pipes").legs;
    ASSERT_EQ(typed.size(), 2U);
    ASSERT_EQ(typed[0], nlohmann::json({{"maxv", 12}, {"tgname", "A|B \"q\""}, {"xte", 50}}));

    const fs::path file = folder.Path() / "pipes.gpx";
    chosen = {file.string()};
    TapTool(CMuRoute::kExport);
    EXPECT_EQ(messages.back(), "导出完成！");
    AnswerDuplicates({{CDlgImpOption::kOverwrite, false}});
    TapTool(CMuRoute::kImport);
    ASSERT_FALSE(duplicateQuestions.empty());
    EXPECT_EQ(duplicateQuestions.back(), "[pipes]重复,请选择处理方式！");
    EXPECT_EQ(messages.back(), "导入完成！");
    EXPECT_EQ(Named("pipes").legs, typed);

    const fs::path damaged = folder.Path() / "damaged.gpx";
    std::ofstream(damaged) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                              "xmlns=\"http://www.topografix.com/GPX/1/1\"><rte><name>cut</name>"
                              "<rtept lat=\"30\" lon=\"120\"><desc>{|maxv|:12,|tgname|:|A</desc></rtept>"
                              "<rtept lat=\"30.1\" lon=\"120.1\"><desc>Harbour entrance</desc></rtept></rte></gpx>\n";
    chosen = {damaged.string()};
    TapTool(CMuRoute::kImport);
    EXPECT_EQ(messages.back(),
              "导入完成,有数据未能导入！\r[damaged.gpx]1个航点的航段数据（限速、偏航距、转向点）无法读取，未导入！\r");
    EXPECT_EQ(Named("cut").vertices.size(), 2U);
}

// A way point the charts cannot hold (88° N, past the projection's 85.08405905°) or whose
// latitude is no number is left out of the imported route, and the end message counts it; one
// written in exponent form comes in. Exported again, the route has only the way points that came
// in.
TEST_F(RoutesJourney, WayPointsTheChartsCannotHoldAreLeftOutAndCounted)
{
    OpenRoutes();
    const fs::path file = folder.Path() / "arctic.gpx";
    std::ofstream(file) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                           "xmlns=\"http://www.topografix.com/GPX/1/1\"><rte><name>north</name>"
                           "<rtept lat=\"70.5\" lon=\"20\"/><rtept lat=\"88\" lon=\"21\"/>"
                           "<rtept lat=\"0x10\" lon=\"22\"/><rtept lat=\"71\" lon=\"23\"/>"
                           "<rtept lat=\"7.15E1\" lon=\"2.4e1\"/></rte></gpx>\n";
    chosen = {file.string()};
    TapTool(CMuRoute::kImport);
    EXPECT_EQ(messages.back(), "导入完成,有数据未能导入！\r[arctic.gpx]2个航点的坐标不是数字或超出范围，未导入！\r");
    ASSERT_EQ(Named("north").vertices.size(), 3U);

    TapRouteRow(0);
    const fs::path out = folder.Path() / "north.gpx";
    chosen = {out.string()};
    TapTool(CMuRoute::kExport);
    EXPECT_EQ(messages.back(), "导出完成！");
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("lat=\"70.5\" lon=\"20\""), std::string::npos) << text;
    EXPECT_NE(text.find("lat=\"71\" lon=\"23\""), std::string::npos) << text;
    EXPECT_NE(text.find("lat=\"71.5\" lon=\"24\""), std::string::npos) << text;
    EXPECT_EQ(text.find("85.08"), std::string::npos) << "no way point on the edge of the world: " << text;
}

}  // namespace
}  // namespace Tavrik::test
