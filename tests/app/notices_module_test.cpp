// The notices module driven as a user drives it, in edit mode on the stand-in's workspace: notices
// added through the notice dialog (names unique regardless of ASCII case, blanks refused), their
// geometry begun in append mode with the drawing tool of an area, the name and text changed (a
// notice keeps its own name), moved and deleted, each written only after the workspace file was
// marked changed; the 15 mm rows with their Ctrl and Shift selection; and a second user who
// receives the notices through a synchronisation.
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/dialogs/dlg_announce.h"
#include "app/dialogs/dlg_obj_editor.h"
#include "app/layers/obj_lyr.h"
#include "app/modules/mu_announce.h"
#include "app/panel/announce_list.h"
#include "overlays/announce_store.h"
#include "tests/app/workspace_panel_fixture.h"

namespace Tavrik::test {
namespace {

constexpr std::uint32_t kCtrl = uiHost::kControl;
constexpr std::uint32_t kShift = uiHost::kShift;

class NoticesJourney : public TopModuleJourney {
protected:
    NoticesJourney() { g_objEditor = &editor; }
    ~NoticesJourney() override
    {
        g_objEditor = nullptr;
        ClearAnnounceList();
        g_geometryEditState.Reset();
    }

    // The workspace open, editing begun, the notices tab shown.
    void OpenNotices()
    {
        OpenWorkspace();
        AddOverlayList(host, kNoticeListId, std::make_unique<CAnnounceList>());
        top->noticesModule = std::make_unique<CMuAnnounce>(&host);
        BeginEditing({{kUser, kPassword}});
        ASSERT_TRUE(WorkspaceSession::Instance().editMode);
        DrainTasks();
        TapBar(Tabs(), CMuTop::kNotices);
        ASSERT_EQ(top->currentModule, CMuTop::kNotices);
    }

    CMuAnnounce& Module() { return *static_cast<CMuAnnounce*>(top->noticesModule.get()); }
    CAnnounceList& List() { return *Module().List(); }
    const std::set<std::int32_t>& Selected() { return List().Model().selection.Ids(); }

    // Types into the notice dialog when it is up and presses OK; a dialog still open after OK
    // (a refused text) is cancelled, its message kept. `tool` is the drawing tool's radio.
    void AnswerDialog(const QString& name, const QString& content, int tool = CDlgAnnounce::kPolygonRadio)
    {
        QTimer::singleShot(0, [=, this] {
            auto* dialog = dynamic_cast<CDlgAnnounce*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            dialogToolsShown = dialog->GetDlgItem(CDlgAnnounce::kRectangleRadio)->isVisible();
            presetName = dialog->Item<QLineEdit>(CDlgAnnounce::kNameEdit)->text();
            dialog->Item<QLineEdit>(CDlgAnnounce::kNameEdit)->setText(name);
            dialog->Item<QLineEdit>(CDlgAnnounce::kContentEdit)->setText(content);
            dialog->Item<QRadioButton>(tool)->setChecked(true);
            static_cast<QDialog*>(dialog)->accept();
            if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
        });
    }
    void Add(CMuAnnounce::Tool tool, const QString& name, const QString& content,
             int drawTool = CDlgAnnounce::kPolygonRadio)
    {
        AnswerDialog(name, content, drawTool);
        TapTool(tool);
    }

    // Where the chart window puts the taps while the new notice takes vertices.
    void PlaceVertices(const std::vector<IntPoint>& vertices)
    {
        ASSERT_TRUE(g_geometryEditState.active);
        ASSERT_TRUE(SaveAnnounceGeometry(g_geometryEditState.recordId, vertices));
    }

    // A tap on the middle of row `index` of the notices list.
    void TapNoticeRow(std::int32_t index, std::uint32_t held = 0)
    {
        const RectF& list = List().frame;
        const float rowHeight = CAnnounceList::kNoticeRowHeightMm * kPixelsPerMm;
        Tap((list.left + list.right) / 2, list.top + rowHeight * (static_cast<float>(index) + 0.5f), held);
    }

    int FileState()
    {
        WorkspaceFileEntry entry;
        return WorkspaceSession::Instance().LookupFile(kAnnounceFileName, entry) ? entry.state : -1;
    }

    CDlgObjEditor editor;
    bool dialogToolsShown = false;
    QString presetName;
};

TEST_F(NoticesJourney, AddEditMoveAndDeleteAsAUserDoes)
{
    OpenNotices();
    EXPECT_EQ(FileState(), -1);
    auto* hint = dynamic_cast<CNoDataList*>(host.FindView(kNoDataId));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text, u"还没有通告，请添加");

    // A point: the file is created and marked before anything is written; the new notice is
    // selected and takes its vertex in append mode.
    Add(CMuAnnounce::kAddPoint, QStringLiteral("浅滩 Buoy"), QStringLiteral("注意避让"));
    EXPECT_FALSE(dialogToolsShown) << "only an area offers the drawing tools";
    ASSERT_EQ(g_announceRecords.records.size(), 1U);
    const AnnounceRecord& point = *g_announceRecords.records[0];
    EXPECT_EQ(FileState(), Added);
    EXPECT_EQ(point.name, "浅滩 Buoy");
    EXPECT_EQ(point.content, "注意避让");
    EXPECT_EQ(point.kind, kKindPoint);
    EXPECT_EQ(Selected(), std::set<std::int32_t>{point.id});
    EXPECT_TRUE(g_geometryEditState.active);
    EXPECT_EQ(g_geometryEditState.recordId, point.id);
    EXPECT_EQ(g_geometryEditState.mode, kEditModeAppend);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(hint->text.empty());
    PlaceVertices({{100000, 200000}});

    // The same name in other ASCII case is taken; blanks are refused by the dialog itself.
    Add(CMuAnnounce::kAddLine, QStringLiteral("浅滩 BUOY"), QStringLiteral("x"));
    EXPECT_EQ(messages.back(), "通告名称不能重复！");
    Add(CMuAnnounce::kAddLine, QStringLiteral("  "), QStringLiteral("x"));
    EXPECT_EQ(messages.back(), "通告名称不允许为空！");
    Add(CMuAnnounce::kAddLine, QStringLiteral("航道"), QStringLiteral(" \t"));
    EXPECT_EQ(messages.back(), "通告内容不允许为空！");
    ASSERT_EQ(g_announceRecords.records.size(), 1U);

    // An area drawn as a rectangle or a circle: the edit state carries the tool, the store kind 3.
    Add(CMuAnnounce::kAddArea, QStringLiteral("锚地"), QStringLiteral("禁止抛锚"), CDlgAnnounce::kRectangleRadio);
    EXPECT_TRUE(dialogToolsShown);
    EXPECT_EQ(g_geometryEditState.kind, kEditKindRectangle);
    EXPECT_EQ(g_announceRecords.records.back()->kind, kKindArea);
    Add(CMuAnnounce::kAddArea, QStringLiteral("圆区"), QStringLiteral("施工"), CDlgAnnounce::kCircleRadio);
    EXPECT_EQ(g_geometryEditState.kind, kEditKindCircle);
    Add(CMuAnnounce::kAddLine, QStringLiteral("航道"), QStringLiteral("疏浚"));
    EXPECT_EQ(g_geometryEditState.kind, kKindLine);
    PlaceVertices({{0, 0}, {50000, 50000}});
    ASSERT_EQ(g_announceRecords.records.size(), 4U);

    // Changing only the text of one notice keeps its own name.
    TapNoticeRow(0);
    messages.clear();
    AnswerDialog(QStringLiteral("浅滩 Buoy"), QStringLiteral("已移除"));
    TapTool(CMuAnnounce::kEditText);
    EXPECT_EQ(presetName, QStringLiteral("浅滩 Buoy"));
    EXPECT_EQ(g_announceRecords.records[0]->content, "已移除");
    EXPECT_GT(g_announceRecords.records[0]->lastModified, 0);
    EXPECT_TRUE(messages.empty()) << messages.front();
    // Another notice's name is refused.
    AnswerDialog(QStringLiteral("航道"), QStringLiteral("x"));
    TapTool(CMuAnnounce::kEditText);
    EXPECT_EQ(messages.back(), "通告名称不能重复！");
    EXPECT_EQ(g_announceRecords.records[0]->name, "浅滩 Buoy");

    // Two areas take one name and text; a point and a line cannot be changed together.
    TapNoticeRow(1);
    TapNoticeRow(2, kCtrl);
    AnswerDialog(QStringLiteral("作业区"), QStringLiteral("夜间施工"));
    TapTool(CMuAnnounce::kEditText);
    EXPECT_TRUE(presetName.isEmpty()) << "different names give no preset";
    EXPECT_EQ(g_announceRecords.records[1]->name, "作业区");
    EXPECT_EQ(g_announceRecords.records[2]->content, "夜间施工");
    TapNoticeRow(0);
    TapNoticeRow(3, kCtrl);
    TapTool(CMuAnnounce::kEditText);
    EXPECT_EQ(messages.back(), "不能同时编辑多个通告！");

    // Moving the line up; the selection follows it.
    const std::int32_t line = g_announceRecords.records[3]->id;
    TapNoticeRow(3);
    TapTool(CMuAnnounce::kMoveUp);
    EXPECT_EQ(g_announceRecords.records[2]->id, line);
    EXPECT_EQ(Selected(), std::set<std::int32_t>{line});

    // Shift from row 0 to row 2, then delete the three with the number between the quotes.
    TapNoticeRow(0);
    TapNoticeRow(2, kShift);
    EXPECT_EQ(Selected().size(), 3U);
    TapTool(CMuAnnounce::kDelete);
    EXPECT_EQ(messages.back(), "确实要删除选择的\"3\"个通告吗？");
    ASSERT_EQ(g_announceRecords.records.size(), 1U);
    EXPECT_TRUE(Selected().empty());

    // What is on disk is what the list shows.
    OverlayList<AnnounceRecord> reread;
    LoadAnnounceList(reread);
    ASSERT_EQ(reread.records.size(), 1U);
    EXPECT_EQ(reread.records[0]->name, "作业区");
}

TEST_F(NoticesJourney, CommandsOutsideEditModeAndWithoutSelectionAreRefused)
{
    OpenNotices();
    for (auto [tool, message] : std::vector<std::pair<CMuAnnounce::Tool, const char*>>{
             {CMuAnnounce::kDelete, "请选择要删除的通告！"},
             {CMuAnnounce::kEditText, "请选择要设置的通告！"},
             {CMuAnnounce::kEditGeometry, "请选择要编辑的一个通告！"},
             {CMuAnnounce::kMoveUp, "请选择要移动的的物标！"}}) {
        TapTool(tool);
        EXPECT_EQ(messages.back(), message);
    }
    WorkspaceSession::Instance().editMode = false;
    TapTool(CMuAnnounce::kAddPoint);
    EXPECT_EQ(messages.back(), "当前不是编辑模式！");
    EXPECT_EQ(FileState(), -1);
    WorkspaceSession::Instance().editMode = true;
}

TEST_F(NoticesJourney, TheListPaintsFifteenMillimetreRowsAndTheSelection)
{
    OpenNotices();
    for (const char* name : {"一号", "二号", "三号"}) {
        Add(CMuAnnounce::kAddPoint, QString::fromUtf8(name), QStringLiteral("内容"));
        PlaceVertices({{0, 0}});
    }
    TapNoticeRow(1);
    host.Layout();

    const auto pixels = Paint();
    pixels->Save("notices_list");
    const RectF& list = List().frame;
    const float row = CAnnounceList::kNoticeRowHeightMm * kPixelsPerMm;
    EXPECT_FLOAT_EQ(row, 75.0f);
    // Probes at the right edge of each row's middle band, clear of the texts and the lines.
    const auto probe = [&](int index) {
        return pixels->At(static_cast<int>(list.right) - 3, static_cast<int>(list.top + row * index + row * 0.5f));
    };
    const Rgba selected = probe(1);
    EXPECT_GT(selected.b, 200) << "the selected row is blue";
    EXPECT_GT(selected.b, selected.r + 100);
    for (int plain : {0, 2}) EXPECT_LT(probe(plain).b, 100) << "row " << plain << " keeps the list's colour";
    // Nothing is hit below the last row.
    TapNoticeRow(3);
    EXPECT_EQ(Selected().size(), 1U);
}

// A name or content wider than its row is drawn from its start in its own font, as far as the
// row shows it: the first words look exactly as those of a short text that they begin, neither
// drawn smaller nor with the middle left out.
TEST_F(NoticesJourney, LongNamesAndContentsAreDrawnAtTheListsSizesFromTheirStart)
{
    OpenNotices();
    const QString name = QStringLiteral("Trip to Schoodic");
    const QString content = QStringLiteral("Data buoy AN off station");
    Add(CMuAnnounce::kAddPoint, name, content);
    PlaceVertices({{0, 0}});
    Add(CMuAnnounce::kAddPoint, name + QStringLiteral(" Woods Campground by the long way round - Day 2"),
        content + QStringLiteral(" until the end of the season, mariners are asked to keep clear"));
    PlaceVertices({{0, 0}});
    List().Model().selection.Clear();
    host.Layout();
    const auto pixels = Paint();
    pixels->Save("notices_list_long_texts");

    // The name in 3.159 mm, the content in 3.51 mm; the name's height parts the bands.
    Tavrik::testing::PixelCanvas measure(8, 8);
    measure.canvas.SetFont(u"", 3.159f * kPixelsPerMm, false, false);
    const RectF nameBox = measure.canvas.MeasureText(0, 0, name.toStdU16String());
    measure.canvas.SetFont(u"", 3.51f * kPixelsPerMm, false, false);
    const float contentWidth = measure.canvas.MeasureText(0, 0, content.toStdU16String()).Width();
    const int startWidth = static_cast<int>(std::min(nameBox.Width(), contentWidth));
    const RectF& list = List().frame;
    const int row = static_cast<int>(CAnnounceList::kNoticeRowHeightMm * kPixelsPerMm);
    const int textLeft = static_cast<int>(list.left + 0.2f * list.Width() + kPixelsPerMm);
    // As far as the short texts reach in the row, in the name's and the content's bands of each
    // row, above the time's.
    const int right = std::min(textLeft + startWidth, static_cast<int>(list.right)) - 2;
    const int top = static_cast<int>(list.top) + 2;
    const int bottom = static_cast<int>(list.top) + row - static_cast<int>(nameBox.Height()) - 1;
    const BoxComparison rows = CompareWithBoxBelow(*pixels, textLeft, right, top, bottom, row);
    EXPECT_GT(rows.inked, 200) << "the name and the content are drawn";
    EXPECT_EQ(rows.differing, 0);
}

TEST_F(NoticesJourney, ASecondUserReceivesTheNoticesThroughASynchronisation)
{
    OpenNotices();
    Add(CMuAnnounce::kAddArea, QStringLiteral("锚地"), QStringLiteral("禁止抛锚"));
    PlaceVertices({{0, 0}, {10000, 0}, {10000, 10000}});
    EXPECT_EQ(FileState(), Added);
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_EQ(messages.back(), "同步成功！");

    Client other(kDeviceB);
    ASSERT_EQ(other.State(kAnnounceFileName), NotDownloaded);
    ASSERT_TRUE(other.session.StartDownload(kAnnounceFileName, 0));
    ASSERT_TRUE(DrainTasks());
    ASSERT_EQ(other.State(kAnnounceFileName), InSync);
    EXPECT_EQ(other.ReadDataFile(kAnnounceFileName), workspace.ReadDataFile(kAnnounceFileName));
}

}  // namespace
}  // namespace Tavrik::test
