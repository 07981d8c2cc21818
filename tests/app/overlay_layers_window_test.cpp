// The overlay layers in the real window over the NOAA harbour, driven through the modules as a
// user does: a point notice placed with a tap stands its 5 mm marker on the point, a rectangle
// notice drawn with two taps is dashed with its marker inside, a selected notice is framed, and
// other tabs draw no notice; a route's way points and leg are drawn with WAYPNT01 and PLNRTE03.
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

#include "app/dialogs/dlg_announce.h"
#include "app/layers/marker_image.h"
#include "app/layers/obj_lyr.h"
#include "app/modules/mu_announce.h"
#include "app/modules/mu_route.h"
#include "app/panel/route_list.h"
#include "app/panel/announce_list.h"
#include "overlays/route_legs.h"
#include "portrayal/view/pixel_size.h"
#include "overlays/route_store.h"
#include "tests/app/edit_window_fixture.h"

namespace Tavrik::test {
namespace {

class OverlayLayersWindowTest : public EditWindowTest {
protected:
    void TearDown() override
    {
        if (IsSkipped()) return;
        if (auto* notices = dynamic_cast<CMuAnnounce*>(View().topModule.noticesModule.get()))
            if (CAnnounceModel* model = notices->Model()) model->selection.Clear();
        View().topModule.OnTab(CMuTop::kCharts);
        // The next test starts without overlays of this one.
        ResetAnnounceStore();
        ResetRouteStore();
        ClearRouteList();
        EditWindowTest::TearDown();
    }

    CMuAnnounce& Notices() { return *static_cast<CMuAnnounce*>(View().topModule.noticesModule.get()); }
    const std::set<std::int32_t>& Selected() { return Notices().Model()->selection.Ids(); }

    void ShowTab(std::int32_t tab)
    {
        View().topModule.OnTab(tab);
        Settle();
    }

    // Adds a notice through its tool and the dialog, then gives it its geometry with taps on the
    // chart as the user does; the edit ends as when another notice is chosen.
    void AddNotice(CMuAnnounce::Tool tool, const char* name, int drawTool, const std::vector<QPoint>& taps)
    {
        QTimer::singleShot(0, [=] {
            auto* dialog = dynamic_cast<CDlgAnnounce*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            dialog->Item<QLineEdit>(CDlgAnnounce::kNameEdit)->setText(QString::fromUtf8(name));
            dialog->Item<QLineEdit>(CDlgAnnounce::kContentEdit)->setText(QStringLiteral("内容"));
            dialog->Item<QRadioButton>(drawTool)->setChecked(true);
            static_cast<QDialog*>(dialog)->accept();
        });
        Notices().OnTool(tool);
        ASSERT_TRUE(g_geometryEditState.active);
        ASSERT_EQ(g_geometryEditState.mode, kEditModeAppend);
        for (const QPoint& at : taps) Tap(at);
        EndEdit();
    }
    void EndEdit()
    {
        g_objEditor->reject();
        g_geometryEditState.Reset();
        Notices().UpdatePanel();
        Settle();
    }

    // A click on the middle of row `index` of the notices list, as the user clicks it.
    void TapNoticeRow(int index)
    {
        const RectF& list = Notices().List()->frame;
        const float row = CAnnounceList::kNoticeRowHeightMm / g_pixelSizeMm;
        const QPoint at(static_cast<int>((list.left + list.right) / 2),
                        static_cast<int>(list.top + row * (static_cast<float>(index) + 0.5f)));
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(700);
    }

    static int Changed(const QImage& a, const QImage& b, const QRect& box)
    {
        int changed = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return changed;
    }
};

TEST_F(OverlayLayersWindowTest, NoticeMarkersOutlinesAndSelectionFrameAsTheUserAddsThem)
{
    ShowTab(CMuTop::kNotices);
    const QImage empty = Grab("notices_empty");
    const QPoint c = ChartCentre();
    const QPoint point = c + QPoint(-110, 40);
    const QPoint corner1 = c + QPoint(10, -60), corner2 = c + QPoint(100, 30);
    ASSERT_TRUE(Inside(point) && Inside(corner1) && Inside(corner2));

    // A point notice: one tap gives its one vertex; a second tap adds nothing.
    AddNotice(CMuAnnounce::kAddPoint, "浮标", CDlgAnnounce::kPolygonRadio, {point, point + QPoint(30, 0)});
    ASSERT_EQ(g_announceRecords.records.size(), 1U);
    EXPECT_EQ(g_announceRecords.records[0]->vertices.size(), 1U);
    // Where the tap was stored (a snap may have moved it onto a chart feature nearby).
    const IntPoint stored = g_announceRecords.records[0]->vertices[0];
    const WorldPoint pointWorld{stored.x / 100.0, stored.y / 100.0};
    const QPoint placed = Pixel(pointWorld);
    Notices().Model()->selection.Clear();
    Settle();
    const QImage marked = Grab("notice_point_marker");
    // The marker stands 5 mm high on the point, as wide as its aspect gives: every changed pixel
    // lies in that box, and the box is well inked.
    const int height = static_cast<int>(std::lround(kMarkerHeightMm / g_pixelSizeMm));
    const int halfWidth = height / 4 + 1;
    const QRect marker(placed.x() - halfWidth, placed.y() - height, 2 * halfWidth + 1, height + 1);
    const QRect around = marker.adjusted(-20, -20, 20, 20);
    EXPECT_GT(Changed(empty, marked, marker), height * halfWidth / 2);
    EXPECT_EQ(Changed(empty, marked, around) - Changed(empty, marked, marker), 0) << "nothing outside the marker";

    // A rectangle drawn with two taps: kind 3 with four corners, its outline dashed and its
    // marker at its label point inside.
    AddNotice(CMuAnnounce::kAddArea, "锚地", CDlgAnnounce::kRectangleRadio, {corner1, corner2});
    ASSERT_EQ(g_announceRecords.records.size(), 2U);
    const AnnounceRecord& area = *g_announceRecords.records[1];
    EXPECT_EQ(area.kind, kKindArea);
    EXPECT_EQ(area.vertices.size(), 4U);
    const QImage rectangle = Grab("notice_rectangle");
    const QPoint low = Pixel({area.vertices[0].x / 100.0, area.vertices[0].y / 100.0});
    const QPoint high = Pixel({area.vertices[2].x / 100.0, area.vertices[2].y / 100.0});
    const int top = std::min(low.y(), high.y());
    const QRect topEdge(std::min(low.x(), high.x()) + 5, top - 2, std::abs(high.x() - low.x()) - 10, 5);
    const int dashed = Changed(empty, rectangle, topEdge);
    EXPECT_GT(dashed, topEdge.width() / 3) << "the top edge is drawn";
    EXPECT_LT(dashed, topEdge.width() * 5) << "in dashes";
    const QPoint middle = (low + high) / 2;
    EXPECT_GT(Changed(empty, rectangle, QRect(middle.x() - halfWidth, middle.y() - height, 2 * halfWidth, height)),
              height * halfWidth / 2)
        << "the marker stands inside the area";

    // Another tab draws no notice.
    ShowTab(CMuTop::kCorrections);
    const QImage corrections = Grab("notices_other_tab");
    EXPECT_EQ(Changed(empty, corrections, marker), 0);
    EXPECT_EQ(Changed(empty, corrections, topEdge), 0);

    // Taps on the chart select in the list: the marker above the point (farther than 1.5 mm from
    // the point itself), the inside of the area, both with Ctrl, nothing on open water.
    ShowTab(CMuTop::kNotices);
    const std::int32_t pointId = g_announceRecords.records[0]->id;
    const QPoint onMarker = placed - QPoint(0, height * 3 / 4);
    const QPoint water = c + QPoint(-110, -90);
    ASSERT_TRUE(Inside(onMarker) && Inside(water));
    Tap(onMarker);
    EXPECT_EQ(Selected(), std::set<std::int32_t>{pointId});
    Tap(middle + QPoint(0, 8));
    EXPECT_EQ(Selected(), std::set<std::int32_t>{area.id});
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::ControlModifier, onMarker);
    QTest::qWait(700);
    EXPECT_EQ(Selected(), (std::set<std::int32_t>{pointId, area.id}));
    Tap(water);
    EXPECT_TRUE(Selected().empty());

    // Clicking the point's row selects it and centres the chart on it,
    // where it is framed 3 mm around.
    TapNoticeRow(0);
    ASSERT_EQ(Notices().Model()->selection.Ids().size(), 1U);
    Settle();
    const QImage framed = Grab("notice_point_framed");
    const QPoint centred = Pixel(pointWorld);
    Notices().Model()->selection.Clear();
    View().update();
    Settle();
    const QImage unframed = Grab("notice_point_unframed");
    const int margin = static_cast<int>(std::lround(3.0 / g_pixelSizeMm));
    EXPECT_GT(Changed(unframed, framed, QRect(centred.x() - margin - 1, centred.y() - 5, 3, 11)), 3)
        << "the left side of the frame";
    EXPECT_GT(Changed(unframed, framed, QRect(centred.x() - 5, centred.y() + margin - 1, 11, 3)), 3)
        << "the bottom of the frame";
    EXPECT_EQ(Changed(unframed, framed, QRect(centred.x() - margin + 3, centred.y() + 3, 5, 5)), 0)
        << "inside the frame nothing changes";
}

TEST_F(OverlayLayersWindowTest, RoutesAreDrawnWithWaypointSymbolsAndTheirLeg)
{
    ShowTab(CMuTop::kRoutes);
    const QImage before = Grab("routes_empty");
    const QPoint c = ChartCentre();
    const QPoint a = c + QPoint(-100, 30), b = c + QPoint(100, -30);
    ASSERT_TRUE(Inside(a) && Inside(b));
    const std::int32_t id = AddRoute("吴淞口");
    ASSERT_GT(id, 0);
    nlohmann::json legs = nlohmann::json::array({DefaultLeg(), DefaultLeg()});
    ASSERT_TRUE(SaveRouteGeometry(id, ToFixedPoints({World(a), World(b)}), legs));
    View().topModule.routesModule->Refresh();
    View().chart.Invalidate(false);
    Settle();
    const QImage drawn = Grab("route_layer");
    // A way-point symbol (a ring) at each end, the leg between them.
    for (const QPoint& end : {a, b}) EXPECT_GT(Changed(before, drawn, QRect(end - QPoint(16, 16), QSize(33, 33))), 20);
    const QPoint mid = (a + b) / 2;
    EXPECT_GT(Changed(before, drawn, QRect(mid - QPoint(6, 6), QSize(13, 13))), 3) << "the leg";
    // A tap on the leg selects the route in the list; one beside it selects nothing.
    Tap(mid);
    auto* routes = static_cast<CMuRoute*>(View().topModule.routesModule.get());
    EXPECT_EQ(routes->Model()->selection.Ids(), std::set<std::int32_t>{id});
    Tap(mid + QPoint(0, 40));
    EXPECT_TRUE(routes->Model()->selection.Ids().empty());
    // Off the route the chart is as it was.
    EXPECT_EQ(Changed(before, drawn, QRect(mid + QPoint(0, 60), QSize(20, 20))), 0);

    // Another tab draws no route.
    ShowTab(CMuTop::kNotices);
    EXPECT_EQ(Changed(before, Grab("routes_other_tab"), QRect(a - QPoint(16, 16), QSize(33, 33))), 0);
}

}  // namespace
}  // namespace Tavrik::test
