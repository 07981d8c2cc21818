// The coordinate editor with the real main window: its buttons and fields edit the vertices of a
// correction under edit (add and insert by taps on the chart, delete, modify by typed
// coordinates), every change stored at once; Modify stops at the first coordinate that does not
// parse or lies beyond the charts' world and saves nothing. Add and insert only choose where the taps
// put their vertices: a typed position goes to the chosen vertex, and Enter without one says so.
// A notice's rectangle and circle are placed by two taps each. Escape and the close box hide the
// editors and leave the record just added in its list, vertices or none.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>
#include <functional>

#include "app/dialogs/coord_list.h"
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/dlg_announce.h"
#include "app/dialogs/dlg_route.h"
#include "app/dialogs/dlg_route_edit.h"
#include "app/dialogs/dlg_style_pickers.h"
#include "app/dialogs/style_lists.h"
#include "app/modules/mu_announce.h"
#include "app/modules/mu_ode.h"
#include "app/modules/mu_route.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "overlays/overlay_records.h"
#include "overlays/route_store.h"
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
        if (g_routeEditor != nullptr) g_routeEditor->reject();
        ClearRouteList();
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
    void TypeIn(const char* longitude, const char* latitude)
    {
        Type(g_objEditor->lonEdit, QString::fromUtf8(longitude));
        Type(g_objEditor->latEdit, QString::fromUtf8(latitude));
    }

    // Answers the next modal dialog of type Dialog with `answer`.
    template <class Dialog>
    void Answer(std::function<void(Dialog&)> answer)
    {
        QTimer::singleShot(0, [answer] {
            if (auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget())) answer(*dialog);
        });
    }
    // A correction added with `tool` of the corrections module, in the first style of its picker.
    void AddWithFirstStyle(CMuODE::Tool tool)
    {
        QTimer::singleShot(0, [] {
            QWidget* picker = QApplication::activeModalWidget();
            if (auto* lines = dynamic_cast<CStyleListDialog*>(picker)) {
                lines->symbolView->List()->Model().selectedIndex = 0;
                lines->accept();
            } else if (auto* points = dynamic_cast<CDlgPointStyle*>(picker)) {
                points->styleView->List()->Model().selectedIndex = 0;
                points->accept();
            }
        });
        static_cast<CMuODE*>(View().topModule.correctionsModule.get())->OnTool(tool);
    }
    // The notice dialog answered with a name, a text and a drawing tool's radio.
    void AnswerNotice(const char* name, const char* content, int toolRadio)
    {
        Answer<CDlgAnnounce>([=](CDlgAnnounce& dialog) {
            dialog.Item<QLineEdit>(CDlgAnnounce::kNameEdit)->setText(QString::fromUtf8(name));
            dialog.Item<QLineEdit>(CDlgAnnounce::kContentEdit)->setText(QString::fromUtf8(content));
            dialog.Item<QRadioButton>(toolRadio)->setChecked(true);
            static_cast<QDialog&>(dialog).accept();
        });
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
               {"abc", "xyz", "输入的经度格式有误！"},
               // Beyond the charts' world: degrees and minutes typed without the degree sign,
               // plain degrees past 180 or 90, and a latitude past the projection's limit
               // (85.08405905) would be clamped to its edge, hundreds of kilometres away.
               {"7623.500W", "3855.300N", "输入的经度格式有误！"},
               {"200", "95", "输入的经度格式有误！"},
               {"76°28.5W", "3855.300N", "输入的纬度格式有误！"},
               {"-76.475", "-95", "输入的纬度格式有误！"},
               {"-76.475", "89.5", "输入的纬度格式有误！"}};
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
    }
}

// 添加 and 插入 only choose where the next taps on the chart put their vertices: a position typed
// into the fields becomes no vertex of its own. Enter without a chosen vertex says so and closes
// the editor. A typed position goes to the chosen vertex, with 修改 or with Enter; 添加 after 修改
// adds nothing until the next tap.
TEST_F(CoordinateEditorWindowTest, AddAndInsertOnlyChooseTheModeAndATypedPositionGoesToTheChosenVertex)
{
    ASSERT_TRUE(EnsureCorrectionListLoaded(true));
    View().topModule.OnTab(CMuTop::kCorrections);
    AddWithFirstStyle(CMuODE::kAddLine);
    const std::int32_t line = g_geometryEditState.recordId;
    ASSERT_TRUE(g_objEditor->isVisible());
    const auto stored = [line] { return g_correctionRecords.Find(line)->vertices; };
    const auto fixed = [](double longitude, double latitude) {
        double x = 0, y = 0;
        GetChartLibrary().Projection().Forward(longitude, latitude, x, y);
        return WorldToFixed(x, y);
    };

    messages.clear();
    TypeIn("76°28.5W", "38°58.25N");
    g_geometryEditState.mode = kEditModeIdle;
    Press("添加");
    EXPECT_EQ(g_geometryEditState.mode, kEditModeAppend);
    Press("插入");
    EXPECT_EQ(messages, std::vector<std::string>{"请选择要插入的位置！"}) << "an empty line has no place to insert at";
    EXPECT_EQ(g_geometryEditState.mode, kEditModeAppend);
    EXPECT_TRUE(stored().empty()) << "the typed position is no vertex";
    messages.clear();
    QTest::keyClick(g_objEditor->latEdit, Qt::Key_Return);
    EXPECT_EQ(messages, std::vector<std::string>{"请选择一个要修改的坐标节点！"});
    EXPECT_FALSE(g_objEditor->isVisible()) << "Enter closes the editor all the same";
    EXPECT_TRUE(stored().empty());

    // The line's vertices come from taps; the typed position goes to the chosen one.
    StartEdit(1, line, kEditKindLine, {});
    Press("添加");
    const QPoint c = ChartCentre();
    Tap(c + QPoint(-80, 30));
    Tap(c + QPoint(60, -20));
    ASSERT_EQ(stored().size(), 2u);
    ChooseRow(0);
    messages.clear();
    TypeIn("76°28.5W", "38°58.25N");
    Press("修改");
    const IntPoint a = fixed(-(76 + 28.5 / 60), 38 + 58.25 / 60);
    EXPECT_EQ(stored()[0], a);
    Press("添加");
    EXPECT_EQ(stored().size(), 2u) << "添加 after 修改 appends no copy of the modified vertex";
    EXPECT_EQ(g_geometryEditState.mode, kEditModeAppend);
    const QPoint third = ChartCentre() + QPoint(40, 50);
    const IntPoint tapped = ToFixedPoints({World(third)}).front();
    Tap(third);
    ASSERT_EQ(stored().size(), 3u);
    EXPECT_EQ(stored()[2], tapped);

    ChooseRow(1);
    TypeIn("-76.45", "38 57 30");
    QTest::keyClick(g_objEditor->latEdit, Qt::Key_Return);
    EXPECT_FALSE(g_objEditor->isVisible());
    EXPECT_EQ(stored(), (std::vector<IntPoint>{a, fixed(-76.45, 38 + 57.5 / 60), tapped}));
    EXPECT_TRUE(messages.empty()) << messages.front();
    WithRenderThreadPaused([line] { DeleteCorrections({line}); });
}

// Escape and the close box only hide the coordinate and route editors: the correction, notice or
// route just added stays in its list with its name and text, without a vertex, and once its module
// has let go of the edit a tap on the chart adds none.
TEST_F(CoordinateEditorWindowTest, EscapeAndTheCloseBoxHideTheEditorsAndTheNewRecordStays)
{
    ASSERT_TRUE(EnsureCorrectionListLoaded(true) && EnsureAnnounceListLoaded(true) && EnsureRouteListLoaded(true));
    const auto escape = [](QWidget* editor) { QTest::keyClick(editor, Qt::Key_Escape); };
    const auto closeBox = [](QWidget* editor) { editor->close(); };
    const QPoint tapAt = ChartCentre() + QPoint(30, 40);

    View().topModule.OnTab(CMuTop::kCorrections);
    AddWithFirstStyle(CMuODE::kAddLine);
    const std::int32_t line = g_geometryEditState.recordId;
    ASSERT_TRUE(g_objEditor->isVisible());
    escape(g_objEditor);
    EXPECT_FALSE(g_objEditor->isVisible());
    Tap(tapAt);
    ASSERT_NE(g_correctionRecords.Find(line), nullptr) << "the new correction stays";
    EXPECT_TRUE(g_correctionRecords.Find(line)->vertices.empty()) << "the tap after Escape added no vertex";
    EXPECT_FALSE(g_geometryEditState.active);
    Grab("escape_keeps_the_new_correction");

    View().topModule.OnTab(CMuTop::kNotices);
    auto& notices = *static_cast<CMuAnnounce*>(View().topModule.noticesModule.get());
    AnswerNotice("浅滩", "注意避让", CDlgAnnounce::kPolygonRadio);
    notices.OnTool(CMuAnnounce::kAddLine);
    const std::int32_t notice = g_geometryEditState.recordId;
    ASSERT_TRUE(g_objEditor->isVisible());
    closeBox(g_objEditor);
    EXPECT_FALSE(g_objEditor->isVisible());
    Tap(tapAt);
    const AnnounceRecord* kept = FindAnnounceById(notice);
    ASSERT_NE(kept, nullptr) << "the new notice stays";
    EXPECT_EQ(kept->name, "浅滩");
    EXPECT_EQ(kept->content, "注意避让");
    EXPECT_TRUE(kept->vertices.empty());
    EXPECT_EQ(notices.Model()->RowCount(), static_cast<std::int32_t>(g_announceRecords.records.size()));

    View().topModule.OnTab(CMuTop::kRoutes);
    auto& routes = *static_cast<CMuRoute*>(View().topModule.routesModule.get());
    const std::function<void(QWidget*)> closings[] = {escape, closeBox};
    for (const auto& closing : closings) {
        Answer<CDlgRoute>([](CDlgRoute& dialog) {
            dialog.Item<QLineEdit>(CDlgRoute::kNameEdit)->setText(QStringLiteral("Severn %1").arg(g_routeRecords.records.size()));
            static_cast<QDialog&>(dialog).accept();
        });
        routes.OnTool(CMuRoute::kAdd);
        const std::int32_t route = g_geometryEditState.recordId;
        ASSERT_TRUE(g_routeEditor->isVisible());
        closing(g_routeEditor);
        EXPECT_FALSE(g_routeEditor->isVisible());
        Tap(tapAt);
        ASSERT_NE(g_routeRecords.Find(route), nullptr) << "the new route stays";
        EXPECT_TRUE(g_routeRecords.Find(route)->vertices.empty());
    }
    EXPECT_EQ(routes.Model()->RowCount(), static_cast<std::int32_t>(g_routeRecords.records.size()));
}

// A notice's rectangle begun and left after its first corner (its editor closed, here with Enter)
// leaves nothing behind: the next rectangle's first tap is its own first corner, not the second
// of the old one.
TEST_F(CoordinateEditorWindowTest, ANewRectangleStartsAtItsOwnFirstCorner)
{
    ASSERT_TRUE(EnsureAnnounceListLoaded(true));
    View().topModule.OnTab(CMuTop::kNotices);
    auto& notices = *static_cast<CMuAnnounce*>(View().topModule.noticesModule.get());
    const QPoint c = ChartCentre();
    AnswerNotice("left", "after one corner", CDlgAnnounce::kRectangleRadio);
    notices.OnTool(CMuAnnounce::kAddArea);
    ASSERT_EQ(g_geometryEditState.kind, kEditKindRectangle);
    Tap(c + QPoint(-90, -60));
    ASSERT_TRUE(View().firstCornerPlaced);
    QTest::keyClick(g_objEditor, Qt::Key_Return);
    ASSERT_FALSE(g_objEditor->isVisible());

    AnswerNotice("drawn", "two corners", CDlgAnnounce::kRectangleRadio);
    notices.OnTool(CMuAnnounce::kAddArea);
    const std::int32_t drawn = g_geometryEditState.recordId;
    const QPoint first = c + QPoint(20, 10), second = c + QPoint(80, 50);
    Tap(first);
    EXPECT_TRUE(View().firstCornerPlaced);
    EXPECT_TRUE(FindAnnounceById(drawn)->vertices.empty()) << "the first tap is the first corner";
    Tap(second);
    EXPECT_EQ(FindAnnounceById(drawn)->vertices, RectangleFixedPoints(RectangleVertices(World(first), World(second))));
}

}  // namespace
}  // namespace Tavrik::test
