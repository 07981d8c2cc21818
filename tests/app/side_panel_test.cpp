// The side panel as the user drives it: the views laid out by the panel's millimetres, the chart
// list in draw order with its checks, taps with Ctrl and Shift, the tools on the checked charts,
// and the panel's pixels.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QLineEdit>

#include "app/dialogs/dlg_ref.h"
#include "app/dialogs/dlg_scale_range.h"
#include "platform/resources.h"

#include "app/chart_window/scale_and_pos.h"
#include "app/panel/fit_list.h"
#include "app/panel/no_data_list.h"
#include "tests/app/panel_fixture.h"
#include "ui/toolkit/ui_scroll_bar.h"

namespace Tavrik::test {
namespace {

using PanelLayout = PanelTest;
using ChartList = PanelTest;
using ChartTools = PanelTest;

// The fixture tests first call Open with a catalogue, then tap rows, tools or tabs. They read the
// outcome from view frames, the checked names, the recorded messages, the global chart library, or
// a second ChartLibrary loaded from the data folder. Row numbers in the taps count the sorted
// list, not this array: 0 is US3DE01M, 1 US4MD81M, 2 US5MD22M and 3 HARBOUR_NOTES, while the base
// map "world" has no row. Views without a need for the whole panel, and the plain text helpers,
// are tested without the fixture.
const std::vector<CatalogChart> kCharts{
    {"US5MD22M", kCellKindOec, 20000}, {"US3DE01M", kCellKindOec, 180000}, {"HARBOUR_NOTES", kCellKindOde, 1000},
    {"US4MD81M", kCellKindOec, 40000}, {"world", kCellKindOde, 100000000}};

TEST_F(PanelLayout, ViewsStandWhereThePanelsMillimetresPutThem)
{
    Open(kCharts);
    const float mm = kPixelsPerMm;
    const RectF& tabs = Tabs().frame;
    const RectF& commands = Commands().frame;
    EXPECT_FLOAT_EQ(tabs.left, 5 * mm);
    EXPECT_FLOAT_EQ(tabs.top, 5 * mm);
    EXPECT_FLOAT_EQ(tabs.Height(), 8 * mm);
    EXPECT_FLOAT_EQ(commands.right, kWidth - 5 * mm);
    EXPECT_FLOAT_EQ(commands.top, 5 * mm);
    EXPECT_FLOAT_EQ(commands.Height(), 8 * mm);
    // The command bar is anchored to the right margin, so its left edge depends on its width; it
    // must still clear the tabs.
    EXPECT_GT(commands.left, tabs.right);

    const RectF& tools = Tools().frame;
    EXPECT_FLOAT_EQ(tools.left, tabs.left);
    EXPECT_FLOAT_EQ(tools.Width(), tabs.Width());
    EXPECT_FLOAT_EQ(tools.top, tabs.bottom + 1 * mm);
    EXPECT_EQ(Tools().ToolCount(), 12U);
    // Every tool lies within the width of the tabs, rows below rows.
    for (const auto* item : Tools().items) EXPECT_LE(item->frame.right, tabs.Width() + 0.5f);

    const RectF& cells = Cells().frame;
    EXPECT_FLOAT_EQ(cells.left, tabs.left);
    EXPECT_FLOAT_EQ(cells.top, tools.bottom + 1 * mm);
    EXPECT_FLOAT_EQ(cells.bottom, kHeight - 5 * mm);
    // An upper bound, not an equality: a list too long for its scroll bar ends at the bar instead
    // of under it.
    EXPECT_LE(cells.right, tabs.right);
    // The chart list and the placeholder take turns: with charts the list is normal and the
    // placeholder inert, and an empty catalogue swaps the two.
    EXPECT_EQ(Cells().state, kViewNormal);
    EXPECT_EQ(host.FindView(kNoDataId)->state, kViewInert);
}

TEST_F(ChartList, RowsInDrawOrderWithoutTheBaseMap)
{
    Open(kCharts);
    // Larger scale denominators come first: 180000, 40000, 20000, then 1000. The catalogue was
    // given as 20000, 180000, 1000, 40000, so rows in insertion order would fail.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"US3DE01M", "US4MD81M", "US5MD22M", "HARBOUR_NOTES"}));
    EXPECT_TRUE(Rows()[3].auxiliary);
}

TEST(ChartListNames, ALongNameEndsInDotsWithinItsField)
{
    // Ten units for each character replaces a real font, so the expected cuts can be worked out by
    // hand.
    const auto width = [](const std::u16string& text) { return 10.0f * static_cast<float>(text.size()); };
    // Eight characters take exactly 80, and an exact fit is not shortened.
    EXPECT_EQ(FitWithEllipsis(u"US5MD22M", 80, width), u"US5MD22M");
    // Twelve characters need 120. The dots take 30 of the 80, which leaves 50 for five letters.
    EXPECT_EQ(FitWithEllipsis(u"US5MD22M_LONG", 80, width), u"US5MD...");
    // After the dots only 5 units remain, too little for one letter.
    EXPECT_EQ(FitWithEllipsis(u"ABCDEF", 35, width), u"...");
    // The dots are kept whole even where they alone, at 30, overrun a field of 10.
    EXPECT_EQ(FitWithEllipsis(u"ABCDEF", 10, width), u"...");
}

TEST(ScaleReadout, TheEquatorScaleOfTheView)
{
    // The arguments act as pixels per metre and millimetres per pixel: a metre covers 0.1 * 0.2 =
    // 0.02 mm, and 1000 / 0.02 = 50000. As 0.2f lies slightly above 0.2, the quotient in doubles
    // falls just short of 50000, so cutting off the fraction would show 49999.
    EXPECT_EQ(ScaleReadout(0.1, 0.2f), u"1 : 50000");
    EXPECT_EQ(ScaleReadout(1.0 / 3, 0.25f), u"1 : 12000");
}

TEST_F(ChartList, AnEmptyCatalogueShowsThePlaceholder)
{
    // A catalogue with nothing but the base map counts as empty, because the base map is not
    // listed.
    Open({{"world", kCellKindOde, 100000000}});
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Cells().state, kViewInert);
    auto* placeholder = dynamic_cast<CNoDataList*>(host.FindView(kNoDataId));
    EXPECT_EQ(placeholder->state, kViewNormal);
    EXPECT_EQ(placeholder->text, u"还没有海图，请导入");
}

TEST_F(ChartList, TapsWithCtrlAndShiftCheckRowsAndMarkTheScrollBar)
{
    Open(kCharts);
    TapRow(1);
    EXPECT_EQ(Checked(), (std::set<std::string>{"US4MD81M"}));
    // Shift checks the whole run from the row tapped before, 1, through 3, both ends included.
    TapRow(3, uiHost::kShift);
    EXPECT_EQ(Checked(), (std::set<std::string>{"US4MD81M", "US5MD22M", "HARBOUR_NOTES"}));
    // Ctrl toggles the tapped row alone: row 2 was checked, so it is cleared and its neighbours
    // stay.
    TapRow(2, uiHost::kControl);
    EXPECT_EQ(Checked(), (std::set<std::string>{"US4MD81M", "HARBOUR_NOTES"}));
    auto* bar = dynamic_cast<uiScrollBar*>(host.FindView(kListScrollBarId));
    ASSERT_NE(bar, nullptr);
    // The bar marks rows by index, so 1 and 3 must be the positions of the two names checked
    // above.
    EXPECT_EQ(bar->markedRows, (std::set<std::uint32_t>{1, 3}));
    // A tap without a key replaces the whole selection instead of adding to it.
    TapRow(0);
    EXPECT_EQ(Checked(), (std::set<std::string>{"US3DE01M"}));
}

TEST_F(ChartTools, CheckAllAndInvert)
{
    Open(kCharts);
    TapRow(1);
    // Inverting {1} over the four listed rows gives {0, 2, 3}. The base map has no row, so neither
    // this nor checking all can select it for deletion.
    TapTool(CMuChart::kInvert);
    EXPECT_EQ(Cells().Model().SelectedRows(), (std::set<std::uint32_t>{0, 2, 3}));
    TapTool(CMuChart::kCheckAll);
    EXPECT_EQ(Cells().Model().SelectedRows(), (std::set<std::uint32_t>{0, 1, 2, 3}));
}

// Check a chart, switch to another module and back, Ctrl-tap another chart and delete: only the
// chart checked last loses its file, entry and record.
TEST_F(ChartTools, DeleteAfterAModuleSwitchDeletesOnlyTheChartCheckedAfterIt)
{
    Open(kCharts);
    TapRow(0);
    TapBar(Tabs(), CMuTop::kCorrections);
    EXPECT_EQ(top->currentModule, CMuTop::kCorrections);
    EXPECT_EQ(Cells().state, kViewInert);
    TapBar(Tabs(), CMuTop::kCharts);
    // Ctrl adds to whatever is checked, so a check on row 0 that survived the module switch would
    // show up here as a second name.
    TapRow(3, uiHost::kControl);
    ASSERT_EQ(Checked(), (std::set<std::string>{"HARBOUR_NOTES"}));

    TapTool(CMuChart::kDelete);
    // The question and the outcome are read by index below, so the test must stop here if either
    // is absent.
    ASSERT_GE(messages.size(), 2U);
    EXPECT_EQ(messages[0], "确实要删除选择的\"1\"幅海图吗？");
    EXPECT_EQ(messages[1], "删除成功！");
    EXPECT_FALSE(workspace.HasDataFile("HARBOUR_NOTES.ode"));
    for (const char* kept : {"US5MD22M.oec", "US3DE01M.oec", "US4MD81M.oec", "world.ode"}) EXPECT_TRUE(workspace.HasDataFile(kept)) << kept;
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"US3DE01M", "US4MD81M", "US5MD22M"}));
    EXPECT_TRUE(Checked().empty());
    // A second library reads the catalogue back from the data folder, which shows that the
    // deletion was saved and not just made in memory.
    ChartLibrary saved;
    saved.SetFolder(WorkspaceSession::Instance().DataFolder());
    ASSERT_TRUE(saved.LoadCatalog());
    EXPECT_FALSE(saved.HasCell("HARBOUR_NOTES"));
    EXPECT_TRUE(saved.HasCell("US3DE01M"));
}

TEST_F(ChartTools, DeleteAsksAndGuards)
{
    Open(kCharts);
    TapTool(CMuChart::kDelete);
    EXPECT_EQ(messages.back(), "请选中要删除的海图！");
    TapRow(0);
    TapRow(1, uiHost::kControl);
    // With the answer no, the question still names both charts but their files must stay.
    answerYes = false;
    TapTool(CMuChart::kDelete);
    EXPECT_EQ(messages.back(), "确实要删除选择的\"2\"幅海图吗？");
    EXPECT_TRUE(workspace.HasDataFile("US3DE01M.oec"));
    // Rows 0 and 1 are still checked, so this message in place of the question shows that the
    // pending refresh is tested before the user is asked.
    WorkspaceSession::Instance().refreshPending = true;
    TapTool(CMuChart::kDelete);
    EXPECT_EQ(messages.back(), "当前未获取最新文件列表，请稍等！");
    // refreshPending stays set on purpose: with both conditions true, the edit mode message must
    // win, which fixes the order of the two guards.
    WorkspaceSession::Instance().editMode = false;
    TapTool(CMuChart::kDelete);
    EXPECT_EQ(messages.back(), "当前不是编辑模式！");
    EXPECT_EQ(RowNames().size(), 4U);
}

TEST_F(ChartTools, TheBaseMapCaptionFollowsTheWorkspace)
{
    Open(kCharts);
    // The caption is brought up to date by UpdatePanel, so the test calls it before each reading
    // of the caption.
    top->UpdatePanel();
    EXPECT_EQ(Tools().Caption(CMuChart::kBaseMap), u"删除底图");
    // One button serves both ways: with "world" in the catalogue it deletes the base map, without
    // it the same tap adds one.
    TapTool(CMuChart::kBaseMap);
    EXPECT_EQ(messages[0], "确实要删除底图吗？");
    EXPECT_EQ(messages[1], "删除成功！");
    EXPECT_FALSE(workspace.HasDataFile("world.ode"));
    EXPECT_FALSE(GetChartLibrary().HasCell("world"));
    top->UpdatePanel();
    EXPECT_EQ(Tools().Caption(CMuChart::kBaseMap), u"添加底图");
}

TEST_F(ChartTools, TheScaleRangeOfTheCheckedChartsIsSavedInTheCatalogue)
{
    Open(kCharts);
    TapTool(CMuChart::kScaleRange);
    EXPECT_EQ(messages.back(), "请选中要设置比例尺范围的海图！");
    // Rows in draw order: US3DE01M, US4MD81M, US5MD22M, HARBOUR_NOTES.
    TapRow(0);
    TapRow(2, uiHost::kControl);
    // The dialog is not modal: TapTool returns while it is open, and the test then works its
    // fields through the module's pointer.
    TapTool(CMuChart::kScaleRange);
    CDlgScaleRange* dialog = top->chartModule.scaleRangeDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The last checked name in byte order gives the dialog its values.
    EXPECT_EQ(dialog->Item<QLineEdit>(CDlgScaleRange::kMinimumEdit)->text().toUInt(),
              static_cast<unsigned>(GetChartLibrary().FindEntry("US5MD22M")->scaleMin));
    messages.clear();
    // The fields hold denominators, so the minimum scale is the larger number. 5000 as minimum and
    // 60000 as maximum would mean 1:5000 is smaller than 1:60000, and the dialog refuses it and
    // stays open.
    dialog->Item<QLineEdit>(CDlgScaleRange::kMinimumEdit)->setText("5000");
    dialog->Item<QLineEdit>(CDlgScaleRange::kMaximumEdit)->setText("60000");
    QTest::mouseClick(dialog->Item<QAbstractButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(messages, std::vector<std::string>{"最小比例尺的值不能小于最大比例尺，\r值越大表示的比例尺越小！"});
    EXPECT_TRUE(dialog->isVisible());
    dialog->Item<QLineEdit>(CDlgScaleRange::kMinimumEdit)->setText("90000");
    dialog->Item<QLineEdit>(CDlgScaleRange::kMaximumEdit)->setText("3000");
    QTest::mouseClick(dialog->Item<QAbstractButton>(IDOK), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    ChartLibrary saved;
    saved.SetFolder(WorkspaceSession::Instance().DataFolder());
    ASSERT_TRUE(saved.LoadCatalog());
    for (const char* name : {"US3DE01M", "US5MD22M"}) {
        EXPECT_EQ(saved.FindEntry(name)->scaleMin, 90000) << name;
        EXPECT_EQ(saved.FindEntry(name)->scaleMax, 3000) << name;
    }
    // US4MD81M lies between the two checked rows but was not checked itself, so its range must
    // stay at 0.
    EXPECT_EQ(saved.FindEntry("US4MD81M")->scaleMin, 0);
    WorkspaceFileEntry catalogue;
    ASSERT_TRUE(WorkspaceSession::Instance().LookupFile("cells.cat", catalogue));
    EXPECT_EQ(catalogue.state, Modified) << "the catalogue goes up at the next synchronisation";
}

// Answers the projection chooser with `index` (-1 cancels) whenever it runs; counts its runs.
class ProjectionAnswer {
public:
    explicit ProjectionAnswer(int index)
    {
        // The chooser runs its own event loop inside TapTool, so the test cannot act until it
        // closes; a timer still fires in that loop. The connection ends with timer_, a member, so
        // the captured `this` does not outlive the object.
        QObject::connect(&timer_, &QTimer::timeout, [this, index] {
            // Ticks that find no modal window, or one of another type, do nothing and are not
            // counted as runs.
            auto* chooser = dynamic_cast<CDlgRef*>(QApplication::activeModalWidget());
            if (chooser == nullptr) return;
            ++runs;
            if (index < 0) {
                static_cast<QDialog*>(chooser)->reject();
                return;
            }
            chooser->Item<QComboBox>(CDlgRef::kProjectionCombo)->setCurrentIndex(index);
            static_cast<QDialog*>(chooser)->accept();
        });
        // The timer repeats until the object is destroyed, so one object would answer several
        // choosers in turn.
        timer_.start(10);
    }
    int runs = 0;

private:
    QTimer timer_;
};

// A file that cannot be opened gives an empty string, not an error, so callers must rule out empty
// expected bytes themselves.
std::string DataFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ResourceBytes(const char* name)
{
    const auto bytes = FindResource(name);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(ChartTools, TheBaseMapOnAnEmptyCatalogueTakesTheChosenProjection)
{
    Open({});
    const std::string worldFile = WorkspaceSession::Instance().LocalPath("world.ode");
    {
        // The block ends this answerer before the next one starts. Were both alive, the cancelling
        // one could close the chooser that the second is meant to accept.
        ProjectionAnswer cancel(-1);
        TapTool(CMuChart::kBaseMap);
        EXPECT_EQ(cancel.runs, 1);
    }
    EXPECT_EQ(messages, std::vector<std::string>{"确实要添加底图吗？"}) << "cancelling the chooser adds nothing and says nothing";
    EXPECT_FALSE(std::filesystem::exists(worldFile));
    EXPECT_TRUE(GetChartLibrary().Entries().empty());

    messages.clear();
    {
        ProjectionAnswer sphere(CDlgRef::kSphere);
        TapTool(CMuChart::kBaseMap);
        EXPECT_EQ(sphere.runs, 1);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"确实要添加底图吗？", "添加成功！"}));
    EXPECT_EQ(GetChartLibrary().ProjectionFlag(), kProjectionSphere);
    // An empty resource would equal the empty text that a missing file yields, and the comparison
    // below would then prove nothing.
    ASSERT_FALSE(ResourceBytes("IDR_TAVRIK_WEB").empty());
    // The projection also picks the map data: the sphere gets this resource, while a catalogue on
    // the ellipsoid gets IDR_TAVRIK_WORLD.
    EXPECT_EQ(DataFileBytes(worldFile), ResourceBytes("IDR_TAVRIK_WEB"));
    // The saved catalogue holds the base map on the sphere.
    ChartLibrary saved;
    saved.SetFolder(WorkspaceSession::Instance().DataFolder());
    ASSERT_TRUE(saved.LoadCatalog());
    EXPECT_TRUE(saved.HasCell("world"));
    EXPECT_EQ(saved.ProjectionFlag(), kProjectionSphere);
    top->UpdatePanel();
    EXPECT_EQ(Tools().Caption(CMuChart::kBaseMap), u"删除底图");

    messages.clear();
    // Deleting must not open the chooser. No ProjectionAnswer is alive here, so nothing would
    // close one.
    TapTool(CMuChart::kBaseMap);
    EXPECT_EQ(messages, (std::vector<std::string>{"确实要删除底图吗？", "删除成功！"}));
    EXPECT_FALSE(std::filesystem::exists(worldFile));
    EXPECT_FALSE(GetChartLibrary().HasCell("world"));
}

TEST_F(ChartTools, TheBaseMapBesideChartsKeepsTheCataloguesProjection)
{
    Open({{"US5MD22M", kCellKindOec, 20000}});
    // This answerer is expected to stay idle. If the chooser did open, it would be answered and
    // counted, so the test would fail instead of hanging.
    ProjectionAnswer any(CDlgRef::kSphere);
    TapTool(CMuChart::kBaseMap);
    EXPECT_EQ(any.runs, 0) << "a catalogue with charts is not asked";
    EXPECT_EQ(messages.back(), "添加成功！");
    EXPECT_EQ(GetChartLibrary().ProjectionFlag(), kProjectionEllipsoid);
    EXPECT_EQ(DataFileBytes(WorkspaceSession::Instance().LocalPath("world.ode")), ResourceBytes("IDR_TAVRIK_WORLD"));
    EXPECT_TRUE(GetChartLibrary().HasCell("US5MD22M"));
    EXPECT_TRUE(GetChartLibrary().HasCell("world"));
}

TEST_F(PanelLayout, PaintedPanelShowsTheCheckedRowAndTheSelectedTab)
{
    Open(kCharts);
    TapRow(1);
    top->UpdatePanel();
    auto pixels = Paint();
    const std::string png = (std::filesystem::temp_directory_path() / "tavrik-side-panel.png").string();
    if (std::getenv("TAVRIK_KEEP_PICTURES") != nullptr) pixels->image.SavePng(png);
    const RectF& cells = Cells().frame;
    // Multiples of the row height pick the rows: 1.5 is the middle of row 1, the checked one, and
    // 2.5 the middle of row 2.
    const float row = CCellList::kRowHeightMm * kPixelsPerMm;
    const auto at = [&](float x, float y) { return pixels->At(static_cast<int>(x), static_cast<int>(y)); };
    // The checked row is selected blue over the chart; an unchecked one the list's olive grey.
    const Rgba checked = at(cells.left + 4, cells.top + row * 1.5f);
    const Rgba plain = at(cells.left + 4, cells.top + row * 2.5f);
    EXPECT_GT(checked.b, checked.r + 80);
    EXPECT_LT(std::abs(plain.r - plain.b), 40);
    EXPECT_GT(plain.r, 50);
    // The first tab is selected.
    const RectF& tabs = Tabs().frame;
    const Rgba tab = at(tabs.left + 3, tabs.bottom - 3);
    EXPECT_GT(tab.b, tab.r + 80);
}

// Rows of given widths, as a text bar's model measures its texts.
class RowsOfWidths : public uiListModel {
public:
    explicit RowsOfWidths(std::vector<float> widths) : widths_(std::move(widths)) {}
    std::int32_t RowCount() override { return static_cast<std::int32_t>(widths_.size()); }
    // Only measuring is under test, so the model hands out no row views.
    uiPack* AcquireRow(std::uint32_t) override { return nullptr; }
    void ReleaseRow(std::uint32_t, uiPack*) override {}
    // The index is not checked, so callers must keep it below RowCount. The height is the same for
    // each row and has no part in the expected widths.
    void RowSize(std::uint32_t index, float* width, float* height) override
    {
        *width = widths_[index];
        *height = 40;
    }

private:
    std::vector<float> widths_;
};

TEST(PanelViews, FitListToContentAddsAHorizontalListsRowsAndTakesAVerticalListsWidest)
{
    RowsOfWidths texts({40, 50, 60});
    // Orientation 1 is horizontal: 40 + 50 + 60 = 150, and the fitted width is one pixel more.
    // Orientation 0 is vertical and takes the widest row, 60.
    for (const auto& [orientation, expected] : {std::pair{1, 151.0f}, std::pair{0, 60.0f}}) {
        uiList list;
        list.orientation = orientation;
        list.model = &texts;
        EXPECT_FLOAT_EQ(FitListToContent(list), expected) << "orientation " << orientation;
        ASSERT_NE(list.widthRule, nullptr);
        EXPECT_EQ(list.widthRule->kind, uiRule::kFixed);
        EXPECT_EQ(list.widthRule->unit, kUnitPixels);
        EXPECT_FLOAT_EQ(list.widthRule->size, expected);
        list.model = nullptr;
    }
    uiList empty;
    // A width in millimetres is set first, so that a rule overwritten with pixels would be
    // noticed.
    empty.SetFixedWidth(uiRule::Fixed(kUnitMm, 7));
    EXPECT_EQ(FitListToContent(empty), 0.0f);
    EXPECT_EQ(empty.widthRule->unit, kUnitMm) << "a list without a model keeps its width";
}

// Three equal tool buttons of width w: a width of 2w still holds two in a row (a row wraps
// only when it would exceed the width), a hair less holds one, and a width below one button
// gives every button a row of its own.
TEST_F(PanelLayout, ToolButtonsWrapOnlyWhenARowWouldExceedTheWidth)
{
    Open(kCharts);
    CToolList& tools = Tools();
    tools.SetTools({u"测量", u"测量", u"测量"});
    // 10000 is meant to be wide enough for all three buttons, so the returned height is that of
    // one row and serves as the unit for the cases below.
    const float h = tools.Relayout(10000);
    // The width is read back instead of written down because it depends on the caption; equal
    // captions make the three buttons equally wide.
    const float w = tools.items[0]->widthRule->size;
    ASSERT_GT(w, 0);
    EXPECT_FLOAT_EQ(tools.items[0]->heightRule->size, h) << "one row";

    struct Case {
        float width;
        int rows;
        int firstRowButtons;
    };
    // At 2w the rows hold two and one buttons, so the height is 2h. At 2w - 0.01 the second button
    // no longer fits, which gives three rows. At w / 2 even one button is too wide, yet each still
    // gets a row.
    for (const Case& c : {Case{2 * w, 2, 2}, Case{2 * w - 0.01f, 3, 1}, Case{w / 2, 3, 1}}) {
        EXPECT_FLOAT_EQ(tools.Relayout(c.width), c.rows * h) << c.width;
        EXPECT_FLOAT_EQ(tools.widthRule->size, c.width);
        EXPECT_FLOAT_EQ(tools.heightRule->size, c.rows * h);
        // Relayout's results are read from the size rules above; the frames below are read after
        // the host has laid out the views by those rules.
        host.Layout();
        const RectF& first = tools.items[0]->frame;
        const RectF& second = tools.items[1]->frame;
        const RectF& third = tools.items[2]->frame;
        if (c.firstRowButtons == 2) {
            EXPECT_FLOAT_EQ(second.left, first.right) << c.width;
            EXPECT_FLOAT_EQ(second.top, first.top) << c.width;
        } else {
            EXPECT_FLOAT_EQ(second.left, first.left) << c.width;
            EXPECT_FLOAT_EQ(second.top, first.bottom) << c.width;
        }
        EXPECT_FLOAT_EQ(third.left, first.left) << c.width;
        // The third button starts a row in all three cases: below the first when two share a row,
        // otherwise below the second.
        EXPECT_FLOAT_EQ(third.top, (c.firstRowButtons == 2 ? first : second).bottom) << c.width;
    }
    // Without tools the list must give up its space, not keep the size of the last layout.
    tools.SetTools({});
    EXPECT_FLOAT_EQ(tools.widthRule->size, 0);
    EXPECT_FLOAT_EQ(tools.heightRule->size, 0);
}

// The list's scroll bar runs along the inside of the list area's right edge down to the panel's
// bottom, over the rows that fit beside it. With nothing to scroll it pages nothing, yet it is
// still the view under a tap on its strip: neither the row under it nor the chart below the rows
// takes that tap.
TEST_F(PanelLayout, AScrollBarWithNothingToScrollStillTakesTheTapsOnItsStrip)
{
    Open(kCharts);
    std::vector<PointF> chartTaps;
    // The root's handler plays the chart: it records the taps that no panel view has taken.
    host.root.OnClick = [&chartTaps](uiView&, float x, float y) { chartTaps.push_back({x, y}); };
    auto* bar = dynamic_cast<uiScrollBar*>(host.FindView(kListScrollBarId));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->state, kViewNormal);
    const float rowHeight = CCellList::kRowHeightMm * kPixelsPerMm;
    const float x = (bar->frame.left + bar->frame.right) / 2;
    // Unless the rows reach under the strip, the first tap could not show which of the two views
    // wins.
    ASSERT_LT(x, Cells().frame.right) << "the rows run under the bar";

    Tap(x, Cells().frame.top + 1.5f * rowHeight);
    EXPECT_TRUE(Checked().empty()) << "the bar over the row takes the tap";
    // The four rows end at 4 * rowHeight; 10 mm further down there is no row, and the next line
    // makes sure the bar still reaches that far.
    const float belowRows = Cells().frame.top + 4 * rowHeight + 10 * kPixelsPerMm;
    ASSERT_LT(belowRows, bar->frame.bottom);
    Tap(x, belowRows);
    EXPECT_TRUE(chartTaps.empty()) << "the bar below the rows takes the tap";
    // The height is that of the first tap and only x differs, so the check now appearing on row 1
    // shows that the bar alone had kept it away.
    Tap(Cells().frame.left + 1, Cells().frame.top + 1.5f * rowHeight);
    EXPECT_EQ(Checked(), (std::set<std::string>{"US4MD81M"})) << "beside the bar the row takes the tap";
}

TEST_F(PanelLayout, AListLongerThanItsBarScrollsByTheBar)
{
    std::vector<CatalogChart> many;
    // Sixty charts, CHART100 to CHART159, of one kind and scale make the list longer than its bar.
    for (int i = 0; i < 60; ++i) many.push_back({"CHART" + std::to_string(100 + i), kCellKindOec, 20000});
    Open(many);
    // A catalog load refreshes the list once the panel stands: the bar is then as long as it stays.
    top->chartModule.Refresh();
    auto* bar = dynamic_cast<uiScrollBar*>(host.FindView(kListScrollBarId));
    ASSERT_NE(bar, nullptr);
    ASSERT_LT(bar->frame.Height(), Cells().contentLength);
    EXPECT_EQ(bar->state, kViewNormal);
    // Unlike the short list, whose rows run under the bar, a list that scrolls gives up the strip.
    EXPECT_LE(Cells().frame.right, bar->frame.left) << "the rows end at the bar";
    bar->Update();  // as each paint does
    // The list still stands at its top, so the bar's last pixel row lies below the thumb.
    Tap((bar->frame.left + bar->frame.right) / 2, bar->frame.bottom - 1);
    EXPECT_GT(Cells().position, 0) << "a tap on the track below the thumb pages the list";
}

}  // namespace
}  // namespace Tavrik::test
