// The chart window's taps and boxes in the corrections module, clicked as a user clicks: a tap
// that adds no vertex selects the corrections under it instead (Ctrl adds to the selection, a
// tap on open water clears it), and while a correction is edited a right-button box selects its
// vertices and shows the last one in the coordinate editor. A tap on a row of the list brings its
// correction into view, wherever on the world it lies, and so does a tap on a route's row.
#include "app/panel/correction_list.h"
#include "app/panel/route_list.h"
#include "overlays/route_store.h"
#include "portrayal/view/chart_projection.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/world_coordinates.h"
#include "tests/app/edit_window_fixture.h"

namespace Tavrik::test {
namespace {

class OverlayTapSelectionTest : public EditWindowTest {
protected:
    void SetUp() override
    {
        EditWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(EnsureCorrectionListLoaded(true));
        View().topModule.OnTab(CMuTop::kCorrections);
        ASSERT_EQ(View().activeModule, 1);
    }

    void TearDown() override
    {
        if (!made_.empty()) WithRenderThreadPaused([this] { DeleteCorrections(made_); });
        EditWindowTest::TearDown();
    }

    // A stored correction through the given client pixels.
    std::int32_t Make(std::uint8_t kind, const std::vector<QPoint>& pixels)
    {
        std::vector<IntPoint> points;
        for (const QPoint& at : pixels) {
            const WorldPoint p = World(at);
            points.push_back(WorldToFixed(p.x, p.y));
        }
        const std::int32_t id = AddCorrection(kind, kind == 1 ? "默认符号" : "默认面", nullptr);
        EXPECT_GT(id, 0);
        EXPECT_TRUE(SaveCorrectionGeometry(id, points));
        made_.insert(id);
        return id;
    }

    const std::set<std::int32_t>& Selected()
    {
        auto* list = dynamic_cast<CCorrectionList*>(View().host.FindView(kCorrectionListId));
        EXPECT_NE(list, nullptr);
        static const std::set<std::int32_t> none;
        return list != nullptr ? list->Model().selection.Ids() : none;
    }

    void CtrlTap(const QPoint& at)
    {
        MoveTo(at);
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::ControlModifier, at);
        QTest::qWait(700);
    }

    // A stored correction through the given positions (degrees of longitude and latitude).
    std::int32_t MakeAt(std::uint8_t kind, const std::vector<WorldPoint>& positions)
    {
        std::vector<QPoint> pixels;
        std::vector<IntPoint> points;
        for (const WorldPoint& at : positions) {
            double x = 0, y = 0;
            GetProjection().Forward(at.x, at.y, x, y);
            points.push_back(WorldToFixed(x, y));
        }
        const std::int32_t id = AddCorrection(kind, kind == 1 ? "默认符号" : "默认线", nullptr);
        EXPECT_GT(id, 0);
        EXPECT_TRUE(SaveCorrectionGeometry(id, points));
        made_.insert(id);
        return id;
    }

    // A tap on the middle of the list's row of correction `id`.
    void TapRowOf(std::int32_t id)
    {
        auto* list = dynamic_cast<CCorrectionList*>(View().host.FindView(kCorrectionListId));
        ASSERT_NE(list, nullptr);
        // Shown again, the module lists what was stored behind its back.
        View().topModule.OnTab(CMuTop::kCorrections);
        std::int32_t row = 0;
        while (row < static_cast<std::int32_t>(g_correctionRecords.records.size()) &&
               g_correctionRecords.records[static_cast<std::size_t>(row)]->id != id)
            ++row;
        const float rowHeight = list->rowHeightMm / g_pixelSizeMm;
        const QPoint at(static_cast<int>((list->frame.left + list->frame.right) / 2),
                        static_cast<int>(list->frame.top + rowHeight * (static_cast<float>(row) + 0.5f)));
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(700);
    }

    // The longitude and latitude at the centre of the chart window.
    WorldPoint ViewCentre()
    {
        RenderBarrier(&View().chart);
        const ViewTransform& transform = View().chart.transform;
        double x = 0, y = 0;
        transform.ScreenToWorld(transform.width / 2.0, transform.height / 2.0, x, y);
        WorldPoint at;
        GetProjection().Inverse(x, y, at.x, at.y);
        return at;
    }

private:
    std::set<std::int32_t> made_;
};

TEST_F(OverlayTapSelectionTest, ATapThatAddsNoVertexSelectsTheCorrectionsUnderIt)
{
    const QPoint centre = ChartCentre();
    const QPoint pointAt = centre + QPoint(90, 0);
    const QPoint water = centre + QPoint(0, 90);
    ASSERT_TRUE(Inside(pointAt) && Inside(water) && Inside(centre - QPoint(40, 40)));
    const std::int32_t area = Make(3, {centre + QPoint(-40, -40), centre + QPoint(40, -40), centre + QPoint(40, 40),
                                       centre + QPoint(-40, 40)});
    const std::int32_t point = Make(1, {pointAt});
    ASSERT_FALSE(g_geometryEditState.active);

    Tap(centre);
    EXPECT_EQ(Selected(), (std::set<std::int32_t>{area})) << "inside the area";
    // 1.5 mm off the point still hits it.
    Tap(pointAt + QPoint(static_cast<int>(1.2 / g_pixelSizeMm), 0));
    EXPECT_EQ(Selected(), (std::set<std::int32_t>{point}));
    CtrlTap(centre);
    EXPECT_EQ(Selected(), (std::set<std::int32_t>{area, point})) << "Ctrl adds";
    CtrlTap(pointAt);
    EXPECT_EQ(Selected(), (std::set<std::int32_t>{area})) << "Ctrl takes a selected one out";
    Tap(water);
    EXPECT_TRUE(Selected().empty()) << "a tap on open water clears the selection";
    EXPECT_TRUE(g_correctionRecords.Find(area)->vertices.size() == 4 && g_correctionRecords.Find(point)->vertices.size() == 1)
        << "no vertex was added";

    // A right-button box over both selects both.
    QTest::mousePress(&View(), Qt::RightButton, Qt::NoModifier, centre - QPoint(60, 60));
    QTest::mouseMove(&View(), pointAt + QPoint(20, 60));
    QTest::mouseRelease(&View(), Qt::RightButton, Qt::NoModifier, pointAt + QPoint(20, 60));
    EXPECT_EQ(Selected(), (std::set<std::int32_t>{area, point}));
}

TEST_F(OverlayTapSelectionTest, WhileACorrectionIsEditedABoxSelectsItsVerticesAndShowsTheLast)
{
    const QPoint centre = ChartCentre();
    const std::vector<QPoint> pixels = {centre + QPoint(-80, 0), centre + QPoint(-20, 10), centre + QPoint(40, -10),
                                        centre + QPoint(90, 0)};
    for (const QPoint& at : pixels) ASSERT_TRUE(Inside(at));
    const std::int32_t line = Make(2, pixels);
    std::vector<WorldPoint> vertices;
    for (const IntPoint& p : g_correctionRecords.Find(line)->vertices) vertices.push_back({p.x / 100.0, p.y / 100.0});
    StartEdit(1, line, 2, vertices);

    const QPoint from = pixels[1] - QPoint(15, 25), to = pixels[2] + QPoint(15, 25);
    QTest::mousePress(&View(), Qt::RightButton, Qt::NoModifier, from);
    QTest::mouseMove(&View(), to);
    QTest::mouseRelease(&View(), Qt::RightButton, Qt::NoModifier, to);
    EXPECT_EQ(g_geometryEditState.selectedRows, (std::set<std::int32_t>{1, 2}));
    EXPECT_EQ(g_geometryEditState.currentVertex, 2);
    const QString lon = g_objEditor->lonEdit->text(), lat = g_objEditor->latEdit->text();
    g_objEditor->ShowVertex(2);
    EXPECT_EQ(g_objEditor->lonEdit->text(), lon);
    EXPECT_EQ(g_objEditor->latEdit->text(), lat);
    g_objEditor->ShowVertex(0);
    EXPECT_NE(g_objEditor->lonEdit->text(), lon) << "the fields showed the last vertex of the box";

    // Idle, a tap off the line adds nothing and clears the vertex selection.
    Tap(centre + QPoint(0, 80));
    EXPECT_TRUE(g_geometryEditState.selectedRows.empty());
    EXPECT_EQ(g_geometryEditState.vertices.size(), 4u);
}

// Far east and far west the sum of a box's two edges in centimetres passes the range of int32:
// the centre once wrapped to the other side of the world (a vertex at 119°50' E put the view
// at 73°04' W).
TEST_F(OverlayTapSelectionTest, ATappedRowCentresTheViewOnItsCorrectionAnywhereOnTheWorld)
{
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::vector<WorldPoint> positions;
        WorldPoint centre;
    };
    const std::vector<Case> cases = {
        {"a line of one vertex in the Bohai Sea", 2, {{119.0 + 50.0 / 60, 38.0 + 52.0 / 60}}, {119.0 + 50.0 / 60, 38.0 + 52.0 / 60}},
        {"a line east of 96.5 E", 2, {{150.0, -33.0}, {152.0, -34.0}}, {151.0, -33.5}},
        {"a point west of 96.5 W", 1, {{-170.0, 20.0}}, {-170.0, 20.0}},
        {"a point at Annapolis", 1, {{-76.48, 38.97}}, {-76.48, 38.97}},
    };
    for (const Case& c : cases) {
        const std::int32_t id = MakeAt(c.kind, c.positions);
        TapRowOf(id);
        EXPECT_EQ(Selected(), (std::set<std::int32_t>{id})) << c.what;
        const WorldPoint centre = ViewCentre();
        EXPECT_NEAR(centre.x, c.centre.x, 0.01) << c.what;
        // The centre of a box in Mercator lies a little off the middle latitude.
        EXPECT_NEAR(centre.y, c.centre.y, 0.3) << c.what;
    }
}

// A tap on a route's row brings the route into view as a correction's does: the view centres on
// the middle of its box; a route without way points leaves the view where it is.
TEST_F(OverlayTapSelectionTest, ATappedRouteRowCentresTheViewOnItsRoute)
{
    ASSERT_TRUE(EnsureRouteListLoaded(true));
    View().topModule.OnTab(CMuTop::kRoutes);
    ASSERT_EQ(View().activeModule, 2);
    const auto made = [](const char* name, const std::vector<WorldPoint>& positions) {
        const std::int32_t id = AddRoute(name);
        EXPECT_GT(id, 0);
        std::vector<IntPoint> points;
        for (const WorldPoint& at : positions) {
            double x = 0, y = 0;
            GetProjection().Forward(at.x, at.y, x, y);
            points.push_back(WorldToFixed(x, y));
        }
        nlohmann::json legs;
        EXPECT_TRUE(SaveRouteGeometry(id, points, legs));
        return id;
    };
    const std::int32_t bohai = made("渤海", {{119.0 + 50.0 / 60, 38.0 + 52.0 / 60}});
    const std::int32_t east = made("east of 96.5 E", {{150.0, -33.0}, {152.0, -34.0}});
    const std::int32_t empty = made("no way points", {});
    // The module lists what was stored behind its back when it is shown again.
    View().topModule.OnTab(CMuTop::kRoutes);
    auto* list = dynamic_cast<CRouteList*>(View().host.FindView(kRouteListId));
    ASSERT_NE(list, nullptr);
    const auto tapRow = [&](std::int32_t id) {
        std::int32_t row = 0;
        while (g_routeRecords.records[static_cast<std::size_t>(row)]->id != id) ++row;
        const float rowHeight = list->rowHeightMm / g_pixelSizeMm;
        const QPoint at(static_cast<int>((list->frame.left + list->frame.right) / 2),
                        static_cast<int>(list->frame.top + rowHeight * (static_cast<float>(row) + 0.5f)));
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(700);
        EXPECT_EQ(list->Model().selection.Ids(), (std::set<std::int32_t>{id}));
    };
    tapRow(bohai);
    WorldPoint centre = ViewCentre();
    EXPECT_NEAR(centre.x, 119.0 + 50.0 / 60, 0.01);
    EXPECT_NEAR(centre.y, 38.0 + 52.0 / 60, 0.01);
    tapRow(east);
    centre = ViewCentre();
    EXPECT_NEAR(centre.x, 151.0, 0.01);
    EXPECT_NEAR(centre.y, -33.5, 0.3);
    tapRow(empty);
    const WorldPoint still = ViewCentre();
    EXPECT_NEAR(still.x, centre.x, 1e-9);
    EXPECT_NEAR(still.y, centre.y, 1e-9);
    WithRenderThreadPaused([&] { DeleteRoutes({bohai, east, empty}); });
    ClearRouteList();
}

}  // namespace
}  // namespace Tavrik::test
