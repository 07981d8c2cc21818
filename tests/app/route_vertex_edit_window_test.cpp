// A route under edit in the route editor, changed in the chart as the user does over the NOAA
// harbour: a tap in append mode adds a way point and a drag moves one. Each change is stored, and
// the route editor lists the new way points and shows the way point just added or moved, its row
// scrolled into view. 添加 and 插入 only choose the mode; a typed position goes to the chosen way
// point, and one beyond the earth is refused.
#include <QLineEdit>
#include <QPushButton>

#include "app/dialogs/coord_list.h"
#include "app/dialogs/dlg_route_edit.h"
#include "core/mercator_projection.h"
#include "editing/coordinate_edit.h"
#include "overlays/route_legs.h"
#include "overlays/route_waypoint_edit.h"
#include "overlays/route_store.h"
#include "portrayal/view/world_coordinates.h"
#include "tests/app/edit_window_fixture.h"

namespace Tavrik::test {
namespace {

class RouteVertexEditWindowTest : public EditWindowTest {
protected:
    void SetUp() override
    {
        EditWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(g_routeEditor, nullptr) << "the chart window creates the route editor";
        route_ = AddRoute("HARBOUR ENTRY");
        ASSERT_GT(route_, 0);
        snapWasOn_ = g_geometryEditState.snapEnabled;
    }

    void TearDown() override
    {
        if (g_routeEditor != nullptr) g_routeEditor->reject();
        g_geometryEditState.snapEnabled = snapWasOn_;
        ClearRouteList();
        EditWindowTest::TearDown();
    }

    // Puts the route under edit in the routes module with its way points and shows the route
    // editor, as the module does.
    void StartRouteEdit(const std::vector<WorldPoint>& vertices)
    {
        nlohmann::json legs = nlohmann::json::array();
        ASSERT_TRUE(SaveRouteGeometry(route_, ToFixedPoints(vertices), legs));
        StartEdit(2, route_, kEditKindLine, vertices, g_routeEditor);
        g_geometryEditState.legs = legs;
    }

    // The rows the editor's list has laid out since it was last reloaded.
    std::size_t ListedRows()
    {
        CCoordList* list = g_routeEditor->CoordView()->List();
        list->BuildRows();
        return list->rowOffsets.size();
    }

    // The longitude field as the editor writes it for `vertex`.
    QString LongitudeText(const WorldPoint& vertex)
    {
        std::u16string longitude, latitude;
        VertexTexts(vertex, GetChartLibrary().Projection(), false, longitude, latitude);
        return QString::fromStdU16String(longitude).trimmed();
    }

    std::vector<IntPoint> Stored() { return g_routeRecords.Find(route_)->vertices; }

    std::int32_t route_ = 0;
    bool snapWasOn_ = true;
};

TEST_F(RouteVertexEditWindowTest, ATapAndADragInTheChartShowInTheRouteEditor)
{
    // Snapping would move the way points onto charted vertices; these taps are about the editor.
    g_geometryEditState.snapEnabled = false;
    const QPoint centre = ChartCentre();
    ASSERT_TRUE(OnChart(centre));
    StartRouteEdit({World(centre + QPoint(-100, 40)), World(centre + QPoint(0, 60))});
    const std::size_t listedBefore = ListedRows();
    // The editor shows something else first: the fields must change to the new way point.
    g_routeEditor->lonEdit->clear();
    g_routeEditor->maxSpeedEdit->clear();

    g_routeEditor->OnAppend();
    ASSERT_EQ(g_geometryEditState.mode, kEditModeAppend);
    const QPoint tapped = centre + QPoint(100, 20);
    Tap(tapped);
    ASSERT_EQ(g_geometryEditState.vertices.size(), 3u);
    ASSERT_EQ(Stored().size(), 3u);
    EXPECT_EQ(ListedRows(), listedBefore + 1) << "the route editor's list holds the new way point";
    EXPECT_EQ(g_routeEditor->lonEdit->text(), LongitudeText(g_geometryEditState.vertices[2]));
    const LegFields leg = ReadLeg(g_geometryEditState.legs, 2);
    EXPECT_EQ(g_routeEditor->maxSpeedEdit->text(), QString::number(leg.maxSpeed, 'g', 6));
    g_routeEditor->grab().save(QString::fromStdString(std::string(TAVRIK_BINARY_DIR) + "/tests/app/route_editor_tap.png"));

    // A right click ends appending; then the first way point is dragged away.
    QTest::mouseClick(&View(), Qt::RightButton, Qt::NoModifier, tapped);
    ASSERT_EQ(g_geometryEditState.mode, kEditModeIdle);
    g_routeEditor->lonEdit->clear();
    const QPoint from = Pixel(g_geometryEditState.vertices[0]);
    const QPoint to = from + QPoint(-30, -40);
    Drag(from, to);
    Release(to);
    const WorldPoint moved = World(to);
    EXPECT_EQ(Stored()[0], WorldToFixed(moved.x, moved.y));
    EXPECT_EQ(g_routeEditor->lonEdit->text(), LongitudeText(g_geometryEditState.vertices[0]));
    EXPECT_TRUE(g_geometryEditState.selectedRows.count(0));
    Grab("route_editor_drag");
}

// A way point added at the end of a route longer than the editor's list shows has the leg the
// route store gives a way point appended on the chart, and its fields show; the list stays where
// the user left it.
TEST_F(RouteVertexEditWindowTest, AWayPointAddedToALongRouteShowsItsFieldsAndLeavesTheListWhereItStood)
{
    g_geometryEditState.snapEnabled = false;
    const QPoint centre = ChartCentre();
    std::vector<WorldPoint> many;
    for (int i = 0; i < 40; ++i) many.push_back(World(centre + QPoint(-100 + 5 * i, (i % 2) * 10)));
    StartRouteEdit(many);
    CCoordList* list = g_routeEditor->CoordView()->List();
    list->BuildRows();
    ASSERT_GT(list->contentLength, list->MainExtent()) << "the list shows only part of the route";
    ASSERT_EQ(list->position, 0.0f);

    g_routeEditor->OnAppend();
    Tap(centre + QPoint(60, 50));
    ASSERT_EQ(Stored().size(), 41u);
    EXPECT_EQ(g_routeRecords.Find(route_)->legs.back(), StoredDefaultLeg());
    EXPECT_EQ(g_routeEditor->turnNameEdit->text(), QString::fromUtf8("未命名"));
    EXPECT_EQ(g_routeEditor->lonEdit->text(), LongitudeText(g_geometryEditState.vertices.back()));
    list->BuildRows();
    EXPECT_EQ(list->position, 0.0f) << "the list is not scrolled to the new row";
}

// 添加 and 插入 only choose where the next taps put their way points: a position typed into the
// fields becomes none of its own, and Enter without a chosen way point says so and closes the
// editor.
TEST_F(RouteVertexEditWindowTest, AppendAndInsertOnlyChooseTheModeAndEnterWantsAChosenWayPoint)
{
    StartRouteEdit({});
    g_routeEditor->lonEdit->setText(QString::fromUtf8("76°28.5W"));
    g_routeEditor->latEdit->setText(QString::fromUtf8("38°58.25N"));
    g_routeEditor->OnAppend();
    EXPECT_EQ(g_geometryEditState.mode, kEditModeAppend);
    g_routeEditor->OnInsert();
    EXPECT_EQ(messages, std::vector<std::string>{"请选择要插入的位置！"}) << "an empty route has no place to insert at";
    EXPECT_EQ(g_geometryEditState.mode, kEditModeAppend);
    EXPECT_TRUE(Stored().empty()) << "the typed position is no way point";
    messages.clear();
    QTest::keyClick(g_routeEditor->latEdit, Qt::Key_Return);
    EXPECT_EQ(messages, std::vector<std::string>{"请选择一个要修改的坐标节点！"});
    EXPECT_FALSE(g_routeEditor->isVisible()) << "Enter closes the editor all the same";
    EXPECT_TRUE(Stored().empty());
}

// A typed position beyond the earth is refused, as the locate dialog refuses it: degrees and
// minutes typed without the degree sign ("7623.500W" is 7623.5 degrees) and plain degrees past
// 180 or 90, which the projection would clamp to the corner of the world. Nothing is stored.
TEST_F(RouteVertexEditWindowTest, ModifyRefusesAPositionBeyondTheEarth)
{
    const QPoint centre = ChartCentre();
    StartRouteEdit({World(centre + QPoint(-60, 20)), World(centre + QPoint(40, -30))});
    g_routeEditor->CoordView()->List()->Model().OnRowTap(1);
    const std::vector<IntPoint> before = Stored();
    const struct {
        const char* longitude;
        const char* latitude;
        const char* message;
        QLineEdit* focused;
    } refused[] = {{"7623.500W", "3855.300N", "输入的经度格式有误！", g_routeEditor->lonEdit},
                   {"200", "95", "输入的经度格式有误！", g_routeEditor->lonEdit},
                   {"-180.5", "38.5", "输入的经度格式有误！", g_routeEditor->lonEdit},
                   {"76°28.5W", "3855.300N", "输入的纬度格式有误！", g_routeEditor->latEdit},
                   {"-76.475", "90.01", "输入的纬度格式有误！", g_routeEditor->latEdit}};
    for (const auto& input : refused) {
        messages.clear();
        g_routeEditor->lonEdit->setText(QString::fromUtf8(input.longitude));
        g_routeEditor->latEdit->setText(QString::fromUtf8(input.latitude));
        g_routeEditor->turnNameEdit->setFocus();
        g_routeEditor->OnModify();
        EXPECT_EQ(messages, std::vector<std::string>{input.message}) << input.longitude << " " << input.latitude;
        EXPECT_EQ(g_routeEditor->focusWidget(), input.focused) << input.longitude << " " << input.latitude;
        EXPECT_EQ(Stored(), before);
    }
    // The ends of the earth themselves are places.
    messages.clear();
    g_routeEditor->lonEdit->setText("-180");
    g_routeEditor->latEdit->setText("-80");
    g_routeEditor->OnModify();
    EXPECT_TRUE(messages.empty()) << messages.front();
    double x = 0, y = 0;
    GetChartLibrary().Projection().Forward(-180, -80, x, y);
    EXPECT_EQ(Stored()[1], WorldToFixed(x, y));
}

// A latitude past the charts' limit, typed as a user types it and applied with 修改, is refused
// as one past a pole is; the limit itself as the editor shows it is taken, and Enter takes back
// the texts the editor shows for that way point.
TEST_F(RouteVertexEditWindowTest, ALatitudeTheChartsCannotHoldIsRefused)
{
    const QPoint centre = ChartCentre();
    StartRouteEdit({World(centre + QPoint(-60, 20)), World(centre + QPoint(40, -30))});
    g_routeEditor->CoordView()->List()->Model().OnRowTap(1);
    const auto typeIn = [](QLineEdit* edit, const char* text) {
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    };
    const auto press = [](const char* text) {
        for (QPushButton* button : g_routeEditor->findChildren<QPushButton*>())
            if (button->text() == QString::fromUtf8(text)) return QTest::mouseClick(button, Qt::LeftButton);
        ADD_FAILURE() << "no button " << text;
    };
    const std::vector<IntPoint> before = Stored();
    for (const char* latitude : {"89", "89.5", "-85.0841", "85°05.045N"}) {
        messages.clear();
        typeIn(g_routeEditor->lonEdit, "76°28.5W");
        typeIn(g_routeEditor->latEdit, latitude);
        press("修改");
        EXPECT_EQ(messages, std::vector<std::string>{"输入的纬度格式有误！"}) << latitude;
        EXPECT_EQ(g_routeEditor->focusWidget(), g_routeEditor->latEdit) << latitude;
        EXPECT_EQ(Stored(), before) << latitude;
    }
    messages.clear();
    typeIn(g_routeEditor->latEdit, "85°05.044N");
    press("修改");
    EXPECT_TRUE(messages.empty()) << messages.front();
    double x = 0, y = 0;
    GetChartLibrary().Projection().Forward(-(76 + 28.5 / 60), MercatorProjection::kLatitudeLimit, x, y);
    EXPECT_EQ(Stored()[1], WorldToFixed(x, y));
    // Chosen again, the way point on the limit shows as typed, and Enter keeps it there.
    g_routeEditor->CoordView()->List()->Model().OnRowTap(1);
    EXPECT_EQ(g_routeEditor->latEdit->text(), QString::fromUtf8("85°05.044N"));
    QTest::keyClick(g_routeEditor->latEdit, Qt::Key_Return);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Stored()[1], WorldToFixed(x, y));
}

}  // namespace
}  // namespace Tavrik::test
