// The coordinate editor with the real main window: its buttons and fields edit the vertices of a
// correction under edit (add and insert by taps on the chart, delete, modify by typed
// coordinates), every change stored at once; Modify stops at the first coordinate that does not
// parse and saves nothing. An object is made from typed coordinates alone, with add, insert and
// Enter. A notice's rectangle and circle are placed by two taps each. Escape
// in the editor cancels an edit: no empty correction stays, and taps add no more vertices.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <cmath>

#include "app/dialogs/coord_list.h"
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/dlg_style_pickers.h"
#include "app/dialogs/style_lists.h"
#include "app/modules/mu_ode.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "overlays/overlay_records.h"
#include "portrayal/view/world_coordinates.h"
#include "tests/app/edit_window_fixture.h"

namespace Tavrik::test {
namespace {

// World metres in the stores' hundredths, truncated toward zero as a notice's rectangle is kept.
IntPoint Truncated(double x, double y)
{
    return {static_cast<std::int32_t>(std::trunc(x * 100)), static_cast<std::int32_t>(std::trunc(y * 100))};
}

class CoordinateEditorWindowTest : public EditWindowTest {
protected:
    void SetUp() override
    {
        EditWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The cursor stays where the pointer is: these tests place vertices, not snap them.
        g_geometryEditState.snapEnabled = false;
    }
    void TearDown() override
    {
        g_geometryEditState.snapEnabled = true;
        EditWindowTest::TearDown();
    }

    void Press(const char* text)
    {
        for (QPushButton* button : g_objEditor->findChildren<QPushButton*>()) {
            if (button->text() == Text(text)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text;
    }
    void ChooseRow(std::int32_t row) { g_objEditor->CoordView()->List()->Model().OnRowTap(static_cast<std::uint32_t>(row)); }
    void Type(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // The darkest grey within a pixel of `at` (lines are antialiased; open water is about 175).
    static int Darkest(const QImage& image, const QPoint& at)
    {
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) darkest = std::min(darkest, qGray(image.pixel(at.x() + dx, at.y() + dy)));
        return darkest;
    }
};

TEST_F(CoordinateEditorWindowTest, AddInsertDeleteAndModifyAreStoredAtOnce)
{
    const std::int32_t id = AddCorrection(kKindLine, "DASH", nullptr);
    ASSERT_GT(id, 0);
    const auto stored = [id] { return g_correctionRecords.Find(id)->vertices; };
    StartEdit(1, id, kEditKindLine, {});
    // Places in world metres: choosing a row centres the chart on its vertex, so each tap goes
    // to where its place is on the screen then.
    const QPoint c = ChartCentre();
    const WorldPoint a = World(c + QPoint(-100, 40)), b = World(c + QPoint(0, 80)), d = World(c + QPoint(100, 40)),
                     e = World(c + QPoint(0, -40));
    const auto tapAt = [this](const WorldPoint& place) {
        const QPoint at = Pixel(place);
        EXPECT_TRUE(OnChart(at));
        const WorldPoint tapped = World(at);
        Tap(at);
        return ToFixedPoints({tapped})[0];
    };

    // Add: each tap appends and stores.
    Press("添加");
    EXPECT_EQ(g_geometryEditState.mode, kEditModeAppend);
    const IntPoint fa = tapAt(a), fb = tapAt(b), fd = tapAt(d);
    EXPECT_EQ(stored(), (std::vector<IntPoint>{fa, fb, fd}));
    EXPECT_EQ(g_objEditor->CoordView()->List()->Model().RowCount(), 3);

    // Insert before the chosen row; without exactly one chosen row the editor asks for one.
    g_geometryEditState.selectedRows.clear();
    Press("插入");
    EXPECT_EQ(messages, std::vector<std::string>{"请选择要插入的位置！"});
    ChooseRow(1);
    // The chart is centred on the chosen vertex, behind the side panel: moved out beside it.
    const QPoint move = ChartCentre() - View().rect().center();
    View().chart.PanBy(move.x(), move.y());
    Settle();
    EXPECT_EQ(g_geometryEditState.selectedRows, std::set<std::int32_t>{1});
    Press("插入");
    EXPECT_EQ(g_geometryEditState.mode, kEditModeInsert);
    const IntPoint fe = tapAt(e);
    EXPECT_EQ(stored(), (std::vector<IntPoint>{fa, fe, fb, fd}));

    // Delete the chosen rows.
    g_geometryEditState.mode = kEditModeIdle;
    g_geometryEditState.selectedRows = {0, 2};
    Press("删除");
    EXPECT_EQ(stored(), (std::vector<IntPoint>{fe, fd}));
    EXPECT_TRUE(g_geometryEditState.selectedRows.empty());

    // Modify the chosen row from typed degrees and minutes.
    ChooseRow(1);
    Type(g_objEditor->lonEdit, QString::fromUtf8("76°28.5W"));
    Type(g_objEditor->latEdit, QString::fromUtf8("38°58.25N"));
    Press("修改");
    double x = 0, y = 0;
    GetChartLibrary().Projection().Forward(-(76 + 28.5 / 60), 38 + 58.25 / 60, x, y);
    EXPECT_EQ(stored()[1], WorldToFixed(x, y));
    EXPECT_EQ(stored()[0], fe);

    // The first coordinate that does not parse stops the command: the store is as it was.
    const std::vector<IntPoint> before = stored();
    const struct {
        const char* longitude;
        const char* latitude;
        const char* message;
    } bad[] = {{"76°28.5Q", "38°58.25N", "输入的经度格式有误！"},
               {"76°28.5W", "38°58.25Q", "输入的纬度格式有误！"},
               {"abc", "xyz", "输入的经度格式有误！"}};
    for (const auto& input : bad) {
        messages.clear();
        Type(g_objEditor->lonEdit, QString::fromUtf8(input.longitude));
        Type(g_objEditor->latEdit, QString::fromUtf8(input.latitude));
        Press("修改");
        EXPECT_EQ(messages, std::vector<std::string>{input.message}) << input.longitude << " " << input.latitude;
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(ToFixedPoints(g_geometryEditState.vertices), before);
    }
}

TEST_F(CoordinateEditorWindowTest, TwoTapsPlaceANoticesRectangleAndCircle)
{
    const QPoint c = ChartCentre();
    const QPoint first = c + QPoint(-60, -30), second = c + QPoint(50, 45);
    ASSERT_TRUE(OnChart(first) && OnChart(second));
    for (const std::uint8_t kind : {kEditKindRectangle, kEditKindCircle}) {
        const std::int32_t id = AddAnnounce(kKindArea, kind == kEditKindRectangle ? "rectangle" : "circle", "");
        ASSERT_GT(id, 0);
        StartEdit(3, id, kind, {});
        // Not appending: the first tap does nothing.
        Tap(first);
        EXPECT_FALSE(View().firstCornerPlaced);
        g_geometryEditState.mode = kEditModeAppend;
        Tap(first);
        EXPECT_TRUE(View().firstCornerPlaced);
        MoveTo(second);
        const QImage preview = Grab(kind == kEditKindRectangle ? "notice_rectangle_preview" : "notice_circle_preview");
        Tap(second);
        EXPECT_FALSE(View().firstCornerPlaced);
        // The tool stays: still appending a rectangle or circle.
        EXPECT_EQ(g_geometryEditState.kind, kind);
        EXPECT_EQ(g_geometryEditState.mode, kEditModeAppend);
        const AnnounceRecord* notice = FindAnnounceById(id);
        ASSERT_NE(notice, nullptr);
        const WorldPoint a = World(first), b = World(second);
        if (kind == kEditKindRectangle) {
            EXPECT_EQ(notice->vertices, RectangleFixedPoints(RectangleVertices(a, b)));
            ASSERT_EQ(notice->vertices.size(), 4u);
            // The first tap is the top left on the screen, so the north-west corner: the ring runs
            // (min x, min y), (max x, min y), (max x, max y), (min x, max y).
            EXPECT_EQ(notice->vertices, (std::vector<IntPoint>{Truncated(a.x, b.y), Truncated(b.x, b.y),
                                                               Truncated(b.x, a.y), Truncated(a.x, a.y)}));
            // The preview outlines the rectangle in black along its top edge.
            EXPECT_LT(Darkest(preview, {(first.x() + second.x()) / 2, first.y()}), 120);
        } else {
            // 18 steps of a full turn, closed: 19 points, all on the circle through the second tap.
            ASSERT_EQ(notice->vertices.size(), static_cast<std::size_t>(kCircleSteps + 1));
            EXPECT_EQ(notice->vertices.front(), notice->vertices.back());
            const double radius = std::hypot(second.x() - first.x(), second.y() - first.y());
            for (const IntPoint& v : notice->vertices) {
                const QPoint p = Pixel({v.x / 100.0, v.y / 100.0});
                EXPECT_NEAR(std::hypot(p.x() - first.x(), p.y() - first.y()), radius, 1.5);
            }
            EXPECT_LT(Darkest(preview, {first.x(), first.y() - static_cast<int>(std::lround(radius))}), 120);
        }
        EXPECT_EQ(ToFixedPoints(g_geometryEditState.vertices).size(), notice->vertices.size());

        // A third tap starts a new shape; the stored one stays until the fourth tap replaces it.
        const std::vector<IntPoint> before = notice->vertices;
        const QPoint third = c + QPoint(20, -50), fourth = c + QPoint(-40, 10);
        Tap(third);
        EXPECT_TRUE(View().firstCornerPlaced);
        EXPECT_EQ(FindAnnounceById(id)->vertices, before);
        Tap(fourth);
        EXPECT_FALSE(View().firstCornerPlaced);
        const WorldPoint p = World(third), q = World(fourth);
        const std::vector<IntPoint>& after = FindAnnounceById(id)->vertices;
        if (kind == kEditKindRectangle) {
            EXPECT_EQ(after, (std::vector<IntPoint>{Truncated(q.x, q.y), Truncated(p.x, q.y), Truncated(p.x, p.y),
                                                    Truncated(q.x, p.y)}));
        } else {
            ASSERT_EQ(after.size(), static_cast<std::size_t>(kCircleSteps + 1));
            const double radius = std::hypot(fourth.x() - third.x(), fourth.y() - third.y());
            for (const IntPoint& v : after) {
                const QPoint at = Pixel({v.x / 100.0, v.y / 100.0});
                EXPECT_NEAR(std::hypot(at.x() - third.x(), at.y() - third.y()), radius, 1.5);
            }
        }

        // Escape after a first corner takes the corner back with the edit.
        Tap(third);
        EXPECT_TRUE(View().firstCornerPlaced);
        QTest::keyClick(g_objEditor, Qt::Key_Escape);
        EXPECT_FALSE(View().firstCornerPlaced);
        EXPECT_NE(g_geometryEditState.mode, kEditModeAppend);
    }
}

// An object made from typed coordinates alone, as a user without a chart under the place does:
// a new line's editor starts empty (not with the last vertex of the object edited before), 添加
// and 插入 place the typed position as a tap there would, and Enter adds it when no vertex is
// chosen, or applies it to the chosen one, and closes the editor. A point takes one typed vertex
// with Enter; a notice's rectangle two typed corners.
TEST_F(CoordinateEditorWindowTest, AnObjectIsMadeFromTypedCoordinatesWithAddInsertAndEnter)
{
    ASSERT_TRUE(EnsureCorrectionListLoaded(true));
    View().topModule.OnTab(CMuTop::kCorrections);
    auto& module = *static_cast<CMuODE*>(View().topModule.correctionsModule.get());
    // The tool, and the first style of its picker.
    const auto add = [&module](CMuODE::Tool tool) {
        QTimer::singleShot(0, [] {
            QWidget* picker = QApplication::activeModalWidget();
            if (auto* lines = dynamic_cast<CStyleListDialog*>(picker)) {
                lines->symbolView->List()->Model().selectedIndex = 0;
                lines->accept();
            } else if (auto* points = dynamic_cast<CDlgPointStyle*>(picker)) {
                points->styleView->List()->Model().selectedIndex = 0;
                points->accept();
            } else if (auto* other = dynamic_cast<QDialog*>(picker)) {
                ADD_FAILURE() << "an unexpected dialog: " << other->windowTitle().toStdString();
                other->reject();
            }
        });
        module.OnTool(tool);
    };
    const auto fixed = [](double longitude, double latitude) {
        double x = 0, y = 0;
        GetChartLibrary().Projection().Forward(longitude, latitude, x, y);
        return WorldToFixed(x, y);
    };
    const auto typeIn = [this](const char* longitude, const char* latitude) {
        Type(g_objEditor->lonEdit, QString::fromUtf8(longitude));
        Type(g_objEditor->latEdit, QString::fromUtf8(latitude));
    };

    // An object edited before leaves its last vertex in the fields.
    add(CMuODE::kAddLine);
    const std::int32_t first = g_geometryEditState.recordId;
    Tap(ChartCentre() + QPoint(-40, 30));
    ASSERT_EQ(g_correctionRecords.Find(first)->vertices.size(), 1u);
    ASSERT_FALSE(g_objEditor->lonEdit->text().isEmpty());
    QTest::keyClick(g_objEditor, Qt::Key_Escape);

    add(CMuODE::kAddLine);
    const std::int32_t line = g_geometryEditState.recordId;
    ASSERT_NE(line, first);
    ASSERT_TRUE(g_objEditor->isVisible());
    EXPECT_TRUE(g_objEditor->lonEdit->text().isEmpty()) << "a new line's editor shows no vertex";
    EXPECT_TRUE(g_objEditor->latEdit->text().isEmpty());
    messages.clear();
    typeIn("76°28.5W", "38°58.25N");
    Press("插入");  // the first vertex of an empty line: nowhere to choose, so it is added
    typeIn("-76.45", "38 57 30");
    Press("添加");
    EXPECT_TRUE(messages.empty()) << messages.front();
    const IntPoint a = fixed(-(76 + 28.5 / 60), 38 + 58.25 / 60), b = fixed(-76.45, 38 + 57.5 / 60);
    EXPECT_EQ(g_correctionRecords.Find(line)->vertices, (std::vector<IntPoint>{a, b}));
    EXPECT_EQ(g_objEditor->CoordView()->List()->Model().RowCount(), 2);
    EXPECT_EQ(g_geometryEditState.selectedRows, std::set<std::int32_t>{1}) << "the added vertex is the chosen one";

    // Insert before a chosen row, then Enter applies the typed position to the chosen vertex.
    ChooseRow(0);
    typeIn("76°29.0W", "38°59.0N");
    Press("插入");
    const IntPoint c = fixed(-(76 + 29.0 / 60), 38 + 59.0 / 60);
    EXPECT_EQ(g_correctionRecords.Find(line)->vertices, (std::vector<IntPoint>{c, a, b}));
    typeIn("76°29.5W", "38°59.5N");
    QTest::keyClick(g_objEditor->latEdit, Qt::Key_Return);
    EXPECT_FALSE(g_objEditor->isVisible()) << "Enter closes the editor";
    const IntPoint d = fixed(-(76 + 29.5 / 60), 38 + 59.5 / 60);
    EXPECT_EQ(g_correctionRecords.Find(line)->vertices, (std::vector<IntPoint>{d, a, b}));
    Grab("typed_line");

    // A point from one typed position and Enter; nothing typed and nothing chosen, Enter says so.
    add(CMuODE::kAddPoint);
    const std::int32_t point = g_geometryEditState.recordId;
    messages.clear();
    QTest::keyClick(g_objEditor->lonEdit, Qt::Key_Enter);
    EXPECT_EQ(messages, std::vector<std::string>{"请选择一个要修改的坐标节点！"});
    EXPECT_FALSE(g_objEditor->isVisible());
    EXPECT_TRUE(g_correctionRecords.Find(point)->vertices.empty());
    g_objEditor->show();
    typeIn("-76.5", "38.95");
    QTest::keyClick(g_objEditor->latEdit, Qt::Key_Return);
    EXPECT_EQ(g_correctionRecords.Find(point)->vertices, std::vector<IntPoint>{fixed(-76.5, 38.95)});
    g_objEditor->show();
    typeIn("-76.6", "38.95");
    g_geometryEditState.selectedRows.clear();
    messages.clear();
    Press("添加");
    EXPECT_EQ(messages, std::vector<std::string>{"点物标只能添加一个点！"});
    EXPECT_EQ(g_correctionRecords.Find(point)->vertices.size(), 1u);
    WithRenderThreadPaused([&] { DeleteCorrections({first, line, point}); });

    // A notice's rectangle from two typed corners.
    const std::int32_t notice = AddAnnounce(kKindArea, "typed rectangle", "");
    ASSERT_GT(notice, 0);
    StartEdit(3, notice, kEditKindRectangle, {});
    g_geometryEditState.mode = kEditModeAppend;
    typeIn("-76.5", "38.9");
    Press("添加");
    EXPECT_TRUE(View().firstCornerPlaced);
    typeIn("-76.4", "39");
    Press("添加");
    EXPECT_FALSE(View().firstCornerPlaced);
    WorldPoint sw, ne;
    GetChartLibrary().Projection().Forward(-76.5, 38.9, sw.x, sw.y);
    GetChartLibrary().Projection().Forward(-76.4, 39, ne.x, ne.y);
    EXPECT_EQ(FindAnnounceById(notice)->vertices, RectangleFixedPoints(RectangleVertices(sw, ne)));
}

// Escape after 添线, pressed in the coordinate editor: before the first vertex the new correction
// goes again; after some, they stay, the editor closes and the next tap on the chart adds none.
TEST_F(CoordinateEditorWindowTest, EscapeCancelsAnAddedLineLeavingNoEmptyCorrectionAndNoAddMode)
{
    ASSERT_TRUE(EnsureCorrectionListLoaded(true));
    View().topModule.OnTab(CMuTop::kCorrections);
    auto& module = *static_cast<CMuODE*>(View().topModule.correctionsModule.get());
    const auto addLine = [&module] {
        QTimer::singleShot(0, [] {
            if (auto* picker = dynamic_cast<CStyleListDialog*>(QApplication::activeModalWidget())) {
                picker->symbolView->List()->Model().selectedIndex = 0;
                picker->accept();
            }
        });
        module.OnTool(CMuODE::kAddLine);
    };
    const std::size_t before = g_correctionRecords.records.size();
    const QPoint c = ChartCentre();
    const struct {
        const char* where;
        QWidget* target;
    } targets[] = {{"in the coordinate editor", g_objEditor}};
    for (const auto& escape : targets) {
        SCOPED_TRACE(escape.where);
        addLine();
        ASSERT_TRUE(g_geometryEditState.active);
        const std::int32_t empty = g_geometryEditState.recordId;
        EXPECT_NE(g_correctionRecords.Find(empty), nullptr);
        ASSERT_TRUE(g_objEditor->isVisible());
        QTest::keyClick(escape.target, Qt::Key_Escape);
        EXPECT_FALSE(g_objEditor->isVisible());
        EXPECT_EQ(g_correctionRecords.Find(empty), nullptr) << "the empty correction is gone";
        EXPECT_EQ(g_correctionRecords.records.size(), before);
        EXPECT_FALSE(g_geometryEditState.active);

        addLine();
        const std::int32_t line = g_geometryEditState.recordId;
        Tap(c + QPoint(-60, 20));
        Tap(c + QPoint(40, -20));
        ASSERT_EQ(g_correctionRecords.Find(line)->vertices.size(), 2u);
        QTest::keyClick(escape.target, Qt::Key_Escape);
        EXPECT_FALSE(g_objEditor->isVisible());
        EXPECT_NE(g_geometryEditState.mode, kEditModeAppend);
        Tap(c + QPoint(60, 60));
        ASSERT_NE(g_correctionRecords.Find(line), nullptr) << "the line and its vertices stay";
        EXPECT_EQ(g_correctionRecords.Find(line)->vertices.size(), 2u) << "the tap after Escape added no vertex";
        Grab("escape_after_two_vertices");
        WithRenderThreadPaused([line] { DeleteCorrections({line}); });
    }
}

}  // namespace
}  // namespace Tavrik::test
