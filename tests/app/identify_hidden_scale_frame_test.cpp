// What the user's hidden objects and display scales do to the drawn chart, over the converted
// NOAA cell in the real main window. A buoy or beacon chosen in the identify dialog is
// highlighted, and once hidden it leaves the frame, stays hidden after the window and the open
// cells are made anew from the files, and is drawn again once shown. A display scale given to
// its class keeps it in the frame up to that scale and takes it out beyond.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <optional>
#include <set>

#include "app/dialogs/dialog_text.h"
#include "app/dialogs/dlg_identify.h"
#include "app/dialogs/dlg_object_scale.h"
#include "app/dialogs/identify_list.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/update_and_redraw.h"
#include "cloud/workspace_session.h"
#include "store/hidden_object_table.h"
#include "store/object_scale_table.h"
#include "store/s57_dictionary.h"
#include "tests/app/message_recorder.h"
#include "tests/app/noaa_harbour.h"

namespace Tavrik::test {
namespace {

constexpr int kMargin = 40;
// The square about a buoy's position that its symbol covers and the highlight does not (the
// highlight's outline lies 3 mm out).
constexpr int kSymbolHalf = 7;

bool AnyNear(const QImage& image, const QPoint& at, int radius, int r, int g, int b)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            if (!image.valid(at.x() + dx, at.y() + dy)) continue;
            const QRgb p = image.pixel(at.x() + dx, at.y() + dy);
            if (std::abs(qRed(p) - r) + std::abs(qGreen(p) - g) + std::abs(qBlue(p) - b) < 150) return true;
        }
    return false;
}

int Differing(const QImage& a, const QImage& b, const QPoint& centre, int half)
{
    int count = 0;
    for (int y = centre.y() - half; y <= centre.y() + half; ++y)
        for (int x = centre.x() - half; x <= centre.x() + half; ++x) {
            if (!a.valid(x, y) || !b.valid(x, y)) continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60) ++count;
        }
    return count;
}

class ChartObjectsFrameTest : public NoaaHarbourWindowTest {
protected:
    void SetUp() override
    {
        NoaaHarbourWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EnterEditMode();
        View().activeModule = 0;
    }

    void TearDown() override
    {
        if (View().identifyDialog != nullptr) View().identifyDialog->reject();
        std::error_code ignored;
        std::filesystem::remove(WorkspaceSession::Instance().LocalPath(kHiddenObjectFileName), ignored);
        std::filesystem::remove(WorkspaceSession::Instance().LocalPath(ObjectScaleTable::kFileName), ignored);
        ReloadCells();
        LeaveEditMode();
        NoaaHarbourWindowTest::TearDown();
    }

    // What a new run does: the open cells read global.ftb and global.smc again.
    static void ReloadCells()
    {
        UpdateAndRedrawAll([] {
            NotifyChartFileChanged(kChartFileHidden, "");
            NotifyChartFileChanged(kChartFileScales, "");
        });
    }

    QPoint Pixel(const IntPoint& p)
    {
        RenderBarrier(&View().chart);
        const IntPoint at = View().chart.transform.WorldToScreen(p.x / 100.0, p.y / 100.0);
        return {at.x, at.y};
    }

    // A buoy or beacon well inside the chart part of the window, found by a right-button box over
    // the view with identify on; identify is off again afterwards.
    std::optional<IdentifyHit> FindBuoy()
    {
        std::set<std::int32_t> marks;
        for (const char* acronym : {"BOYLAT", "BCNLAT", "BOYSPP", "BCNSPP", "BOYCAR", "BCNCAR"})
            marks.insert(g_dictionary.ClassCode(acronym));
        View().identifyMode = true;
        const QPoint from(kMargin, kMargin), to(View().width() - kMargin, View().height() - kMargin);
        QTest::mousePress(&View(), Qt::RightButton, Qt::NoModifier, from);
        QTest::mouseMove(&View(), to);
        QTest::mouseRelease(&View(), Qt::RightButton, Qt::NoModifier, to);
        std::optional<IdentifyHit> found;
        for (const IdentifyHit& hit : View().identifyResults) {
            if (!marks.count(hit.classCode) || hit.kind != kIdentifyKindPoint || hit.geometry.Get().PointCount() != 1) continue;
            const QPoint at = Pixel(hit.geometry.Get().Points()[0]);
            if (at.x() < 2 * kMargin || at.y() < 2 * kMargin || at.x() > View().width() - 2 * kMargin ||
                at.y() > View().height() - 2 * kMargin || !OnChart(at))
                continue;
            found = hit;
            break;
        }
        View().identifyDialog->reject();
        return found;
    }

    // Puts the buoy in the middle of the chart beside the side panel, the same way each time;
    // with `scale`, first shows the chart at that scale as the read-out gives it (the scale on
    // the equator, which the locate-and-scale dialog sets too).
    QPoint ShowBesidePanel(const IdentifyHit& buoy, double scale = 0)
    {
        if (scale > 0) View().chart.SetScaleAt(scale, 0, 0, false);
        const IntPoint p = buoy.geometry.Get().Points()[0];
        View().chart.CenterOn(p.x / 100.0, p.y / 100.0, false);
        const QPoint move = ChartCentre() - View().rect().center();
        View().chart.PanBy(move.x(), move.y());
        Settle();
        return Pixel(p);
    }

    // Taps the buoy with identify on and chooses its row (the dialog centres the chart on it);
    // the dialog stays open.
    CDlgIdentify* Choose(const IdentifyHit& buoy)
    {
        View().identifyMode = true;
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, Pixel(buoy.geometry.Get().Points()[0]));
        QTest::qWait(700);
        CDlgIdentify* dialog = View().identifyDialog;
        if (dialog == nullptr) return nullptr;
        std::int32_t row = -1;
        for (const IdentifyRow& candidate : dialog->Rows())
            if (candidate.objectRow && candidate.key == buoy.key) row = candidate.rowIndex;
        if (row < 0) return nullptr;
        dialog->ListView()->List()->Model().OnRowTap(static_cast<std::uint32_t>(row));
        return dialog;
    }

    // Hides or shows the chosen object with the dialog's button and closes the dialog.
    void PressHideShow(CDlgIdentify& dialog)
    {
        ASSERT_TRUE(dialog.hideButton->isEnabled());
        QTest::mouseClick(dialog.hideButton, Qt::LeftButton);
        dialog.reject();
    }

    MessageRecorder recorder;
    std::vector<std::string>& messages = recorder.messages;
};

TEST_F(ChartObjectsFrameTest, AHiddenBuoyLeavesTheFrameAcrossARestartUntilShown)
{
    const std::optional<IdentifyHit> buoy = FindBuoy();
    ASSERT_TRUE(buoy) << "no lateral buoy in the view";
    const QPoint at = ShowBesidePanel(*buoy);
    const QImage drawn = Grab("buoy_drawn");

    CDlgIdentify* dialog = Choose(*buoy);
    ASSERT_NE(dialog, nullptr) << "the tap lists the buoy";
    // The chosen result is drawn in cyan: a 6 mm square about the buoy.
    ASSERT_EQ(ShowBesidePanel(*buoy), at);
    const QImage highlighted = Grab("buoy_highlighted");
    const int half = static_cast<int>(std::lround(3.0 / g_pixelSizeMm));
    EXPECT_TRUE(AnyNear(highlighted, at + QPoint(half, 0), 2, 0, 255, 255));
    EXPECT_TRUE(AnyNear(highlighted, at - QPoint(0, half), 2, 0, 255, 255));
    EXPECT_FALSE(AnyNear(drawn, at + QPoint(half, 0), 2, 0, 255, 255));
    PressHideShow(*dialog);
    EXPECT_TRUE(messages.empty()) << messages.front();
    HiddenObjectTable table;
    ASSERT_TRUE(table.Load(WorkspaceSession::Instance().LocalPath(kHiddenObjectFileName)));
    EXPECT_FALSE(table.points.empty());
    ASSERT_EQ(ShowBesidePanel(*buoy), at);
    const QImage hidden = Grab("buoy_hidden");
    EXPECT_GT(Differing(drawn, hidden, at, kSymbolHalf), 15) << "the buoy's symbol is gone";

    // A new start: the window closes and opens on the saved view, the cells are opened anew.
    CloseWindow();
    ReloadCells();
    OpenWindow(false);
    View().activeModule = 0;
    EXPECT_EQ(Pixel(buoy->geometry.Get().Points()[0]), at) << "the saved view came back";
    const QImage restarted = Grab("buoy_hidden_after_restart");
    EXPECT_LT(Differing(hidden, restarted, at, kSymbolHalf), 8) << "still hidden";

    dialog = Choose(*buoy);
    ASSERT_NE(dialog, nullptr) << "a hidden object is still listed";
    PressHideShow(*dialog);
    ASSERT_EQ(ShowBesidePanel(*buoy), at);
    const QImage shown = Grab("buoy_shown");
    EXPECT_LT(Differing(drawn, shown, at, kSymbolHalf), 8) << "drawn again";
    EXPECT_GT(Differing(hidden, shown, at, kSymbolHalf), 15);
}

// The read-out's scale: 1000 / pixel size / pixels per metre, as the user reads it.
double ReadOutScale(CChartView& view)
{
    RenderBarrier(&view.chart);
    return 1000.0 / g_pixelSizeMm / view.chart.transform.resolution;
}

TEST_F(ChartObjectsFrameTest, AClassDisplayScaleKeepsABuoyUpToItsScaleOnly)
{
    const std::optional<IdentifyHit> buoy = FindBuoy();
    ASSERT_TRUE(buoy) << "no lateral buoy in the view";
    const QPoint at = ShowBesidePanel(*buoy, 8000);
    EXPECT_NEAR(ReadOutScale(View()), 8000, 1);
    const QImage before8000 = Grab("scale_rule_before_8000");
    ASSERT_EQ(ShowBesidePanel(*buoy, 12000), at);
    EXPECT_NEAR(ReadOutScale(View()), 12000, 1);
    const QImage before12000 = Grab("scale_rule_before_12000");

    // The rule, given in the dialog as the user gives it: the buoy's class, points, 1:10000.
    const std::vector<std::int32_t> preselect = {buoy->classCode};
    {
        CDlgObjectScale dialog(&View(), &View().chart, &preselect);
        dialog.OnInitDialog();
        dialog.lineBox->setChecked(false);
        dialog.areaBox->setChecked(false);
        dialog.scaleEdit->setText("10000");
        QTest::mouseClick(dialog.addButton, Qt::LeftButton);
        EXPECT_TRUE(messages.empty()) << messages.front();
        ASSERT_EQ(dialog.ruleList->topLevelItemCount(), 1);
    }
    ObjectScaleTable saved;
    ASSERT_TRUE(saved.Load(WorkspaceSession::Instance().LocalPath(ObjectScaleTable::kFileName)));
    EXPECT_EQ(saved.values, (ObjectScaleMap{{{buoy->classCode, kIdentifyKindPoint}, 10000}}));

    ASSERT_EQ(ShowBesidePanel(*buoy, 12000), at);
    EXPECT_GT(Differing(before12000, Grab("scale_rule_12000"), at, kSymbolHalf), 15) << "beyond the rule's scale: gone";
    ASSERT_EQ(ShowBesidePanel(*buoy, 8000), at);
    EXPECT_LT(Differing(before8000, Grab("scale_rule_8000"), at, kSymbolHalf), 8) << "within the rule's scale: drawn";
}

}  // namespace
}  // namespace Tavrik::test
