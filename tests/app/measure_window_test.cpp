// Measuring driven as the user drives it, over the converted NOAA cell US4MD81M with "开启捕捉"
// ticked: a tap three pixels beside Chesapeake Channel Lighted Buoy 86, with the ends of a depth
// contour within reach too, snaps to the buoy, and the length to Thomas Point Shoal Light is what
// geod gives between the positions ogrinfo reads from the S-57 cell. A double click adds one
// point, not two; Escape on the chart changes nothing, Escape in the measuring dialog ends
// measuring; a right click selects the chart under it as it does when nothing is measured.
#include <QAbstractButton>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "app/dialogs/dlg_measure.h"
#include "app/panel/cell_list.h"
#include "core/code_page.h"
#include "editing/vertex_snap_index.h"
#include "portrayal/view/world_coordinates.h"
#include "tests/app/noaa_harbour.h"

namespace Tavrik::test {
namespace {

constexpr char kCell[] = "US4MD81M";

// The first line a shell command prints; empty when it fails.
std::string FirstLineOf(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char line[4096] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    return read && status == 0 ? std::string(line) : std::string();
}

bool HasTool(const char* tool) { return !FirstLineOf(std::string("command -v ") + tool).empty(); }

struct LonLat {
    double longitude = 0;
    double latitude = 0;
};

// Where ogrinfo puts the named object of a layer of the cell (with its updates).
std::optional<LonLat> OgrPosition(const char* layer, const char* name)
{
    FILE* pipe = popen(("ogrinfo -ro -q '" + TavrikTest::NoaaCell().string() + "' " + layer + " -where \"OBJNAM = '" +
                        name + "'\" 2>/dev/null")
                           .c_str(),
                       "r");
    if (pipe == nullptr) return std::nullopt;
    std::optional<LonLat> found;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        LonLat at;
        if (!found && std::sscanf(line, " POINT (%lf %lf)", &at.longitude, &at.latitude) == 2) found = at;
    }
    pclose(pipe);
    return found;
}

// geod's ellipsoidal distance in metres on WGS 84.
double GeodMetres(const LonLat& a, const LonLat& b)
{
    char command[256];
    std::snprintf(command, sizeof command, "echo '%.9f %.9f %.9f %.9f' | geod +ellps=WGS84 -I +units=m -f '%%.4f'",
                  a.latitude, a.longitude, b.latitude, b.longitude);
    double forward = 0, backward = 0, metres = -1;
    std::sscanf(FirstLineOf(command).c_str(), "%lf %lf %lf", &forward, &backward, &metres);
    return metres;
}

// How long a step may take to show in the window on a loaded machine.
constexpr int kStateWaitMs = 10000;

class MeasureWindowTest : public NoaaHarbourWindowTest {
protected:
    void TearDown() override
    {
        if (CDlgMeasure* measure = View().topModule.chartModule.measureDialog) static_cast<QDialog*>(measure)->reject();
        if (editing_) LeaveEditMode();
        View().activeModule = -1;
        NoaaHarbourWindowTest::TearDown();
    }

    // The chart module's 量算 with "开启捕捉" ticked, the pointer resting on the chart.
    CDlgMeasure& StartMeasuring()
    {
        View().activeModule = 0;
        CMuChart& charts = View().topModule.chartModule;
        charts.ShowMeasure();
        CDlgMeasure* measure = charts.measureDialog;
        EXPECT_NE(measure, nullptr);
        QTest::mouseClick(measure->Item<QAbstractButton>(CDlgMeasure::kSnapCheck), Qt::LeftButton);
        EXPECT_TRUE(View().snapTracking);
        Settle();
        return *measure;
    }

    QPoint Pixel(const LonLat& at)
    {
        double x = 0, y = 0;
        GetProjection().Forward(at.longitude, at.latitude, x, y);
        RenderBarrier(&View().chart);
        const IntPoint pixel = View().chart.transform.WorldToScreen(x, y);
        return {pixel.x, pixel.y};
    }
    IntPoint Fixed(const LonLat& at)
    {
        double x = 0, y = 0;
        GetProjection().Forward(at.longitude, at.latitude, x, y);
        return WorldToFixed(x, y);
    }
    // The pointer moved to `at` once the chart is drawn (a move while a frame is pending is not
    // tracked for snapping), then resting there for a few of the window's ticks, in which the
    // layers snap the cursor.
    void Rest(const QPoint& at)
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !View().chart.dirty.load(); }, kStateWaitMs)) << "the chart is drawn";
        QTest::mouseMove(&View(), at);
        EXPECT_TRUE(QTest::qWaitFor([this, at] { return QPoint(View().mouseX, View().mouseY) == at; }, kStateWaitMs));
        QTest::qWait(4 * CChartView::kTimerMs);
    }
    // A tap's point is taken once the double-click interval has passed without a second press.
    bool WaitForPoints(std::size_t count)
    {
        return QTest::qWaitFor([this, count] { return View().measuredPoints.size() == count; }, kStateWaitMs);
    }
    // A left double click as the window system delivers it: press, release, the double click in
    // place of the second press, release.
    void DoubleClick(const QPoint& at)
    {
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, at);
    }

    bool editing_ = false;  // the test put the workspace into edit mode
};

TEST_F(MeasureWindowTest, ATapBesideABuoySnapsToItAndTheLengthIsGeods)
{
    if (!HasTool("ogrinfo") || !HasTool("geod")) GTEST_SKIP() << "ogrinfo or geod is not installed";
    const std::optional<LonLat> buoy = OgrPosition("BOYLAT", "Chesapeake Channel Lighted Buoy 86");
    const std::optional<LonLat> light = OgrPosition("LNDMRK", "Thomas Point Shoal Light");
    ASSERT_TRUE(buoy && light);
    // About 12 m a pixel: a depth contour passes 4 to 6 pixels south of the buoy. The two stand
    // about the middle of the chart beside the side panel.
    const LonLat middle{(buoy->longitude + light->longitude) / 2, (buoy->latitude + light->latitude) / 2};
    double x = 0, y = 0;
    GetProjection().Forward(middle.longitude, middle.latitude, x, y);
    View().chart.CenterOn(x, y, false);
    View().chart.SetScale(62000);
    Settle();
    const QPoint offset = ChartCentre() - Pixel(middle);
    View().chart.PanBy(offset.x(), offset.y());
    Settle();
    StartMeasuring();

    const QPoint nearBuoy = Pixel(*buoy) + QPoint(2, -2);
    ASSERT_TRUE(OnChart(nearBuoy) && OnChart(Pixel(*light)));
    Rest(nearBuoy);
    ASSERT_TRUE(QTest::qWaitFor([] { return g_geometryEditState.snapIndex.count(kCell) != 0; }, kStateWaitMs))
        << "the cell under the cursor is indexed";
    // The tap means something only where an end of a charted edge is within reach as well.
    const GeometryEditState& edit = g_geometryEditState;
    double cursorX = 0, cursorY = 0;
    View().ScreenToWorld(nearBuoy.x(), nearBuoy.y(), cursorX, cursorY);
    const IntPoint cursor = WorldToFixed(cursorX, cursorY);
    const IntPoint buoyFixed = Fixed(*buoy);
    const auto distance = [&cursor](const IntPoint& p) { return std::hypot(double(p.x) - cursor.x, double(p.y) - cursor.y); };
    bool edgeEndInReach = false;
    for (const BoxedPoints& run : edit.snapIndex.at(kCell).runs)
        for (const IntPoint& p : run.runPoints)
            edgeEndInReach = edgeEndInReach || (distance(p) <= edit.snapTolerance && distance(p) > distance(buoyFixed) + 100);
    ASSERT_TRUE(edgeEndInReach) << "no charted edge end within reach beside the buoy";

    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, nearBuoy);
    ASSERT_TRUE(WaitForPoints(1));
    const IntPoint first = WorldToFixed(View().measuredPoints[0].x, View().measuredPoints[0].y);
    EXPECT_LE(std::hypot(double(first.x) - buoyFixed.x, double(first.y) - buoyFixed.y), 2) << "on the buoy, not the contour";

    Rest(Pixel(*light));
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, Pixel(*light));
    ASSERT_TRUE(WaitForPoints(2));
    const double metres = GeodMetres(*buoy, *light);
    ASSERT_GT(metres, 0);
    // "总长：%.3f海里": the rhumb line and geod's geodesic differ by far less than its last digit.
    const std::string text = View().measuredLengthText;
    const std::string prefix = "总长：", suffix = "海里";
    ASSERT_TRUE(text.rfind(prefix, 0) == 0 && text.size() > prefix.size() + suffix.size() &&
                text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
        << text;
    const double miles = std::stod(text.substr(prefix.size(), text.size() - prefix.size() - suffix.size()));
    EXPECT_NEAR(miles, metres / 1852, 0.0006) << text << " against geod's " << metres << " m";
    Grab("measure_buoy_to_light");
}

TEST_F(MeasureWindowTest, ADoubleClickAddsOnePointAndOnlyEscapeInTheDialogEndsMeasuring)
{
    CDlgMeasure& measure = StartMeasuring();
    ASSERT_TRUE(measure.isVisible());
    const QPoint centre = ChartCentre();
    ASSERT_TRUE(OnChart(centre));
    Rest(centre);
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(WaitForPoints(1));
    const QPoint second = centre + QPoint(120, 40);
    Rest(second);
    DoubleClick(second);
    ASSERT_TRUE(WaitForPoints(2));
    EXPECT_EQ(View().measuredPoints.size(), 2u) << "the second press of a double click is no tap";
    const std::string length = View().measuredLengthText;
    EXPECT_NE(length, "总长：0.000米");

    // On the chart, Escape reaches the main window, which gives it no meaning.
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_Escape);
    EXPECT_TRUE(measure.isVisible()) << "Escape on the chart leaves the measuring dialog open";
    EXPECT_TRUE(View().measuring);
    EXPECT_EQ(View().measuredPoints.size(), 2u);
    EXPECT_EQ(View().measuredLengthText, length);

    QTest::keyClick(&measure, Qt::Key_Escape);
    EXPECT_FALSE(measure.isVisible()) << "Escape in the measuring dialog closes it";
    EXPECT_FALSE(View().measuring);
    EXPECT_TRUE(View().measuredPoints.empty());
}

// While measuring, a right click ends the line (the next tap starts another) and, identify being
// off, selects the charts under it in the chart list, as it does when nothing is measured.
TEST_F(MeasureWindowTest, ARightClickWhileMeasuringSelectsTheChartUnderIt)
{
    // The chart list holds the charts the workspace lists.
    EnterEditMode();
    editing_ = true;
    CDlgMeasure& measure = StartMeasuring();
    ASSERT_TRUE(measure.isVisible());
    CCellModel* cells = View().topModule.chartModule.CellModel();
    ASSERT_NE(cells, nullptr);
    cells->selection.ClearNames();
    const QPoint centre = ChartCentre();
    ASSERT_TRUE(OnChart(centre));
    Rest(centre);
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(WaitForPoints(1));

    const QPoint corner = centre + QPoint(60, 30);
    Rest(corner);
    QTest::mouseClick(&View(), Qt::RightButton, Qt::NoModifier, corner);
    EXPECT_TRUE(cells->selection.IsSelected(kCell)) << "the right click selects the chart it falls on";
    EXPECT_TRUE(View().restartMeasurement);
    EXPECT_EQ(View().measuredPoints.size(), 1u);
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, corner);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !View().restartMeasurement; }, kStateWaitMs)) << "the tap was taken";
    EXPECT_EQ(View().measuredPoints.size(), 1u) << "the next tap starts a new line";
    cells->selection.ClearNames();
}

}  // namespace
}  // namespace Tavrik::test
