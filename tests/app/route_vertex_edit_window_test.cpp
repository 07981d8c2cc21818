// A route under edit in the route editor, changed in the chart as the user does over the NOAA
// harbour: a tap in append mode adds a way point and a drag moves one. Each change is stored, and
// the route editor lists the new way points and shows the way point just added or moved, its row
// scrolled into view.
#include <QLineEdit>

#include "app/dialogs/coord_list.h"
#include "app/dialogs/dlg_route_edit.h"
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

// A way point added at the end of a route longer than the editor's list shows comes into view
// there, with the leg the route store gives a way point appended on the chart; one typed into
// the fields and added with 添加 likewise.
TEST_F(RouteVertexEditWindowTest, AWayPointAddedToALongRouteIsScrolledIntoViewWithItsStoredLeg)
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
    list->BuildRows();
    const float rowHeight = list->contentLength / 41.0f;
    EXPECT_GE(list->position + list->MainExtent() + 0.5f, list->contentLength) << "the new last row is in view";
    EXPECT_LE(list->position, list->contentLength - rowHeight) << "and so is its top";
    EXPECT_EQ(g_routeRecords.Find(route_)->legs.back(), StoredDefaultLeg());
    EXPECT_EQ(g_routeEditor->turnNameEdit->text(), QString::fromUtf8("未命名"));
    g_routeEditor->grab().save(QString::fromStdString(std::string(TAVRIK_BINARY_DIR) + "/tests/app/route_editor_scrolled.png"));

    // Scrolled back to the top, a way point typed and added comes into view again.
    list->ScrollTo(0, true);
    g_routeEditor->lonEdit->clear();
    QTest::keyClicks(g_routeEditor->lonEdit, "-76.47");
    g_routeEditor->latEdit->clear();
    QTest::keyClicks(g_routeEditor->latEdit, "38.96");
    g_routeEditor->OnAppend();
    ASSERT_EQ(Stored().size(), 42u);
    double x = 0, y = 0;
    GetChartLibrary().Projection().Forward(-76.47, 38.96, x, y);
    EXPECT_EQ(Stored().back(), WorldToFixed(x, y));
    list->BuildRows();
    EXPECT_GE(list->position + list->MainExtent() + 0.5f, list->contentLength);
}

}  // namespace
}  // namespace Tavrik::test
