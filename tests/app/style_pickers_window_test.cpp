// The point, line and area style pickers over the composite styles that the real main window
// loads as it starts: the point styles as a grid of five a row, the line and area styles as rows
// of 10 and 20 mm, each with its sample. A style tapped in a picker is the one it hands back, and
// an area correction made with the chosen style is drawn in the style's fill.
#include <QLineEdit>

#include <algorithm>
#include <string>

#include "app/dialogs/dlg_style_pickers.h"
#include "app/dialogs/style_lists.h"
#include "app/panel/name_view.h"
#include "editing/composite_style_list.h"
#include "overlays/correction_store.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"
#include "portrayal/view/world_coordinates.h"
#include "tests/app/message_recorder.h"
#include "tests/app/noaa_harbour.h"

namespace Tavrik::test {
namespace {

QRgb Token(const char* token)
{
    const Rgba colour = g_symbolRenderer->TokenColor(token);
    return qRgb(colour.r, colour.g, colour.b);
}

// How many pixels of the rectangle show `colour` (within a small difference).
int CountColour(const QImage& image, const QRect& rect, QRgb colour)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!image.valid(x, y)) continue;
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
                    std::abs(qBlue(p) - qBlue(colour)) < 40)
                ++count;
        }
    return count;
}

// How many pixels of the rectangle are drawn on (clearly not white).
int CountDrawn(const QImage& image, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.valid(x, y) && qRed(image.pixel(x, y)) + qGreen(image.pixel(x, y)) + qBlue(image.pixel(x, y)) < 3 * 255 - 90)
                ++count;
    return count;
}

// How many pixels of the rectangle are clearly coloured (not white, grey or black).
int CountColoured(const QImage& image, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!image.valid(x, y)) continue;
            const QRgb p = image.pixel(x, y);
            if (std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 80) ++count;
        }
    return count;
}

int MmPixels(float mm) { return static_cast<int>(mm / g_pixelSizeMm); }

class StylePickersWindowTest : public NoaaHarbourWindowTest {
protected:
    void SetUp() override
    {
        NoaaHarbourWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EnterEditMode();
    }

    void TearDown() override
    {
        ClearCorrectionList();
        LeaveEditMode();
        NoaaHarbourWindowTest::TearDown();
    }

    // Shows the picker and lets its list paint.
    void Show(QDialog& picker)
    {
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        QTest::qWait(200);
    }

    static QImage Shot(QWidget& widget, const std::string& name)
    {
        QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        image.save(QString::fromStdString(std::string(TAVRIK_BINARY_DIR) + "/tests/app/" + name + ".png"));
        return image;
    }

    // A tap as the toolkit reports it: after the double-tap time.
    static void Tap(QWidget& widget, const QPoint& at)
    {
        QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(700);
    }

    MessageRecorder recorder;
    std::vector<std::string>& messages = recorder.messages;
};

TEST_F(StylePickersWindowTest, ThePointPickerShowsFiveSymbolsARowAndHandsBackTheTappedOne)
{
    ASSERT_GE(g_pointStyles.entries.size(), 10u) << "the main window loads the point styles";
    CDlgPointStyle picker(&View());
    picker.OnInitDialog();
    Show(picker);
    const QImage shot = Shot(*picker.styleView, "point_picker");
    CStyleList& list = *picker.styleView->List();
    const float cell = list.CrossExtent() / CStyleModel::kCellsPerRow;
    const float row = cell + CStyleModel::kNameBandMm / g_pixelSizeMm;
    // The middle of a cell's symbol area.
    const auto cellCentre = [&](int index) {
        return QPoint(static_cast<int>(list.frame.left + (index % 5 + 0.5f) * cell),
                      static_cast<int>(list.frame.top + (index / 5) * row + cell * 0.4f));
    };
    const auto symbolArea = [&](int index) {
        const QPoint centre = cellCentre(index);
        const int half = static_cast<int>(cell * 0.3f);
        return QRect(centre.x() - half, centre.y() - half, 2 * half, 2 * half);
    };
    // "无符号" has no symbol; the lateral buoys, the anchorage and the cardinal mark do, in their
    // cells of the first and second row.
    EXPECT_EQ(g_pointStyles.entries[1]->name, "无符号");
    EXPECT_EQ(CountColoured(shot, symbolArea(1)), 0);
    for (const int index : {6, 7, 14}) {
        if (static_cast<int>(cellCentre(index).y()) > shot.height()) continue;
        EXPECT_GT(CountColoured(shot, symbolArea(index)), 10) << g_pointStyles.entries[index]->name;
    }

    Tap(*picker.styleView, cellCentre(7));
    EXPECT_EQ(list.Model().selectedIndex, 7);
    EXPECT_EQ(picker.styleNameEdit->text().toStdString(), g_pointStyles.entries[7]->name);
    picker.accept();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.chosenStyle, g_pointStyles.entries[7].get());
}

TEST_F(StylePickersWindowTest, TheLinePickerDrawsEachSampleInItsTenMillimetreRow)
{
    ASSERT_GE(g_lineStyles.entries.size(), 7u) << "the main window loads the line styles";
    CDlgLineStyle picker(&View());
    picker.OnInitDialog();
    Show(picker);
    const QImage shot = Shot(*picker.symbolView, "line_picker");
    CSymbolList& list = *picker.symbolView->List();
    const int rowHeight = MmPixels(CSymbolModel::kLineRowMm);
    const int left = static_cast<int>(list.frame.left);
    const int middle = static_cast<int>(list.frame.left + list.frame.Width() / 2);
    const int right = static_cast<int>(list.frame.right);
    const auto sampleHalf = [&](int index) {
        return QRect(middle + 2, static_cast<int>(list.frame.top) + index * rowHeight + 2, right - middle - 8, rowHeight - 4);
    };
    const auto nameHalf = [&](int index) {
        return QRect(left + 2, static_cast<int>(list.frame.top) + index * rowHeight + 2, middle - left - 4, rowHeight - 4);
    };
    // Every style's sample is drawn on the sample side of its row; "实线" and "虚线" in magenta,
    // inside their own rows only.
    for (int index = 0; index < 6; ++index) EXPECT_GT(CountDrawn(shot, sampleHalf(index)), 20) << index;
    EXPECT_EQ(CountColoured(shot, nameHalf(2)), 0);
    EXPECT_GT(CountColour(shot, sampleHalf(2), Token("CHMGD")), 20);
    EXPECT_EQ(CountColour(shot, sampleHalf(4), Token("CHMGD")), 0) << "the row after the dashed line";

    Tap(*picker.symbolView, sampleHalf(3).center());
    EXPECT_EQ(list.Model().selectedIndex, 3);
    picker.accept();
    EXPECT_EQ(picker.chosenStyle, g_lineStyles.entries[3].get());
}

TEST_F(StylePickersWindowTest, EachLineRowIsACaptionCellBesideItsSample)
{
    ASSERT_GE(g_lineStyles.entries.size(), 3u) << "the main window loads the line styles";
    CDlgLineStyle picker(&View());
    picker.OnInitDialog();
    Show(picker);
    const QImage shot = Shot(*picker.symbolView, "line_picker_captions");
    CSymbolList& list = *picker.symbolView->List();
    ASSERT_GE(list.rows.size(), 3u);
    const float mm = 1.0f / g_pixelSizeMm;
    for (std::size_t index = 0; index < 3; ++index) {
        uiPack& row = *list.rows[index];
        const RectF& frame = row.root.frame;
        const auto* caption = dynamic_cast<const NameView*>(row.FindView(NameView::kViewId));
        ASSERT_NE(caption, nullptr) << index;
        // 1 mm in from the row's left, top and bottom edges, half the row wide.
        EXPECT_NEAR(caption->frame.left, frame.left + mm, 0.5f);
        EXPECT_NEAR(caption->frame.Width(), frame.Width() / 2, 0.5f);
        EXPECT_NEAR(caption->frame.top, frame.top + mm, 0.5f);
        EXPECT_NEAR(caption->frame.bottom, frame.bottom - mm, 0.5f);
        const uiView* sample = row.FindView(CSymbolModel::kSampleViewId);
        ASSERT_NE(sample, nullptr);
        EXPECT_NEAR(sample->frame.left, caption->frame.right + mm, 0.5f);
        EXPECT_NEAR(sample->frame.right, frame.right - mm, 0.5f);

        // The name is written inside the caption cell, the sample only beside it.
        const int top = static_cast<int>(list.frame.top + frame.top) + 1;
        const int height = static_cast<int>(frame.Height()) - 2;
        const int listLeft = static_cast<int>(list.frame.left);
        const QRect inCaption(listLeft + static_cast<int>(caption->frame.left), top,
                              static_cast<int>(caption->frame.Width()), height);
        const QRect leftOfCaption(listLeft + 2, top, static_cast<int>(caption->frame.left) - 3, height);
        const QRect inSample(listLeft + static_cast<int>(sample->frame.left), top,
                             static_cast<int>(sample->frame.Width()), height);
        EXPECT_GT(CountDrawn(shot, inCaption), 10) << index;
        EXPECT_EQ(CountDrawn(shot, leftOfCaption), 0) << index;
        EXPECT_GT(CountDrawn(shot, inSample), 20) << index;
        EXPECT_EQ(CountColoured(shot, inCaption), 0) << index << ": no sample reaches into the caption";
    }
}

TEST_F(StylePickersWindowTest, AnAreaStyleChosenInItsTwentyMillimetreRowFillsTheCorrection)
{
    ASSERT_GE(g_areaStyles.entries.size(), 2u) << "the main window loads the area styles";
    ASSERT_EQ(g_areaStyles.entries[1]->name, "陆地面");
    CDlgAreaStyle picker(&View());
    picker.OnInitDialog();
    Show(picker);
    const QImage shot = Shot(*picker.symbolView, "area_picker");
    CSymbolList& list = *picker.symbolView->List();
    const int rowHeight = MmPixels(CSymbolModel::kAreaRowMm);
    const int middle = static_cast<int>(list.frame.left + list.frame.Width() / 2);
    const QRect landRow(middle + 4, static_cast<int>(list.frame.top) + rowHeight + 4,
                        static_cast<int>(list.frame.right) - middle - 12, rowHeight - 8);
    const QRgb land = Token("LANDA");
    // The land sample fills most of its 20 mm row, and none of the row above.
    EXPECT_GT(CountColour(shot, landRow, land), landRow.width() * landRow.height() / 4);
    EXPECT_EQ(CountColour(shot, landRow.translated(0, -rowHeight), land), 0);

    Tap(*picker.symbolView, landRow.center());
    picker.accept();
    ASSERT_EQ(picker.chosenStyle, g_areaStyles.entries[1].get());

    // A square correction in that style on open water beside the panel.
    const QPoint centre = ChartCentre();
    const QRect square(centre - QPoint(40, 40), QSize(80, 80));
    const QImage before = Grab("area_style_before");
    ASSERT_LT(CountColour(before, square, land), square.width() * square.height() / 10) << "open water there";
    std::vector<IntPoint> ring;
    RenderBarrier(&View().chart);
    for (const QPoint& corner : {square.topLeft(), square.topRight(), square.bottomRight(), square.bottomLeft()}) {
        double x = 0, y = 0;
        View().ScreenToWorld(corner.x(), corner.y(), x, y);
        ring.push_back(WorldToFixed(x, y));
    }
    ASSERT_TRUE(EnsureCorrectionListLoaded(true));
    const std::int32_t id = AddCorrection(3, picker.chosenStyle->name, nullptr);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(SaveCorrectionGeometry(id, ring));
    EXPECT_EQ(g_correctionRecords.Find(id)->styleName, "陆地面");
    View().chart.Invalidate(false);
    Settle();
    const QRect inside = square.adjusted(6, 6, -6, -6);
    EXPECT_GT(CountColour(Grab("area_style_after"), inside, land), inside.width() * inside.height() * 8 / 10);
    WithRenderThreadPaused([id] { DeleteCorrections({id}); });
}

}  // namespace
}  // namespace Tavrik::test
