// The chart window's pointer tools: grabbing a vertex of the edited geometry, and measuring clicks.
#include "app/layers/measured_length.h"
#include "core/geodesy.h"
#include "core/mercator_projection.h"
#include "platform/widgets/message_box.h"
#include "tests/app/main_window_fixture.h"

namespace Tavrik::test {
namespace {

TEST(MeasuredLength, TextInMetresBelowAThousandElseInNauticalMiles)
{
    EXPECT_EQ(MeasuredLengthText(0), "总长：0.000米");
    EXPECT_EQ(MeasuredLengthText(999.9), "总长：999.900米");
    EXPECT_EQ(MeasuredLengthText(1852), "总长：1.000海里");
    MercatorProjection projection;
    Geodesy geodesy;
    // One minute of latitude along a meridian is about a nautical mile.
    std::vector<WorldPoint> points(2);
    projection.Forward(120, 30, points[0].x, points[0].y);
    projection.Forward(120, 30 + 1.0 / 60, points[1].x, points[1].y);
    EXPECT_NEAR(RhumbLineLength(points, projection, geodesy), 1852, 5);
    EXPECT_EQ(RhumbLineLength({points[0]}, projection, geodesy), 0);
}

class ChartToolsTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        g_geometryEditState.Reset();
        View().measuring = false;
        View().activeModule = -1;
        MainWindowTest::TearDown();
    }
};

TEST_F(ChartToolsTest, PressNearAnEditedVertexGrabsItUnlessAppending)
{
    WorldPoint vertex;
    View().ScreenToWorld(200, 200, vertex.x, vertex.y);
    g_geometryEditState.vertices = {vertex};
    g_geometryEditState.active = true;
    View().activeModule = CMuTop::kCorrections;
    // The geometry belongs to no stored correction: the saves of the moved vertex and of the
    // appended one are refused, and said.
    std::vector<std::string> messages;
    const MessageAnswerer previousAnswerer = SetMessageAnswerer([&messages](MessageKind, const std::string& text) {
        messages.push_back(text);
        return true;
    });
    const double originX = View().chart.transform.originX;

    g_geometryEditState.mode = kEditModeIdle;
    QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, QPoint(203, 201));
    EXPECT_EQ(View().draggedVertex, 0);
    EXPECT_EQ(g_geometryEditState.currentVertex, 0);
    QTest::mouseMove(&View(), QPoint(260, 240));
    EXPECT_EQ(g_geometryEditState.mode, kEditModeMoving);
    QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, QPoint(260, 240));
    // A grabbed vertex is not a drag of the chart.
    EXPECT_DOUBLE_EQ(View().chart.transform.originX, originX);

    g_geometryEditState.mode = kEditModeAppend;
    QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, QPoint(203, 201));
    EXPECT_EQ(View().draggedVertex, -1);
    QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, QPoint(203, 201));

    // Far from the vertex nothing is grabbed.
    g_geometryEditState.mode = kEditModeIdle;
    QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    EXPECT_EQ(View().draggedVertex, -1);
    QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));

    // The chart module grabs the vertex left from another module's edit as well: the press is
    // the grab's, so a measuring tap there adds no point, and the release stores nothing.
    View().ScreenToWorld(650, 300, vertex.x, vertex.y);
    g_geometryEditState.vertices = {vertex};
    View().activeModule = CMuTop::kCharts;
    View().measuring = true;
    View().measuredPoints.clear();
    QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, QPoint(652, 301));
    EXPECT_EQ(View().draggedVertex, 0);
    EXPECT_EQ(g_geometryEditState.currentVertex, 0);
    QTest::mouseMove(&View(), QPoint(700, 340));
    QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, QPoint(700, 340));
    EXPECT_EQ(View().draggedVertex, -1);
    EXPECT_EQ(g_geometryEditState.mode, kEditModeIdle);
    EXPECT_TRUE(View().measuredPoints.empty());
    ASSERT_EQ(g_geometryEditState.vertices.size(), 1u);
    EXPECT_EQ(g_geometryEditState.vertices[0].x, vertex.x) << "the chart module stores no vertex";
    EXPECT_EQ(g_geometryEditState.vertices[0].y, vertex.y);
    EXPECT_EQ(messages, std::vector<std::string>(2, "保存坐标失败！"));
    SetMessageAnswerer(previousAnswerer);
}

// The taps stand right of the side panel, which takes the clicks over its views.
TEST_F(ChartToolsTest, MeasuringTapsAddPointsAndARightClickRestarts)
{
    View().activeModule = 0;
    View().measuring = true;
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, QPoint(450, 150));
    ASSERT_EQ(View().measuredPoints.size(), 1u);
    EXPECT_EQ(View().measuredLengthText, "总长：0.000米");
    QTest::qWait(600);  // past the double-tap time, so the next click is a tap of its own
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, QPoint(650, 150));
    ASSERT_EQ(View().measuredPoints.size(), 2u);
    EXPECT_NE(View().measuredLengthText, "总长：0.000米");
    QTest::mouseClick(&View(), Qt::RightButton, Qt::NoModifier, QPoint(650, 150));
    EXPECT_TRUE(View().restartMeasurement);
    QTest::qWait(600);
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 200));
    EXPECT_EQ(View().measuredPoints.size(), 1u);
    EXPECT_FALSE(View().restartMeasurement);
}

}  // namespace
}  // namespace Tavrik::test
