// The chart module's tools in the real main window, driven as a user drives them: the measuring
// dialog with its rubber leg and label, the locate-and-scale dialog with every position form, the
// hidden-object switch, the online base map, closing the tools on a module switch, and the tools'
// layers opened and closed in every order. Each is checked on the chart window's state, the
// dialogs' fields, the files and probe pixels of the grabbed window.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "app/chart_window/scale_and_pos.h"
#include "app/dialogs/dlg_identify.h"
#include "app/dialogs/dlg_import_dwg.h"
#include "app/dialogs/dlg_measure.h"
#include "app/dialogs/dlg_online_map.h"
#include "app/dialogs/dlg_scale_and_pos.h"
#include "app/dialogs/dlg_scale_range.h"
#include "app/dialogs/dlg_scale_setting.h"
#include "app/layers/cor_lyr.h"
#include "app/layers/hidden_obj_lyr.h"
#include "app/layers/location_lyr.h"
#include "app/layers/measure_lyr.h"
#include "app/layers/measured_length.h"
#include "app/layers/online_base_map.h"
#include "app/layers/zone_layer.h"
#include "app/panel/tool_list.h"
#include "cloud/workspace_session.h"
#include "core/position_text.h"
#include "editing/hidden_object_display.h"
#include "platform/widgets/message_box.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/pixel_size.h"
#include "store/chart_library.h"
#include "store/hidden_object_table.h"
#include "tests/app/main_window_fixture.h"

namespace Tavrik::test {
namespace {

// Drives the chart tools through clicks, key strokes and direct calls on the main window, then
// compares its layer lists, the dialogs' texts and pixels of grabs. ChartModuleTools supplies the
// input helpers and collects message texts; ToolLayerOrders builds on it and opens and closes the
// tools in permuted orders. A tool's layer is put into one of the chart's two lists, renderLayers
// or paintOverlays, when the tool opens and taken out when it closes, and many checks rest on
// that. Settle, Repainted and RenderBarrier stand between an input and a check on the drawn view,
// so that the check sees the view after the input.
TEST(MeasureLegText, LegsFromAThousandMetresAreInNauticalMilesToOneDecimal)
{
    // 1000 / 1852 is 0.54, shown as 0.5. The change of unit includes 1000 itself, while 999.94 in
    // the next line still reads in metres.
    EXPECT_EQ(MeasureLegText(90, 1000), u"90.0度,0.5海里");
    // A course that rounds up to the full circle is not brought back to zero: 359.96 reads 360.0.
    EXPECT_EQ(MeasureLegText(359.96, 999.94), u"360.0度,999.9米");
    // 45.25 has an exact binary value, so this is a true tie, and it goes to the even digit: 45.2
    // and not 45.3.
    EXPECT_EQ(MeasureLegText(45.25, 1852), u"45.2度,1.0海里");
    EXPECT_EQ(MeasureLegText(0, 0), u"0.0度,0.0米");
}

// Black ink, also where a 1-pixel line covers half of a pixel.
bool Dark(QRgb pixel) { return qRed(pixel) + qGreen(pixel) + qBlue(pixel) < 400; }

// Fixture for tests that work the tools of the chart module. It adds clicks, typing and view
// read-outs to the main window fixture and keeps the text of each message box in `messages`, so a
// test can check both that a message came and that none did.
class ChartModuleTools : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Answers a message box at once with true, so that no modal box holds up the test. It is
        // set after the base SetUp has run, so `messages` starts with what the test itself causes.
        SetMessageAnswerer([this](MessageKind, const std::string& text) {
            messages.push_back(text);
            return true;
        });
    }
    void TearDown() override
    {
        // The answerer captures this fixture and must not outlive it. The geometry edit state is
        // global, and the measuring test puts an entry into its snap index, so it is reset for the
        // next test.
        SetMessageAnswerer({});
        g_geometryEditState.Reset();
        MainWindowTest::TearDown();
    }

    CMuChart& Module() { return View().topModule.chartModule; }
    CToolList& Tools() { return *dynamic_cast<CToolList*>(View().host.FindView(kToolListId)); }

    // A click on the chart window, standing alone (never the second half of a double tap).
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(&View(), button, Qt::NoModifier, at);
        View().host.doubleTap = {};
    }
    void TapTool(std::int32_t index)
    {
        // Item frames are in the list's own content coordinates, and adding the inner offset gives
        // the place in the window. An item from 100 to 140 with an offset of -30 is tapped at 120
        // - 30 = 90.
        const RectF& item = Tools().items[static_cast<std::size_t>(index)]->frame;
        const PointF& offset = Tools().inner.offset;
        Click(QPoint(static_cast<int>((item.left + item.right) / 2 + offset.x),
                     static_cast<int>((item.top + item.bottom) / 2 + offset.y)));
    }
    // The window repainted with what the chart window holds now.
    QImage Repainted(const std::string& name)
    {
        View().update();
        // update() just queues a paint event; the wait runs the event loop so that the window is
        // painted before the grab.
        QTest::qWait(30);
        return Grab(name);
    }
    void ClickButton(DialogBase& dialog, int id) { QTest::mouseClick(dialog.Item<QAbstractButton>(id), Qt::LeftButton); }
    void Type(DialogBase& dialog, int id, const QString& text)
    {
        auto* edit = dialog.Item<QLineEdit>(id);
        // keyClicks adds to the text that is there, so the old text has to go first. Sending keys
        // instead of calling setText lets the edit treat the text as typed input.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // A double tap on the position and scale read-out; the locate-and-scale dialog it opens.
    CDlgScaleAndPos* DoubleTapReadout()
    {
        auto* readout = dynamic_cast<CScaleAndPos*>(View().host.FindView(kScaleAndPosId));
        if (readout == nullptr) return nullptr;
        const QPoint at(static_cast<int>((readout->frame.left + readout->frame.right) / 2),
                        static_cast<int>((readout->frame.top + readout->frame.bottom) / 2));
        // The pointer is moved first because the position the dialog takes over is the one under
        // the pointer.
        QTest::mouseMove(&View(), at);
        // Two ordinary clicks at one place, sent without a wait between them, which the view's
        // host counts as a double tap. The record is cleared afterwards so that a later click does
        // not join this pair.
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        View().host.doubleTap = {};
        return readout->locateDialog;
    }
    void CentreLonLat(double& lon, double& lat)
    {
        double x = 0, y = 0;
        // Comes before the transform is read, so that a move of the view that is still under way
        // is included.
        RenderBarrier(nullptr);
        View().chart.transform.CenterWorld(x, y);
        GetChartLibrary().Projection().Inverse(x, y, lon, lat);
    }

    std::vector<std::string> messages;
};

TEST_F(ChartModuleTools, MeasuringDrawsTheRubberLegWithItsLabelAndClosingTakesTheLayerOut)
{
    ShowCoast();
    const std::int32_t overlays = View().chart.paintOverlays.Count();
    TapTool(CMuChart::kMeasure);
    CDlgMeasure* dialog = Module().measureDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(View().measuring);
    ASSERT_TRUE(dialog->layer);
    // An index equal to the earlier count means the layer was appended: with two overlays before,
    // it stands at index 2.
    EXPECT_EQ(View().chart.paintOverlays.IndexOf(dialog->layer.get()), overlays);
    TapTool(CMuChart::kMeasure);
    EXPECT_EQ(View().chart.paintOverlays.Count(), overlays + 1) << "showing twice inserts the layer once";
    Settle();  // the view was detached to take the layer: its next frame starts afresh
    EXPECT_EQ(dialog->Item<QLabel>(CDlgMeasure::kLengthText)->text(), QStringLiteral("总长：0米"));

    // Right of the side panel, above the read-out.
    const QPoint first(480, 300);
    const QPoint cursor(620, 300);
    Click(first);
    ASSERT_EQ(View().measuredPoints.size(), 1u);
    // One point gives a computed total of zero, which reads with three decimals. The plain 0 above
    // and after clearing stands for no points at all.
    EXPECT_EQ(dialog->Item<QLabel>(CDlgMeasure::kLengthText)->text(), QStringLiteral("总长：0.000米"));
    QTest::mouseMove(&View(), cursor);
    const QImage leg = Repainted("measure_rubber_leg");
    int dark = 0;
    // Samples x from 490 to 605 in steps of 5, which makes 24 places, of which 22 must be dark.
    // Each looks at two rows, because a thin line at y = 300 may fall on row 300, on row 299 or
    // half on both.
    for (int x = first.x() + 10; x < cursor.x() - 10; x += 5) dark += Dark(leg.pixel(x, cursor.y())) || Dark(leg.pixel(x, cursor.y() - 1));
    EXPECT_GE(dark, 22) << "the rubber leg runs from the point to the cursor";
    // Six pixels short of the cursor, which the samples above leave out: the leg has to reach the
    // cursor and not stop before it.
    EXPECT_TRUE(Dark(leg.pixel(cursor.x() - 6, cursor.y())) || Dark(leg.pixel(cursor.x() - 6, cursor.y() - 1)));
    // The gap is a length in millimetres, so its width in pixels depends on the screen's pixel
    // size. Dividing by that size keeps the counting box beside the label on other screens.
    const int gap = static_cast<int>(CMeasureLyr::kLabelGapMm / g_pixelSizeMm);
    const auto labelInk = [&](const QImage& image) {
        int ink = 0;
        // Counts the dark pixels in a box 120 wide and 20 high that starts at the cursor's row and
        // one gap to its right. The box stays at this cursor position for later images too.
        for (int y = cursor.y(); y < cursor.y() + 20; ++y)
            for (int x = cursor.x() + gap; x < cursor.x() + gap + 120; ++x) ink += Dark(image.pixel(x, y));
        return ink;
    };
    EXPECT_GT(labelInk(leg), 30) << "the leg's course and distance stand beside the cursor";

    Click(cursor);
    ASSERT_EQ(View().measuredPoints.size(), 2u);
    // The dialog repeats the view's own text, so both have to change together when a point is
    // added.
    EXPECT_EQ(dialog->Item<QLabel>(CDlgMeasure::kLengthText)->text().toStdString(), View().measuredLengthText);
    // A right click ends the leg: the polyline stays, the rubber leg and its label go.
    QTest::mouseMove(&View(), QPoint(620, 450));
    Click(QPoint(620, 450), Qt::RightButton);
    // The flag marks the measurement as ended, while the points stay in measuredPoints.
    EXPECT_TRUE(View().restartMeasurement);
    const QImage ended = Repainted("measure_ended");
    EXPECT_EQ(labelInk(ended), 0);
    // The pointer now stands 150 pixels below the last point, so a rubber leg would run down x =
    // 620 and cross y = 380. Both columns the line could fall on must be free of ink.
    EXPECT_FALSE(Dark(ended.pixel(620, 380)) || Dark(ended.pixel(619, 380)));

    // Snapping: checking turns snap tracking on; unchecking turns it off and empties the index,
    // which fills again on demand.
    ClickButton(*dialog, CDlgMeasure::kSnapCheck);
    EXPECT_TRUE(View().snapTracking);
    // operator[] puts in an empty entry by hand. Without it the index might be empty anyway, and
    // the check after unchecking would prove nothing.
    g_geometryEditState.snapIndex["US4MD81M"];
    ClickButton(*dialog, CDlgMeasure::kSnapCheck);
    EXPECT_FALSE(View().snapTracking);
    EXPECT_TRUE(g_geometryEditState.snapIndex.empty());

    ClickButton(*dialog, CDlgMeasure::kClearButton);
    EXPECT_TRUE(View().measuredPoints.empty());
    // Clearing drops the points but does not leave the measuring mode, so the next click can start
    // a new line.
    EXPECT_TRUE(View().measuring);
    EXPECT_EQ(dialog->Item<QLabel>(CDlgMeasure::kLengthText)->text(), QStringLiteral("总长：0米"));

    // Escape rejects the dialog, which has to end the mode and take the layer out as well as hide
    // the window.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(View().measuring);
    EXPECT_EQ(View().chart.paintOverlays.Count(), overlays);
    TapTool(CMuChart::kMeasure);
    EXPECT_EQ(View().chart.paintOverlays.IndexOf(dialog->layer.get()), overlays) << "appended at the end again";
    // The second way to close the tool, without a key or click on the dialog, must leave the same
    // state as Escape.
    CloseMeasureDialog();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(View().chart.paintOverlays.Count(), overlays);
}

TEST_F(ChartModuleTools, LocateReadsEveryPositionFormAndRefusesTheOthers)
{
    CDlgScaleAndPos* dialog = DoubleTapReadout();
    ASSERT_NE(dialog, nullptr) << "a double tap on the read-out opens the tool";
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(dialog->layer);
    // This layer goes to the end of renderLayers, whereas the measuring layer goes into
    // paintOverlays.
    EXPECT_EQ(View().chart.renderLayers.IndexOf(dialog->layer.get()), View().chart.renderLayers.Count() - 1);
    EXPECT_EQ(dialog->layer->Position().x, 0);
    EXPECT_EQ(dialog->Item<QLineEdit>(CDlgScaleAndPos::kScaleEdit)->text().toUInt(), CurrentScaleDenominator());

    struct Case {
        const char16_t* longitude;
        const char16_t* latitude;
        double lon;
        double lat;
    };
    // Minutes count sixtieths and seconds 3600ths: 36.350 minutes are 0.605833 degrees, and 36
    // minutes 21 seconds are 0.6 + 0.005833, the same place. South and west come from a minus sign
    // or from a letter in either case. Spaces may stand in for the signs, and blanks around the
    // text are ignored.
    const Case accepted[] = {
        {u"118°36.350E", u"38°33.950N", 118.605833333, 38.565833333},
        {u"118°36.350W", u"38°33.950S", -118.605833333, -38.565833333},
        {u"118.6058", u"38.5658", 118.6058, 38.5658},
        {u"-12.5", u"12.5S", -12.5, -12.5},
        {u"118°36'21.0\"", u"38°33'57.0\"", 118.605833333, 38.565833333},
        {u"118 36 21", u"38 33 57", 118.605833333, 38.565833333},
        {u"-118°36'21\"", u"38°33'57\"N", -118.605833333, 38.565833333},
        {u" 2.25e ", u"0.5n", 2.25, 0.5},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(QString::fromUtf16(c.longitude).toStdString() + " " + QString::fromUtf16(c.latitude).toStdString());
        Type(*dialog, CDlgScaleAndPos::kLongitudeEdit, QString::fromUtf16(c.longitude));
        Type(*dialog, CDlgScaleAndPos::kLatitudeEdit, QString::fromUtf16(c.latitude));
        ClickButton(*dialog, CDlgScaleAndPos::kLocateButton);
        EXPECT_TRUE(messages.empty());
        double lon = 0, lat = 0;
        CentreLonLat(lon, lat);
        EXPECT_NEAR(lon, c.lon, 1e-6);
        EXPECT_NEAR(lat, c.lat, 1e-6);
        double pinLon = 0, pinLat = 0;
        // The layer keeps its position in world coordinates, so it is turned back into degrees to
        // show that the pin itself went to the typed place, not just the view.
        GetChartLibrary().Projection().Inverse(dialog->layer->Position().x, dialog->layer->Position().y, pinLon, pinLat);
        EXPECT_NEAR(pinLon, c.lon, 1e-6);
    }

    struct Refused {
        const char16_t* longitude;
        const char16_t* latitude;
        const char* message;
        int focus;
    };
    // Each row has one bad field beside a good one, so exactly one message and one focus target
    // are due. A minus together with a letter is refused even when both mean west. A latitude of
    // 90 is refused because the Mercator y has no finite value at the pole.
    const Refused refused[] = {
        {u"", u"38.5", "输入的经度格式有误！", CDlgScaleAndPos::kLongitudeEdit},
        {u"-", u"38.5", "输入的经度格式有误！", CDlgScaleAndPos::kLongitudeEdit},
        {u"-12.5W", u"38.5", "输入的经度格式有误！", CDlgScaleAndPos::kLongitudeEdit},
        {u"12.5X", u"38.5", "输入的经度格式有误！", CDlgScaleAndPos::kLongitudeEdit},
        {u"118.5", u"38°", "输入的纬度格式有误！", CDlgScaleAndPos::kLatitudeEdit},
        {u"118.5", u"38°33'N", "输入的纬度格式有误！", CDlgScaleAndPos::kLatitudeEdit},
        // Out of range: a degree sign lost in typing, past the date line, at or past a pole.
        {u"7627.890W", u"38.5", "输入的经度格式有误！", CDlgScaleAndPos::kLongitudeEdit},
        {u"180.5", u"38.5", "输入的经度格式有误！", CDlgScaleAndPos::kLongitudeEdit},
        {u"118.5", u"90", "输入的纬度格式有误！", CDlgScaleAndPos::kLatitudeEdit},
        {u"118.5", u"91S", "输入的纬度格式有误！", CDlgScaleAndPos::kLatitudeEdit},
        {u"118.5", u"38°33.950'N", "输入的纬度格式有误！", CDlgScaleAndPos::kLatitudeEdit},
    };
    double lonBefore = 0, latBefore = 0;
    // The last accepted row left the view at 2.25 E, 0.5 N, and it has to stay there through all
    // the refused rows.
    CentreLonLat(lonBefore, latBefore);
    for (const Refused& r : refused) {
        SCOPED_TRACE(QString::fromUtf16(r.longitude).toStdString() + " " + QString::fromUtf16(r.latitude).toStdString());
        messages.clear();
        Type(*dialog, CDlgScaleAndPos::kLongitudeEdit, QString::fromUtf16(r.longitude));
        Type(*dialog, CDlgScaleAndPos::kLatitudeEdit, QString::fromUtf16(r.latitude));
        // Takes the focus away from the two position edits, so that the check below passes only if
        // the dialog itself moves it to the bad field.
        dialog->Item<QLineEdit>(CDlgScaleAndPos::kScaleEdit)->setFocus();
        ClickButton(*dialog, CDlgScaleAndPos::kLocateButton);
        EXPECT_EQ(messages, std::vector<std::string>{r.message});
        EXPECT_EQ(dialog->focusWidget(), dialog->GetDlgItem(r.focus));
        double lon = 0, lat = 0;
        CentreLonLat(lon, lat);
        EXPECT_NEAR(lon, lonBefore, 1e-9) << "the view does not move";
    }

    // A scale with a bad latitude: the scale is set, the message shown, the view not centred.
    messages.clear();
    // The position edits still hold the last refused row, a good longitude and a bad latitude,
    // which this step needs.
    Type(*dialog, CDlgScaleAndPos::kScaleEdit, "50000");
    ClickButton(*dialog, CDlgScaleAndPos::kSetScaleButton);
    EXPECT_EQ(messages, std::vector<std::string>{"输入的纬度格式有误！"});
    // Measured at the world origin, on the equator. The view centre is at latitude 0.5, where the
    // Mercator stretch is under 0.01 percent, so the tolerance of one percent covers the
    // difference.
    EXPECT_NEAR(View().chart.transform.ScaleAt(0, 0, GetChartLibrary().Projection(), g_pixelSizeMm), 50000, 500);

    // Hidden and shown again: the texts stay, the pin starts again at the world origin.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Hiding the dialog releases the layer, but the dialog object lives on and keeps its texts.
    EXPECT_EQ(dialog->layer, nullptr);
    dynamic_cast<CScaleAndPos*>(View().host.FindView(kScaleAndPosId))->ShowLocateDialog();
    EXPECT_EQ(dialog->Item<QLineEdit>(CDlgScaleAndPos::kLatitudeEdit)->text(), QStringLiteral("38°33.950'N"));
    ASSERT_TRUE(dialog->layer);
    EXPECT_EQ(dialog->layer->Position().x, 0);
    QTest::keyClick(dialog, Qt::Key_Escape);
}


// The first-start view, 1:200,000 at 38°33.95' N, reads "1 : 255457" on the equator: PROJ's geod
// gives 871.533086 m along that parallel for 0.01 degree of longitude, cs2cs 1113.194908 m of
// Mercator x: a factor of 0.7829115, and "1 : 255457" as the README quotes it.
TEST_F(ChartModuleTools, TheFirstStartViewReadsItsScaleOnTheEquator)
{
    double x = 0, y = 0;
    GetProjection().Forward(118.60583333333334, 38.56583333333333, x, y);
    View().chart.CenterOn(x, y, false);
    View().chart.SetScale(200000);
    RenderBarrier(nullptr);
    // The scale that was set holds at the view's centre. ScaleReadout below is given the
    // resolution and the pixel size but no latitude, so it cannot allow for the stretch there and
    // gives the scale on the equator.
    EXPECT_NEAR(View().chart.transform.DisplayScale(GetProjection(), g_pixelSizeMm), 200000, 1);
    const double onTheEquator = 200000 / (871.533086 / 1113.194908);
    EXPECT_EQ(ScaleReadout(View().chart.transform.resolution, g_pixelSizeMm),
              u"1 : " + QString::number(std::llround(onTheEquator)).toStdU16String());
}

// At 38.97° N the read-out's scale on the equator is 1.28 times the true one. Every "使用当前比例"
// fills in the read-out's scale, and a correction's minimum display scale is compared with that
// same scale: what the user fills in holds where it was filled in.
TEST_F(ChartModuleTools, EveryCurrentScaleFillInGivesTheReadOutsScaleThatCorrectionsCompareWith)
{
    ShowCoast();
    RenderBarrier(nullptr);
    // One copy of the transform serves all the comparisons, so they speak of the same view even if
    // the window draws again meanwhile.
    const ViewTransform transform = View().chart.transform;
    const std::u16string readout = ScaleReadout(transform.resolution, g_pixelSizeMm);
    // Drops the four characters "1 : " in front of the number: "1 : 255457" becomes 255457.
    const std::int64_t onTheEquator = std::stoll(QString::fromStdU16String(readout.substr(4)).toStdString());
    // The expected ratio is close to the cosine of the latitude, cos 38.97° = 0.777; the ellipsoid
    // raises it to about 0.778.
    EXPECT_NEAR(transform.DisplayScale(GetProjection(), g_pixelSizeMm) / double(onTheEquator), 0.778, 0.002);
    EXPECT_EQ(CCORLyr::CurrentScale(transform), onTheEquator) << "the correction layer compares with the read-out";

    CDlgScaleSetting minimum(&View());
    // click() works on a dialog that was never shown, so no window has to open for this check.
    minimum.Item<QAbstractButton>(CDlgScaleSetting::kUseCurrentScale)->click();
    EXPECT_EQ(minimum.minScale, onTheEquator);
    EXPECT_EQ(minimum.Item<QLineEdit>(CDlgScaleSetting::kScaleEdit)->text().toLongLong(), onTheEquator);
    CDlgScaleRange range(&View());
    range.Item<QAbstractButton>(CDlgScaleRange::kUseCurrentMin)->click();
    range.Item<QAbstractButton>(CDlgScaleRange::kUseCurrentMax)->click();
    EXPECT_EQ(static_cast<std::int64_t>(range.minimum), onTheEquator);
    EXPECT_EQ(static_cast<std::int64_t>(range.maximum), onTheEquator);
}

// Zoomed out over the date line, the pointer off the map's east or west edge: the read-out and
// the locate tool it opens name the meridian in range (they showed 193° E, which the tool itself
// then refused), and the tool goes there.
TEST_F(ChartModuleTools, ThePositionReadOutNamesMeridiansInRangeOffTheMapsEdge)
{
    struct Case {
        double centreLongitude;
        int pointerX;  // client pixels from the window's centre
        double longitude;
    };
    // 1:50,000,000 on the equator: 200 pixels are some 18 degrees of longitude (x = a λ).
    constexpr double kScale = 50000000.0;
    // Scale times pixel size is the ground length of one pixel, and dividing by the earth's radius
    // turns it into an angle. With pixels of 0.2 mm that is 10,000 m, or 0.0898 degrees, so 200
    // pixels make about 18 degrees.
    const double degreesPerPixel = kScale * g_pixelSizeMm / 1000.0 / 6378137.0 * 180.0 / M_PI;
    // The second and third views reach over the date line: -179 - 18 is -197 and must read 163,
    // and 179 + 18 is 197 and must read -163. The first stays in range and shows that nothing is
    // shifted without need.
    const Case cases[] = {
        {0.0, 200, 200 * degreesPerPixel},
        {-179.0, -200, -179.0 - 200 * degreesPerPixel + 360},
        {179.0, 200, 179.0 + 200 * degreesPerPixel - 360},
    };
    const int centreX = View().width() / 2, centreY = View().height() / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centreLongitude);
        double x = 0, y = 0;
        GetProjection().Forward(c.centreLongitude, 0, x, y);
        View().chart.CenterOn(x, y, false);
        View().chart.SetScaleAt(kScale, x, y, false);
        QTest::mouseMove(&View(), QPoint(centreX + c.pointerX, centreY));
        RenderBarrier(nullptr);
        double longitude = 0, latitude = 0;
        View().CursorPosition(longitude, latitude);
        EXPECT_NEAR(longitude, c.longitude, 0.01);
        EXPECT_NEAR(latitude, 0, 0.01);
    }
    Settle();
    Repainted("readout_past_the_date_line");

    // The locate tool opened from the read-out takes the position under the pointer (the
    // read-out itself, in the corner east of the date line) as it stands and goes there.
    CDlgScaleAndPos* dialog = DoubleTapReadout();
    ASSERT_NE(dialog, nullptr);
    const QString text = dialog->Item<QLineEdit>(CDlgScaleAndPos::kLongitudeEdit)->text();
    // The last case left the view centred on 179° E, so the read-out's corner lies beyond 180 and
    // its longitude has to be named as a western one.
    EXPECT_TRUE(text.endsWith('W')) << text.toStdString();
    double typed = 0;
    ASSERT_TRUE(ParseLatLon(text.toStdU16String(), &typed)) << text.toStdString();
    EXPECT_LT(std::fabs(typed), 180.0);
    ClickButton(*dialog, CDlgScaleAndPos::kLocateButton);
    // front() is evaluated only when the expectation fails, and then the list has an entry.
    EXPECT_TRUE(messages.empty()) << messages.front();
    double lon = 0, lat = 0;
    CentreLonLat(lon, lat);
    EXPECT_NEAR(lon, typed, 1e-3);
    QTest::keyClick(dialog, Qt::Key_Escape);
}
TEST_F(ChartModuleTools, ThePinStandsOnTheLocatedPlace)
{
    ShowCoast();
    View().host.RemoveView(0, true);  // the chart alone
    double lon = 0, lat = 0;
    CentreLonLat(lon, lat);
    CScaleAndPos readout(View());
    readout.ShowLocateDialog();
    CDlgScaleAndPos& dialog = *readout.locateDialog;
    // The place typed is the centre the view already has, so locating it does not shift the chart
    // and the two grabs differ by the pin alone. Nine decimals are about 0.1 mm on the ground, far
    // below a pixel.
    const QString lonText = QString::number(lon, 'f', 9);
    const QString latText = QString::number(lat, 'f', 9);
    Type(dialog, CDlgScaleAndPos::kLongitudeEdit, lonText);
    Type(dialog, CDlgScaleAndPos::kLatitudeEdit, latText);
    ClickButton(dialog, CDlgScaleAndPos::kLocateButton);
    Settle();
    const QImage pinned = Grab("locate_pin");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Asks for a new frame, so that the second grab is drawn without the pin's layer.
    View().chart.Invalidate(false);
    Settle();
    const QImage plain = Grab("locate_no_pin");
    double x = 0, y = 0;
    GetChartLibrary().Projection().Forward(lon, lat, x, y);
    // The pin's tip marks the place, so the located position is where the marker ends at the
    // bottom.
    const IntPoint tip = View().chart.transform.WorldToScreen(x, y);
    const int height = static_cast<int>(CLocationLyr::kMarkerHeightMm / g_pixelSizeMm);
    int changed = 0;
    for (int py = 0; py < plain.height(); ++py) {
        for (int px = 0; px < plain.width(); ++px) {
            if (pinned.pixel(px, py) == plain.pixel(px, py)) continue;
            ++changed;
            // The pin may cover a box that rises from the tip by its height and reaches a quarter
            // of the height to either side, with one pixel to spare. For a height of 40 that is 11
            // pixels left and right, 41 up and 1 down.
            EXPECT_TRUE(std::abs(px - tip.x) <= height / 4 + 1 && py >= tip.y - height - 1 && py <= tip.y + 1)
                << "changed pixel " << px << "," << py << " outside the pin at " << tip.x << "," << tip.y;
            // Stops once a misplaced pin is proved, as the loop would otherwise report each wrong
            // pixel of the image.
            if (changed > 20 && HasFailure()) return;
        }
    }
    // Without this the test would pass when no pin is drawn at all. A height of 40 asks for more
    // than 80 changed pixels.
    EXPECT_GT(changed, height * 2);
    // The dialog is deleted by hand while the read-out that points to it still exists.
    delete readout.locateDialog;
}

TEST_F(ChartModuleTools, HiddenObjectsAreMarkedWhileTheSwitchIsOn)
{
    ShowCoast();
    // Right of the side panel.
    double x = 0, y = 0;
    View().ScreenToWorld(650, 450, x, y);
    const std::string path = WorkspaceSession::Instance().LocalPath(kHiddenObjectFileName);
    // The save below needs the folder, which need not exist yet in a new workspace.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    HiddenObjectTable table;
    // Positions are stored as whole hundredths of a metre. The largest Mercator x, about
    // 20,037,508 m, becomes 2,003,750,800, which still fits into 32 bits.
    HiddenObjectTable::Entry(table.points, {1, 1, 1}) = {17, static_cast<std::int32_t>(x * 100), static_cast<std::int32_t>(y * 100)};
    ASSERT_TRUE(table.Save(path));
    const std::int32_t layers = View().chart.renderLayers.Count();

    TapTool(CMuChart::kHiddenObjects);
    EXPECT_FALSE(Module().hiddenObjectsOff);
    ASSERT_TRUE(Module().hiddenObjectLayer);
    EXPECT_EQ(View().chart.renderLayers.IndexOf(Module().hiddenObjectLayer.get()), layers);
    Settle();
    // The caption names what the next tap does, not the present state: it offers to turn the
    // display off while it is on.
    EXPECT_EQ(Tools().Caption(CMuChart::kHiddenObjects), u"关闭隐藏物标");
    const QImage marked = Grab("hidden_objects_on");
    const Rgba blue = g_symbolRenderer->TokenColor("UINFB");
    const IntPoint centre = View().chart.transform.WorldToScreen(x, y);
    // The probe lies six pixels right of and below the object's place. The masks drop the alpha
    // byte, so just the colours are compared.
    EXPECT_EQ(marked.pixel(centre.x + 6, centre.y + 6) & 0xFFFFFF, qRgb(blue.r, blue.g, blue.b) & 0xFFFFFFu);

    TapTool(CMuChart::kHiddenObjects);
    EXPECT_TRUE(Module().hiddenObjectsOff);
    EXPECT_EQ(View().chart.renderLayers.Count(), layers);
    Settle();
    EXPECT_EQ(Tools().Caption(CMuChart::kHiddenObjects), u"显示隐藏物标");
    EXPECT_NE(Grab("hidden_objects_off").pixel(centre.x + 6, centre.y + 6) & 0xFFFFFF, qRgb(blue.r, blue.g, blue.b) & 0xFFFFFFu);

    // A file that does not read is reported and left as it is; nothing is shown.
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a table"; }
    TapTool(CMuChart::kHiddenObjects);
    EXPECT_EQ(messages, std::vector<std::string>{"打开物标隐藏配置文件失败！"});
    EXPECT_TRUE(Module().hiddenObjectsOff);
    EXPECT_EQ(View().chart.renderLayers.Count(), layers);
    std::ifstream kept(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a table");
    // The unreadable table would otherwise meet a later test that uses the same workspace path.
    std::filesystem::remove(path);
}

// The tools that put a layer of their own over the chart: each opens, names its layer while open,
// and closes.
struct LayerTool {
    std::function<void()> open;
    std::function<const TrackingLayer*()> layer;
    std::function<void()> close;
};

// Opens and closes several tools in given orders and compares the chart's layers with the ones
// that were there before. Layers are told apart by address. The dialogs are made once in SetUp and
// live through the test, while their layers come and go with each opening.
class ToolLayerOrders : public ChartModuleTools {
protected:
    void SetUp() override
    {
        ChartModuleTools::SetUp();
        // Each dialog is opened and closed once so that it exists and the LayerTool functions have
        // an object to work on. The permanent layers are recorded after that, when the tools' own
        // layers are out again.
        Module().ShowMeasure();
        measure = Module().measureDialog;
        // Called through QDialog, where reject is public and virtual, so the dialog's own closing
        // still runs.
        static_cast<QDialog&>(*measure).reject();
        readout = std::make_unique<CScaleAndPos>(View());
        readout->ShowLocateDialog();
        locate = readout->locateDialog;
        static_cast<QDialog&>(*locate).reject();
        permanent = Contents();
    }
    void TearDown() override
    {
        // The dialog has to go first, since its address is read from the read-out that is released
        // next.
        delete readout->locateDialog;
        readout.reset();
        ChartModuleTools::TearDown();
    }

    std::vector<const TrackingLayer*> Contents()
    {
        std::vector<const TrackingLayer*> layers;
        // The two lists are joined in a fixed order, so comparing two results unsorted also
        // compares the order within each list.
        for (LayerList* list : {&View().chart.renderLayers, &View().chart.paintOverlays})
            for (std::int32_t i = 0; i < list->Count(); ++i) layers.push_back(list->At(i).get());
        return layers;
    }
    LayerTool Measure()
    {
        // The functions ask for the layer at each call, because it is not the same object after a
        // closing and a new opening.
        return {[this] { Module().ShowMeasure(); }, [this] { return measure->layer.get(); },
                [this] { static_cast<QDialog&>(*measure).reject(); }};
    }
    LayerTool Pin()
    {
        return {[this] { readout->ShowLocateDialog(); }, [this] { return locate->layer.get(); },
                [this] { static_cast<QDialog&>(*locate).reject(); }};
    }
    LayerTool HiddenObjects()
    {
        // A failed ASSERT_TRUE leaves just this small function, not the test; the loops over the
        // orders notice it through HasFatalFailure.
        return {[this] { ASSERT_TRUE(Module().ShowHiddenObjects(true)); },
                [this] { return Module().hiddenObjectLayer.get(); },
                [this] { ASSERT_TRUE(Module().ShowHiddenObjects(false)); }};
    }
    // Opens the tools in `opening` order and closes them in `closing` order (indexes into
    // `tools`), checking after each step that exactly the open tools' layers and the permanent
    // ones are in the chart window.
    void OpenAndClose(const std::vector<LayerTool>& tools, const std::vector<int>& opening,
                      const std::vector<int>& closing)
    {
        std::vector<const TrackingLayer*> expected = permanent;
        std::vector<const TrackingLayer*> opened(tools.size());
        for (const int tool : opening) {
            tools[static_cast<std::size_t>(tool)].open();
            // The address is noted while the tool is open, because a closed tool no longer has a
            // layer to name. Afterwards it is compared and not followed.
            opened[static_cast<std::size_t>(tool)] = tools[static_cast<std::size_t>(tool)].layer();
            ASSERT_NE(opened[static_cast<std::size_t>(tool)], nullptr);
            expected.push_back(opened[static_cast<std::size_t>(tool)]);
        }
        std::vector<const TrackingLayer*> shown = Contents();
        // Both sides are sorted because tools add to two different lists and in changing order. As
        // nothing is merged, a layer inserted twice still fails the comparison.
        std::sort(expected.begin(), expected.end());
        std::sort(shown.begin(), shown.end());
        ASSERT_EQ(shown, expected);
        for (const int tool : closing) {
            tools[static_cast<std::size_t>(tool)].close();
            // Removing one entry keeps the rest sorted, so `expected` needs no new sorting in the
            // following rounds.
            expected.erase(std::find(expected.begin(), expected.end(), opened[static_cast<std::size_t>(tool)]));
            shown = Contents();
            std::sort(shown.begin(), shown.end());
            ASSERT_EQ(shown, expected) << "closing tool " << tool;
        }
        // Compared without sorting, so a permanent layer that changed its place is found as well.
        ASSERT_EQ(Contents(), permanent) << "the permanent layers keep their order";
    }

    CDlgMeasure* measure = nullptr;
    std::unique_ptr<CScaleAndPos> readout;
    CDlgScaleAndPos* locate = nullptr;
    std::vector<const TrackingLayer*> permanent;
};

TEST_F(ToolLayerOrders, OpenedAndClosedInEveryOrderTheyLeaveTheOthersInPlace)
{
    const std::vector<LayerTool> tools{Measure(), Pin(), HiddenObjects()};
    // next_permutation visits every order only if it starts from the sorted one. Three tools give
    // 6 opening and 6 closing orders, 36 rounds in all.
    std::vector<int> opening{0, 1, 2};
    do {
        std::vector<int> closing{0, 1, 2};
        do {
            OpenAndClose(tools, opening, closing);
            // An ASSERT inside OpenAndClose returns from that method alone, and a later round
            // would start with tools left open.
            if (HasFatalFailure()) return;
        } while (std::next_permutation(closing.begin(), closing.end()));
    } while (std::next_permutation(opening.begin(), opening.end()));
}

TEST_F(ToolLayerOrders, TheForeignImportZoneStripsLeaveByThemselvesWhereverTheyStand)
{
    auto* importDialog = new CDlgImportDWG(&View());
    const std::vector<LayerTool> tools{
        Measure(), Pin(), HiddenObjects(),
        {[&] { importDialog->show(); }, [&] { return static_cast<const TrackingLayer*>(importDialog->zoneLayer.get()); },
         [&] { static_cast<QDialog&>(*importDialog).reject(); }}};
    // The strips open and close at every place among the other tools, which keep their order.
    for (std::size_t openAt = 0; openAt < tools.size(); ++openAt) {
        // Index 3, the import dialog, is put at each of the four places among the others, in 16
        // combinations. With openAt 1 and closeAt 0 the opening order is 0, 3, 1, 2 and the
        // closing order 3, 2, 0, 1.
        for (std::size_t closeAt = 0; closeAt < tools.size(); ++closeAt) {
            std::vector<int> opening{0, 1, 2};
            std::vector<int> closing{2, 0, 1};
            opening.insert(opening.begin() + static_cast<std::ptrdiff_t>(openAt), 3);
            closing.insert(closing.begin() + static_cast<std::ptrdiff_t>(closeAt), 3);
            OpenAndClose(tools, opening, closing);
            // A break and not a return, so that the dialog is still deleted below after a failure,
            // while the window it belongs to exists.
            if (HasFatalFailure()) break;
        }
    }
    delete importDialog;
}

TEST_F(ChartModuleTools, AnotherModuleClosesEveryOpenToolWindow)
{
    TapTool(CMuChart::kMeasure);
    TapTool(CMuChart::kOnlineMap);
    TapTool(CMuChart::kObjectQuery);
    // The check concerns the query window, so the mode on the view is turned off before the module
    // changes.
    View().identifyMode = false;
    ASSERT_NE(View().identifyDialog, nullptr);
    // The element type is written out because the three dialogs have different classes, from which
    // no common type would be deduced.
    for (QWidget* tool : std::initializer_list<QWidget*>{Module().measureDialog, Module().onlineMapDialog, View().identifyDialog})
        EXPECT_TRUE(tool->isVisible());
    View().topModule.OnTab(CMuTop::kCorrections);
    for (QWidget* tool : std::initializer_list<QWidget*>{Module().measureDialog, Module().onlineMapDialog, View().identifyDialog})
        EXPECT_FALSE(tool->isVisible());
    EXPECT_FALSE(View().measuring);
    // Hiding the window is not enough: the layer must have left the chart as well.
    EXPECT_EQ(Module().measureDialog->layer, nullptr);
    View().topModule.OnTab(CMuTop::kCharts);
}

TEST_F(ChartModuleTools, TheOnlineMapSwitchesBetweenRoadMapSatelliteAndNoneAndIsRestored)
{
    TapTool(CMuChart::kOnlineMap);
    CDlgOnlineMap* dialog = Module().onlineMapDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Item<QAbstractButton>(CDlgOnlineMap::kRoadMapRadio)->isChecked());
    // The Bohai Sea at the first-start view, right of the side panel.
    const QPoint probe(View().width() * 3 / 4, View().height() / 2);
    const QRgb road = Grab("online_road").pixel(probe) & 0xFFFFFF;

    ClickButton(*dialog, CDlgOnlineMap::kSatelliteRadio);
    EXPECT_EQ(g_onlineMapChoice, kOnlineMapSatellite);
    // The choice is stored as soon as the button is clicked, which the reopening at the end of the
    // test depends on.
    EXPECT_EQ(g_configDb.GetConfigInt("OnlineMap"), kOnlineMapSatellite);
    EXPECT_NE(WebMapRegistry::Instance().Find(kSatelliteMapName), nullptr);
    // The registry holds the chosen map in place of the other one, not beside it.
    EXPECT_EQ(WebMapRegistry::Instance().Find(kRoadMapName), nullptr);
    Settle();
    const QRgb satellite = Grab("online_satellite").pixel(probe) & 0xFFFFFF;
    EXPECT_NE(satellite, road);

    ClickButton(*dialog, CDlgOnlineMap::kOffRadio);
    EXPECT_EQ(g_onlineMapChoice, kOnlineMapOff);
    EXPECT_FALSE(View().chart.webMap.load());
    // Without a fresh frame the satellite picture could still stand in the window when it is
    // grabbed.
    View().chart.Invalidate(true);
    Settle();
    const QRgb none = Grab("online_none").pixel(probe) & 0xFFFFFF;
    EXPECT_NE(none, road);
    // The three colours differ pairwise, so the match after reopening shows the satellite map and
    // cannot come from another state.
    EXPECT_NE(none, satellite);

    // The choice is the next start's.
    ClickButton(*dialog, CDlgOnlineMap::kSatelliteRadio);
    // The dialog belongs to the window closed here and must not be used from now on; the probe is
    // a plain point and stays usable.
    CloseWindow();
    OpenWindow();
    EXPECT_EQ(g_onlineMapChoice, kOnlineMapSatellite);
    EXPECT_NE(WebMapRegistry::Instance().Find(kSatelliteMapName), nullptr);
    EXPECT_TRUE(View().chart.webMap.load());
    EXPECT_EQ(Grab("online_restored").pixel(probe) & 0xFFFFFF, satellite);
    // The configuration outlasts the window, and this test itself expects the road map when it
    // starts, so the stored choice is set back.
    g_configDb.SetConfigInt("OnlineMap", kOnlineMapRoad);
}

}  // namespace
}  // namespace Tavrik::test
