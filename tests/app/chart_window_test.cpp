// The chart window driven as a user drives it: keys, wheel and drags on the real main window,
// each checked on the view transform and, after the frame, on probe pixels of the grabbed window.
#include <QCursor>
#include <QEventLoop>
#include <QTimer>
#include <QWheelEvent>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "app/dialogs/display_config.h"
#include "core/async_task.h"
#include "core/task_manager.h"
#include "portrayal/view/chart_projection.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"
#include "store/config_db.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/paint_counter.h"

namespace Tavrik::test {
namespace {

// How long a change of pace or a repaint after input may take on a loaded machine: a bound for a
// failure, not a wait.
constexpr int kPaceChangeWaitMs = 10000;

// The share of probe pixels of `after` that show what `before` showed `dx`, `dy` pixels away.
double ShiftedMatch(const QImage& before, const QImage& after, int dx, int dy)
{
    int compared = 0;
    int matched = 0;
    for (int y = 20; y < before.height() - 20; y += 7) {
        for (int x = 20; x < before.width() - 20; x += 7) {
            const int sx = x + dx;
            const int sy = y + dy;
            if (sx < 0 || sy < 0 || sx >= after.width() || sy >= after.height()) continue;
            ++compared;
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(sx, sy);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= 6) {
                ++matched;
            }
        }
    }
    return compared == 0 ? 0.0 : double(matched) / compared;
}

// How many distinct colours the image shows: a drawn map has land, sea and roads.
int DistinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 0; x < image.width(); x += 5) colours.insert(image.pixel(x, y));
    return colours.size();
}

TEST_F(MainWindowTest, OpensOnTheFirstStartViewWithTheRoadMap)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vostrafel - "));
    EXPECT_EQ(View().geometry(), dialog->rect());
    double lon = 0;
    double lat = 0;
    double x = 0;
    double y = 0;
    View().chart.transform.CenterWorld(x, y);
    GetProjection().Inverse(x, y, lon, lat);
    EXPECT_NEAR(lon, kFirstStartLongitude, 1e-3);
    EXPECT_NEAR(lat, kFirstStartLatitude, 1e-3);
    EXPECT_NEAR(View().chart.transform.DisplayScale(GetProjection(), g_pixelSizeMm), kFirstStartScale, 1000);
    EXPECT_NE(WebMapRegistry::Instance().Find(kRoadMapName), nullptr);
    // The Bohai Sea, in the road map's sea colour, beside the side panel (which covers the
    // window's centre).
    const QImage shot = Grab("first_start");
    EXPECT_EQ(shot.pixel(shot.width() * 3 / 4, shot.height() / 2) & 0xFFFFFF, 0xAAD3DFu);
}

TEST_F(MainWindowTest, ArrowKeysPanAHundredPixels)
{
    ShowCoast();
    // The side panel stands still over the moving chart: these pictures compare the chart alone.
    View().host.RemoveView(0, true);
    struct Case {
        Qt::Key key;
        int dx;
        int dy;
    };
    for (const Case& c : {Case{Qt::Key_Left, 100, 0}, Case{Qt::Key_Up, 0, 100}, Case{Qt::Key_Right, -100, 0},
                          Case{Qt::Key_Down, 0, -100}}) {
        const QImage before = Grab("key_before");
        ASSERT_GE(DistinctColours(before), 3);
        const double originX = View().chart.transform.originX;
        const double originY = View().chart.transform.originY;
        QTest::keyClick(&View(), c.key);
        EXPECT_DOUBLE_EQ(View().chart.transform.originX - originX, c.dx) << c.key;
        EXPECT_DOUBLE_EQ(View().chart.transform.originY - originY, c.dy) << c.key;
        Settle();
        const QImage after = Grab("key_after");
        EXPECT_GT(ShiftedMatch(before, after, c.dx, c.dy), 0.95) << c.key;
    }
}

TEST_F(MainWindowTest, KeysZoomAboutTheCentreAndShowTheWholeWorld)
{
    ShowCoast();
    const double resolution = View().chart.transform.resolution;
    QTest::keyClick(&View(), Qt::Key_X);
    EXPECT_NEAR(View().chart.transform.resolution / resolution, 0.9, 1e-3);
    QTest::keyClick(&View(), Qt::Key_Z);
    EXPECT_NEAR(View().chart.transform.resolution / resolution, 0.99, 1e-3);
    QTest::keyClick(&View(), Qt::Key_V);
    EXPECT_LE(View().chart.transform.WorldWidthPixels(), static_cast<std::uint32_t>(View().width()));
    Settle();
    EXPECT_GE(DistinctColours(Grab("whole_world")), 2);
    // Esc and Enter leave the main window open.
    QTest::keyClick(&View(), Qt::Key_Escape);
    QTest::keyClick(&View(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
}

void Wheel(QWidget& widget, QPoint at, int delta)
{
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

TEST_F(MainWindowTest, WheelZoomsAboutTheCursor)
{
    ShowCoast();
    // On the chart, right of the side panel.
    const QPoint at(View().width() * 3 / 4, 150);
    struct Case {
        int delta;
        double factor;
    };
    for (const Case& c : {Case{120, 1.1}, Case{-120, 0.9}, Case{0, 0.9}}) {
        double worldX = 0;
        double worldY = 0;
        View().ScreenToWorld(at.x(), at.y(), worldX, worldY);
        const double resolution = View().chart.transform.resolution;
        Wheel(View(), at, c.delta);
        EXPECT_NEAR(View().chart.transform.resolution / resolution, c.factor, 1e-3) << c.delta;
        const IntPoint still = View().chart.transform.WorldToScreen(worldX, worldY);
        EXPECT_NEAR(still.x, at.x(), 1) << c.delta;
        EXPECT_NEAR(still.y, at.y(), 1) << c.delta;
    }
    Settle();
    EXPECT_GE(DistinctColours(Grab("wheel")), 2);
}

TEST_F(MainWindowTest, LeftDragPansWithThePointer)
{
    ShowCoast();
    // The side panel stands still over the moving chart: these pictures compare the chart alone.
    View().host.RemoveView(0, true);
    const QImage before = Grab("drag_before");
    ASSERT_GE(DistinctColours(before), 3);
    const double originX = View().chart.transform.originX;
    const double originY = View().chart.transform.originY;
    QPoint at(300, 300);
    QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, at);
    for (int step = 0; step < 16; ++step) {
        at += QPoint(-10, 5);
        QTest::mouseMove(&View(), at);
    }
    QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, at);
    const double dx = View().chart.transform.originX - originX;
    const double dy = View().chart.transform.originY - originY;
    // The drag starts past the toolkit's threshold; from there the chart follows the pointer.
    EXPECT_LE(dx, -100);
    EXPECT_GE(dx, -160);
    EXPECT_NEAR(dy / dx, -0.5, 0.05);
    Settle();
    EXPECT_GT(ShiftedMatch(before, Grab("drag_after"), int(std::lround(dx)), int(std::lround(dy))), 0.95);
}

TEST_F(MainWindowTest, RightDragDrawsTheRubberBand)
{
    ShowCoast();
    const QPoint anchor(100, 120);
    const QPoint corner(260, 220);
    const double originX = View().chart.transform.originX;
    QTest::mousePress(&View(), Qt::RightButton, Qt::NoModifier, anchor);
    QTest::mouseMove(&View(), corner);
    EXPECT_TRUE(View().rubberBand);
    const QImage band = Grab("rubber_band");
    for (const QPoint& edge : {QPoint(180, 120), QPoint(180, 220), QPoint(100, 170), QPoint(260, 170)}) {
        EXPECT_EQ(band.pixel(edge) & 0xFFFFFF, 0u) << edge.x() << "," << edge.y();
    }
    QTest::mouseRelease(&View(), Qt::RightButton, Qt::NoModifier, corner);
    EXPECT_FALSE(View().rubberBand);
    // The band is not a pan.
    EXPECT_DOUBLE_EQ(View().chart.transform.originX, originX);
    const QImage after = Grab("rubber_band_gone");
    int black = 0;
    for (int x = 100; x <= 260; x += 4) black += (after.pixel(x, 120) & 0xFFFFFF) == 0 ? 1 : 0;
    EXPECT_LT(black, 5);
}

TEST_F(MainWindowTest, ViewIsSavedAtCloseAndRestoredAtTheNextStart)
{
    QTest::keyClick(&View(), Qt::Key_Left);
    QTest::keyClick(&View(), Qt::Key_X);
    double x = 0;
    double y = 0;
    View().chart.transform.CenterWorld(x, y);
    const double scale = View().chart.transform.DisplayScale(GetProjection(), g_pixelSizeMm);
    CloseWindow();
    bool found = false;
    EXPECT_NEAR(std::atof(g_configDb.GetConfigText("ChartCenterX", &found).c_str()), x, 1);
    EXPECT_TRUE(found);
    EXPECT_NEAR(std::atof(g_configDb.GetConfigText("ChartScale").c_str()), scale, 1);

    OpenWindow(false);
    double restoredX = 0;
    double restoredY = 0;
    View().chart.transform.CenterWorld(restoredX, restoredY);
    const double metresPerPixel = 1 / View().chart.transform.resolution;
    EXPECT_NEAR(restoredX, x, metresPerPixel);
    EXPECT_NEAR(restoredY, y, metresPerPixel);
    EXPECT_NEAR(View().chart.transform.DisplayScale(GetProjection(), g_pixelSizeMm) / scale, 1.0, 0.01);
}

// The 10 ms timer repaints what changed, and an idle window with nothing changing costs no paint.
TEST_F(MainWindowTest, IdleWindowPaintsOnlyWhenSomethingChanges)
{
    ShowCoast();
    PaintCounter counter(&View());
    QTest::qWait(30 * CChartView::kTimerMs);
    EXPECT_EQ(counter.paints, 0);
    // Left alone, the window ticks slowly; input brings the fast tick back.
    EXPECT_TRUE(QTest::qWaitFor([this] { return View().timer.interval() == CChartView::kIdleTimerMs; }, kPaceChangeWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([this] { return dialog->PumpInterval() == CChartView::kIdleTimerMs; }, kPaceChangeWaitMs))
        << "the engine's pump follows the slow tick";
    EXPECT_EQ(counter.paints, 0);

    // The pointer's position shows in the read-out. The pump, which hands over the tiles a pan
    // downloads, is fast again at once, with the window's timer.
    QTest::mouseMove(&View(), QPoint(300, 300));
    EXPECT_EQ(View().timer.interval(), CChartView::kTimerMs);
    EXPECT_EQ(dialog->PumpInterval(), CVostrafelDlg::kTimerMs);
    EXPECT_TRUE(QTest::qWaitFor([&counter] { return counter.paints >= 1; }, kPaceChangeWaitMs));

    // A new frame.
    const int before = counter.paints;
    QTest::keyClick(&View(), Qt::Key_Left);
    Settle();
    EXPECT_GT(counter.paints, before);
}

// While a frame is being drawn the window waits up to a frame's time for it rather than paint the
// old picture moved meanwhile: the paint would only take the window's thread and the picture
// from the render thread finishing the frame. A frame that is late still lets the moved picture
// show once the wait is over.
TEST_F(MainWindowTest, APanWaitsAFrameForItsPictureBeforeShowingTheOldOneMoved)
{
    ShowCoast();
    View().timer.stop();
    PaintCounter counter(&View());
    const auto tick = [this] {
        View().OnTimer();
        QCoreApplication::processEvents();
    };
    RenderThread::RequestPause();
    RenderThread::WaitUntilPaused();
    const auto pressed = std::chrono::steady_clock::now();
    QTest::keyClick(&View(), Qt::Key_Left);
    tick();
    const auto waited = std::chrono::steady_clock::now() - pressed;
    // A machine that stalled the test for longer than the wait has nothing to show here.
    if (waited < std::chrono::milliseconds(CChartView::kFrameHoldMs)) {
        EXPECT_EQ(counter.paints, 0) << "the tick right after the key waits for the frame";
    }
    QTest::qWait(static_cast<int>(CChartView::kFrameHoldMs) + 4);
    tick();
    EXPECT_EQ(counter.paints, 1) << "the old picture moved, once the wait is over";
    tick();
    EXPECT_EQ(counter.paints, 1) << "and not again while the frame is still on its way";

    RenderThread::Resume();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !View().chart.dirty.load(); }, 10000));
    tick();
    EXPECT_EQ(counter.paints, 2) << "the frame, as soon as it is there";
}

}  // namespace
}  // namespace Tavrik::test

namespace Tavrik::test {
namespace {

// A task whose ending opens a message inside the pump's tick (the message's own event loop, here
// a nested loop with the pointer moving over the chart window meanwhile, which brings the fast
// pace back): the pump does not run inside it, which would complete the task again, and it
// takes the new pace once the message is closed.
class MessageAtCompletion : public AsyncTask {
public:
    MessageAtCompletion(CChartView& view, int& completions, bool& closed)
        : view_(view), completions_(completions), closed_(closed)
    {
    }
    void OnComplete() override
    {
        ++completions_;
        QEventLoop message;
        QTimer::singleShot(100, &view_, [this] {
            // Two points: a move to where the pointer is already sends nothing.
            QTest::mouseMove(&view_, QPoint(200, 200));
            QTest::mouseMove(&view_, QPoint(300, 300));
        });
        QTimer::singleShot(400, &message, &QEventLoop::quit);
        message.exec();
        closed_ = true;
    }

private:
    CChartView& view_;
    int& completions_;
    bool& closed_;
};

TEST_F(MainWindowTest, AMessageOpenedInThePumpsTickIsNotPumpedAgainWhenThePaceChanges)
{
    ShowCoast();
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog->PumpInterval() == CChartView::kIdleTimerMs; }, kPaceChangeWaitMs));
    int completions = 0;
    bool closed = false;
    TaskManager::Instance().Submit(new MessageAtCompletion(View(), completions, closed));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    EXPECT_EQ(completions, 1) << "a pump inside the message completes its task again";
    EXPECT_EQ(View().timer.interval(), CChartView::kTimerMs);
    EXPECT_EQ(dialog->PumpInterval(), CVostrafelDlg::kTimerMs) << "the pace taken at the end of the tick";
}

// A background task that runs until the test lets it end (or it is cancelled, so that a failed
// test never holds the engine's shut-down).
class HeldUntilReleased : public AsyncTask {
public:
    struct Hold {
        std::atomic<bool> released{false};
        bool completed = false;
    };
    explicit HeldUntilReleased(std::shared_ptr<Hold> hold) : hold_(std::move(hold)) {}
    void Run() override
    {
        while (!hold_->released.load() && !cancelled_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void OnComplete() override { hold_->completed = true; }
    void Cancel() override { cancelled_ = true; }
    bool IsCancelled() const override { return cancelled_.load(); }

private:
    std::shared_ptr<Hold> hold_;
    std::atomic<bool> cancelled_{false};
};

// Work under way (a drawing's blocks, a download) waits for the pump to hand each step on: the
// pump keeps its full pace while any task runs, however long the chart window has been idle and
// also with a modal box open, and rests again once none is left.
TEST_F(MainWindowTest, ThePumpKeepsItsFullPaceWhileATaskIsUnderWayAndRestsWhenNoneIs)
{
    ShowCoast();
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog->PumpInterval() == CChartView::kIdleTimerMs; }, kPaceChangeWaitMs));
    auto hold = std::make_shared<HeldUntilReleased::Hold>();
    struct ReleaseAtEnd {
        std::shared_ptr<HeldUntilReleased::Hold> hold;
        ~ReleaseAtEnd() { hold->released = true; }
    } releaseAtEnd{hold};

    // Started from a dialog beside the chart window (the drawing's import), no input on the chart.
    TaskManager::Instance().Submit(new HeldUntilReleased(hold));
    EXPECT_TRUE(QTest::qWaitFor([this] { return dialog->PumpInterval() == CVostrafelDlg::kTimerMs; }, kPaceChangeWaitMs))
        << "the pump takes the full pace for the task";
    // Longer than the chart window waits before it slows down.
    QTest::qWait(static_cast<int>(CChartView::kIdleAfterMs) + 2 * CChartView::kIdleTimerMs);
    EXPECT_EQ(dialog->PumpInterval(), CVostrafelDlg::kTimerMs) << "the pump keeps the full pace while the task runs";

    int paceUnderTheBox = 0;
    QTimer::singleShot(3 * CChartView::kIdleTimerMs, [&] {
        paceUnderTheBox = dialog->PumpInterval();
        if (auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget())) about->accept();
    });
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    EXPECT_EQ(paceUnderTheBox, CVostrafelDlg::kTimerMs) << "and under a modal box";

    hold->released = true;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return hold->completed && dialog->PumpInterval() == CChartView::kIdleTimerMs; }, kPaceChangeWaitMs))
        << "the task completed and the pump rests again";
}

TEST_F(MainWindowTest, MalformedSnapSettingOpensWithTheDefault)
{
    CloseWindow();
    g_configDb.SetConfigText("SnapSetting", R"({"Snap": 1, "SnapToDepth": "no"})");
    g_geometryEditState.snapEnabled = false;
    g_geometryEditState.snapToDepth = true;
    OpenWindow();
    EXPECT_TRUE(g_geometryEditState.snapEnabled);
    EXPECT_FALSE(g_geometryEditState.snapToDepth);
    g_configDb.SetConfigText("SnapSetting", R"({"Snap": false, "SnapToDepth": true})");
    View().LoadDisplaySettings(true);
    EXPECT_FALSE(g_geometryEditState.snapEnabled);
    EXPECT_TRUE(g_geometryEditState.snapToDepth);
}

// The window's mouse point is what the last mouse move or right-button event gave: a pointer that
// stands over the window without moving leaves it, and the read-out, at the window's top-left
// corner however often the window paints.
TEST_F(MainWindowTest, OnlyMouseEventsMoveTheMousePoint)
{
    const QPoint over(700, 300);
    QCursor::setPos(View().mapToGlobal(over));
    View().repaint();
    View().repaint();
    EXPECT_EQ(QPoint(View().mouseX, View().mouseY), QPoint(0, 0));
    double longitude = 0, latitude = 0, cornerLongitude = 0, cornerLatitude = 0, x = 0, y = 0;
    RenderBarrier(nullptr);
    View().CursorPosition(longitude, latitude);
    View().ScreenToWorld(0, 0, x, y);
    GetProjection().Inverse(x, y, cornerLongitude, cornerLatitude);
    EXPECT_NEAR(longitude, cornerLongitude, 1e-9);
    EXPECT_NEAR(latitude, cornerLatitude, 1e-9);

    QTest::mouseMove(&View(), over);
    EXPECT_EQ(QPoint(View().mouseX, View().mouseY), over);
}

}  // namespace
}  // namespace Tavrik::test
