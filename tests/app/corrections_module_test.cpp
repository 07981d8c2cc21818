// The corrections module driven as a user drives it, in edit mode on the stand-in's workspace:
// adding through the style pickers, grouping, styling, the minimum display scale, moving and
// deleting, each written only after the workspace file was marked changed; the list's rows with
// their group headers and Ctrl and Shift selection; and a second user who receives the
// corrections through a synchronisation.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/dialogs/dlg_obj_editor.h"
#include "app/dialogs/dlg_scale_setting.h"
#include "app/dialogs/dlg_set_group.h"
#include "app/dialogs/dlg_style_pickers.h"
#include "app/dialogs/style_lists.h"
#include "app/modules/mu_ode.h"
#include "app/panel/correction_list.h"
#include "editing/composite_style_list.h"
#include "overlays/correction_store.h"
#include "tests/app/workspace_panel_fixture.h"

namespace Tavrik::test {
namespace {

constexpr std::uint32_t kCtrl = uiHost::kControl;
constexpr std::uint32_t kShift = uiHost::kShift;

class CorrectionsJourney : public TopModuleJourney {
protected:
    CorrectionsJourney()
    {
        for (CompositeStyleList* styles : {&g_pointStyles, &g_lineStyles, &g_areaStyles})
            styles->ParseJson(std::string(CompositeStyleList::DefaultJson(styles->kind)));
        g_objEditor = &editor;
    }
    ~CorrectionsJourney() override
    {
        g_objEditor = nullptr;
        ClearCorrectionList();
        g_geometryEditState.Reset();
    }

    // The workspace open, editing begun, the corrections tab shown.
    void OpenCorrections()
    {
        OpenWorkspace();
        AddOverlayList(host, kCorrectionListId, std::make_unique<CCorrectionList>());
        top->correctionsModule = std::make_unique<CMuODE>(&host);
        BeginEditing({{kUser, kPassword}});
        ASSERT_TRUE(WorkspaceSession::Instance().editMode);
        DrainTasks();
        TapBar(Tabs(), CMuTop::kCorrections);
        ASSERT_EQ(top->currentModule, CMuTop::kCorrections);
    }

    CMuODE& Module() { return *static_cast<CMuODE*>(top->correctionsModule.get()); }
    CCorrectionList& List() { return *Module().List(); }
    const std::set<std::int32_t>& Selected() { return List().Model().selection.Ids(); }

    // Runs `answer` on the next modal dialog of type Dialog, once it is up.
    template <class Dialog>
    void OnNextDialog(std::function<void(Dialog&)> answer)
    {
        QTimer::singleShot(0, [answer] {
            if (auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget())) answer(*dialog);
        });
    }

    // Taps an adding tool and picks the style at `index` of the kind's picker.
    void AddWithStyle(CMuODE::Tool tool, std::int32_t index, const std::string& label = {})
    {
        if (tool == CMuODE::kAddPoint) {
            OnNextDialog<CDlgPointStyle>([index, label](CDlgPointStyle& picker) {
                picker.styleView->List()->Model().selectedIndex = index;
                picker.labelTextEdit->setText(QString::fromStdString(label));
                picker.accept();
            });
        } else {
            OnNextDialog<CStyleListDialog>([index](CStyleListDialog& picker) {
                picker.symbolView->List()->Model().selectedIndex = index;
                picker.accept();
            });
        }
        TapTool(tool);
    }

    // Where the chart window puts a tap while the new correction takes vertices.
    void PlaceVertices(const std::vector<IntPoint>& vertices)
    {
        ASSERT_TRUE(g_geometryEditState.active);
        ASSERT_TRUE(SaveCorrectionGeometry(g_geometryEditState.recordId, vertices));
    }

    // A tap on the middle of row `index` of the corrections list.
    void TapCorrectionRow(std::int32_t index, std::uint32_t held = 0)
    {
        const RectF& list = List().frame;
        const float rowHeight = COverlayList::kRowHeightMm * kPixelsPerMm;
        Tap((list.left + list.right) / 2, list.top + rowHeight * (static_cast<float>(index) + 0.5f), held);
    }

    int FileState()
    {
        WorkspaceFileEntry entry;
        return WorkspaceSession::Instance().LookupFile(kCorrectionFileName, entry) ? entry.state : -1;
    }

    CDlgObjEditor editor;
};

TEST_F(CorrectionsJourney, AddGroupStyleScaleMoveAndDeleteAsAUserDoes)
{
    OpenCorrections();
    EXPECT_EQ(FileState(), -1);

    // A point with a label: the file is created and marked before anything is written, and the
    // new point is being edited in append mode while the list shows no selection.
    AddWithStyle(CMuODE::kAddPoint, 0, "灯塔");
    ASSERT_EQ(g_correctionRecords.records.size(), 1U);
    const std::int32_t point = g_correctionRecords.records[0]->id;
    EXPECT_EQ(FileState(), Added);
    EXPECT_EQ(g_correctionRecords.records[0]->styleName, g_pointStyles.entries[0]->name);
    ASSERT_NE(g_correctionRecords.records[0]->labelStyle, nullptr);
    EXPECT_EQ(g_correctionRecords.records[0]->labelStyle->text, "灯塔");
    EXPECT_TRUE(g_geometryEditState.active);
    EXPECT_EQ(g_geometryEditState.recordId, point);
    EXPECT_EQ(g_geometryEditState.mode, kEditModeAppend);
    EXPECT_TRUE(Selected().empty());
    PlaceVertices({{100000, 200000}});

    AddWithStyle(CMuODE::kAddLine, 2);
    PlaceVertices({{0, 0}, {50000, 50000}});
    AddWithStyle(CMuODE::kAddArea, 1);
    EXPECT_EQ(g_geometryEditState.kind, kKindArea);
    PlaceVertices({{0, 0}, {10000, 0}, {10000, 10000}});
    ASSERT_EQ(g_correctionRecords.records.size(), 3U);
    EXPECT_TRUE(messages.empty()) << messages.front();

    // Restyling a point and a line together is refused.
    TapCorrectionRow(0);
    TapCorrectionRow(1, kCtrl);
    ASSERT_EQ(Selected().size(), 2U);
    TapTool(CMuODE::kStyle);
    EXPECT_EQ(messages.back(), "请选择相同几何类型的物标！");

    // Grouping the point and the line as "航标": the list gains the group's header first and
    // "未分组" before the area, and the selection is emptied.
    OnNextDialog<CDlgSetGroup>([](CDlgSetGroup& dialog) {
        EXPECT_EQ(dialog.Item<QLineEdit>(CDlgSetGroup::kGroupEdit)->text(), QString());
        dialog.Item<QLineEdit>(CDlgSetGroup::kGroupEdit)->setText(QStringLiteral("航标"));
        static_cast<QDialog&>(dialog).accept();
    });
    TapTool(CMuODE::kGroup);
    ASSERT_EQ(g_correctionRecords.records.size(), 5U);
    EXPECT_TRUE(g_correctionRecords.records[0]->isGroupHeader);
    EXPECT_EQ(g_correctionRecords.records[0]->styleName, "航标");
    EXPECT_TRUE(g_correctionRecords.records[3]->isGroupHeader);
    EXPECT_EQ(g_correctionRecords.records[3]->styleName, kUngroupedName);
    EXPECT_TRUE(Selected().empty());

    // Clicking a header selects nothing; Shift from row 1 to row 4 skips the header at row 3.
    TapCorrectionRow(0);
    EXPECT_TRUE(Selected().empty());
    TapCorrectionRow(1);
    TapCorrectionRow(4, kShift);
    EXPECT_EQ(Selected().size(), 3U);
    TapCorrectionRow(2, kCtrl);
    EXPECT_EQ(Selected().size(), 2U);
    EXPECT_FALSE(Selected().contains(g_correctionRecords.records[2]->id));

    // The minimum scale of the two: refused text keeps the dialog open, 50000 is written.
    TapTool(CMuODE::kMinScale);
    CDlgScaleSetting* scale = Module().scaleDialog;
    ASSERT_NE(scale, nullptr);
    ASSERT_TRUE(scale->isVisible());
    EXPECT_EQ(scale->Item<QLineEdit>(CDlgScaleSetting::kScaleEdit)->text(), QStringLiteral("0"));
    scale->Item<QLineEdit>(CDlgScaleSetting::kScaleEdit)->setText(QStringLiteral("4294967297"));
    static_cast<QDialog*>(scale)->accept();
    EXPECT_TRUE(scale->isVisible());
    EXPECT_EQ(messages.back(), "请输入一个正整数。");
    scale->Item<QLineEdit>(CDlgScaleSetting::kScaleEdit)->setText(QStringLiteral("50000"));
    static_cast<QDialog*>(scale)->accept();
    EXPECT_FALSE(scale->isVisible());
    EXPECT_EQ(g_correctionRecords.Find(point)->minScale, 50000);
    EXPECT_TRUE(Selected().empty());

    // Moving the line up within its group.
    const std::int32_t line = g_correctionRecords.records[2]->id;
    TapCorrectionRow(2);
    TapTool(CMuODE::kMoveUp);
    EXPECT_EQ(g_correctionRecords.records[1]->id, line);

    // Deleting two asks with the number between the quotes.
    TapCorrectionRow(1);
    TapCorrectionRow(2, kCtrl);
    TapTool(CMuODE::kDelete);
    EXPECT_EQ(messages.back(), "确实要删除选择的\"2\"个物标吗？");
    EXPECT_EQ(g_correctionRecords.Find(point), nullptr);
    EXPECT_EQ(g_correctionRecords.Find(line), nullptr);
    // Nothing is grouped any more: the headers go, the area stays.
    ASSERT_EQ(g_correctionRecords.records.size(), 1U);
    EXPECT_FALSE(g_correctionRecords.records[0]->isGroupHeader);

    // What is on disk is what the list shows.
    OverlayList<CorrectionRecord> reread;
    LoadCorrectionList(reread);
    ASSERT_EQ(reread.records.size(), 1U);
    EXPECT_EQ(reread.records[0]->kind, kKindArea);
}

// The scale dialog sets the minimum scale of the corrections selected: another module's tab
// cancels it, the corrections' own tab leaves it open.
TEST_F(CorrectionsJourney, AnotherTabCancelsTheScaleDialog)
{
    OpenCorrections();
    AddWithStyle(CMuODE::kAddPoint, 0);
    PlaceVertices({{100000, 200000}});
    const std::int32_t point = g_correctionRecords.records.back()->id;
    const auto openScaleDialog = [&] {
        TapBar(Tabs(), CMuTop::kCorrections);
        const auto& records = g_correctionRecords.records;
        const auto row = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r->id == point; });
        TapCorrectionRow(static_cast<std::int32_t>(row - records.begin()));
        ASSERT_TRUE(Selected().contains(point));
        TapTool(CMuODE::kMinScale);
        ASSERT_NE(Module().scaleDialog, nullptr);
        ASSERT_TRUE(Module().scaleDialog->isVisible());
    };
    for (const std::int32_t tab : {CMuTop::kCharts, CMuTop::kRoutes, CMuTop::kNotices, CMuTop::kCorrections}) {
        openScaleDialog();
        TapBar(Tabs(), tab);
        EXPECT_EQ(Module().scaleDialog->isVisible(), tab == CMuTop::kCorrections) << "tab " << tab;
    }
    EXPECT_EQ(g_correctionRecords.Find(point)->minScale, 0) << "a cancelled dialog sets nothing";
    // Left open over the corrections, it would stay on the screen of the tests that follow.
    static_cast<QDialog*>(Module().scaleDialog)->reject();
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(CorrectionsJourney, CommandsOutsideEditModeAndWithoutSelectionAreRefused)
{
    OpenCorrections();
    for (auto [tool, message] : std::vector<std::pair<CMuODE::Tool, const char*>>{
             {CMuODE::kDelete, "请选择要删除的物标！"},
             {CMuODE::kStyle, "请选择要设置样式的物标！"},
             {CMuODE::kEditGeometry, "请选择要编辑的一个物标！"},
             {CMuODE::kMinScale, "请选择要设置的物标！"},
             {CMuODE::kGroup, "请选择要设置分组的物标！"},
             {CMuODE::kMoveUp, "请选择要移动的的物标！"}}) {
        TapTool(tool);
        EXPECT_EQ(messages.back(), message);
    }
    WorkspaceSession::Instance().editMode = false;
    TapTool(CMuODE::kAddPoint);
    EXPECT_EQ(messages.back(), "当前不是编辑模式！");
    EXPECT_EQ(FileState(), -1);
    WorkspaceSession::Instance().editMode = true;
}

TEST_F(CorrectionsJourney, TheListPaintsHeadersRowsAndTheSelection)
{
    OpenCorrections();
    AddWithStyle(CMuODE::kAddLine, 0);
    PlaceVertices({{0, 0}, {50000, 50000}});
    AddWithStyle(CMuODE::kAddPoint, 0, "A");
    PlaceVertices({{0, 0}});
    TapCorrectionRow(1);
    OnNextDialog<CDlgSetGroup>([](CDlgSetGroup& dialog) {
        dialog.Item<QLineEdit>(CDlgSetGroup::kGroupEdit)->setText(QStringLiteral("G"));
        static_cast<QDialog&>(dialog).accept();
    });
    TapTool(CMuODE::kGroup);
    ASSERT_EQ(g_correctionRecords.records.size(), 4U);  // G, the point, 未分组, the line
    TapCorrectionRow(1);
    host.Layout();

    const auto pixels = Paint();
    pixels->Save("corrections_list");
    const RectF& list = List().frame;
    const float row = COverlayList::kRowHeightMm * kPixelsPerMm;
    EXPECT_FLOAT_EQ(row, 50.0f);
    // Probes at the right edge of each row's lower band, clear of the texts.
    const auto probe = [&](int index) {
        return pixels->At(static_cast<int>(list.right) - 3, static_cast<int>(list.top + row * index + row * 0.9f));
    };
    const Rgba header = probe(0);
    EXPECT_EQ(header, (Rgba{75, 73, 59, 255}));
    const Rgba selected = probe(1);
    EXPECT_GT(selected.b, 200) << "the selected row is blue";
    EXPECT_GT(selected.b, selected.r + 100);
    const Rgba plain = probe(3);
    EXPECT_LT(plain.b, 100) << "an unselected row keeps the list's colour";
    EXPECT_EQ(probe(2), header);
}

TEST_F(CorrectionsJourney, ASecondUserReceivesTheCorrectionsThroughASynchronisation)
{
    OpenCorrections();
    AddWithStyle(CMuODE::kAddArea, 0);
    PlaceVertices({{0, 0}, {10000, 0}, {10000, 10000}});
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_EQ(messages.back(), "同步成功！");

    Client other(kDeviceB);
    ASSERT_EQ(other.State(kCorrectionFileName), NotDownloaded);
    ASSERT_TRUE(other.session.StartDownload(kCorrectionFileName, 0));
    ASSERT_TRUE(DrainTasks());
    ASSERT_EQ(other.State(kCorrectionFileName), InSync);
    // The second user's copy reads back as the first user's corrections.
    EXPECT_EQ(other.ReadDataFile(kCorrectionFileName), workspace.ReadDataFile(kCorrectionFileName));
}

}  // namespace
}  // namespace Tavrik::test
