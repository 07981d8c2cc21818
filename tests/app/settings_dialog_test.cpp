// The settings dialog as the user drives it over the real chart window showing the NOAA cell
// US4MD81M: out-of-range or unreadable numbers are refused with the framework's messages and the
// dialog stays open; each display setting changes the next frame; the export writes the shown
// values as the JSON the program writes. A display change makes the window compute its pixel
// size again and refit the panel, and on a high-density screen the dialog's screen size and the
// window's pixel size are taken over the same pixels.
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/dialogs/display_config.h"
#include "app/dialogs/dlg_settings.h"
#include "app/modules/mu_base.h"
#include "app/panel/text_list.h"
#include "platform/widgets/file_choosers.h"
#include "presentation/display_settings.h"
#include "tests/app/changed_pixels.h"
#include "tests/app/message_recorder.h"
#include "tests/app/noaa_harbour.h"
#include "ui/toolkit/pixel_size.h"

namespace Tavrik::test {
namespace {

class SettingsDialogTest : public NoaaHarbourWindowTest {
protected:
    void TearDown() override
    {
        NoaaHarbourWindowTest::TearDown();
        SetChooserAnswerer({});
    }

    // Runs the dialog modally and hands it to `drive` once it shows; the dialog's result.
    int RunDialog(const std::function<void(CDlgSettings&)>& drive)
    {
        CDlgSettings dialog(&View());
        QTimer::singleShot(0, [&] { drive(dialog); });
        return dialog.DoModal();
    }

    static void Click(CDlgSettings& dialog, int id)
    {
        QTest::mouseClick(dialog.Item<QPushButton>(id), Qt::LeftButton);
    }

    MessageRecorder recorder;
    std::vector<std::string>& messages = recorder.messages;
};

TEST_F(SettingsDialogTest, BadNumbersAreRefusedAndTheDialogStaysOpen)
{
    struct Case {
        int edit;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {CDlgSettings::kScreenSizeEdit, "6.9", "请输入一个介于 7 和 100 之间的数字。"},
        {CDlgSettings::kScreenSizeEdit, "100.5", "请输入一个介于 7 和 100 之间的数字。"},
        {CDlgSettings::kScreenSizeEdit, "十五", "请输入一个数字。"},
        {CDlgSettings::kSymbolRatioEdit, "0.09", "请输入一个介于 0.1 和 10 之间的数字。"},
        {CDlgSettings::kSymbolRatioEdit, "10.01", "请输入一个介于 0.1 和 10 之间的数字。"},
        {CDlgSettings::kFontRatioEdit, "0.39", "请输入一个介于 0.4 和 4 之间的数字。"},
        {CDlgSettings::kFontRatioEdit, "4.5", "请输入一个介于 0.4 和 4 之间的数字。"},
        {CDlgSettings::kFontRatioEdit, "", "请输入一个数字。"},
    };
    const float symbolRatio = g_displaySettings.symbolRatio;
    std::vector<std::string> expected;
    const int result = RunDialog([&](CDlgSettings& dialog) {
        for (const Case& c : cases) {
            QLineEdit* edit = dialog.Item<QLineEdit>(c.edit);
            const QString good = edit->text();
            edit->setText(QString::fromUtf8(c.text));
            Click(dialog, IDOK);
            expected.push_back(c.message);
            EXPECT_TRUE(dialog.isVisible()) << c.text;
            EXPECT_EQ(messages, expected) << c.text;
            edit->setText(good);
        }
        // The ends of the ranges are valid.
        dialog.Item<QLineEdit>(CDlgSettings::kScreenSizeEdit)->setText("7");
        dialog.Item<QLineEdit>(CDlgSettings::kSymbolRatioEdit)->setText("10");
        dialog.Item<QLineEdit>(CDlgSettings::kFontRatioEdit)->setText("0.4");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(messages, expected);
    EXPECT_FLOAT_EQ(g_displaySettings.symbolRatio, 10);
    EXPECT_FLOAT_EQ(g_displaySettings.fontRatio, 0.4f);
    EXPECT_EQ(g_configDb.GetConfigText("ScreenSize"), "7.000000");
    // Back to the start-up values for the tests that follow.
    RunDialog([&](CDlgSettings& dialog) {
        dialog.Item<QLineEdit>(CDlgSettings::kSymbolRatioEdit)->setText(QString::number(symbolRatio));
        dialog.Item<QLineEdit>(CDlgSettings::kFontRatioEdit)->setText("1");
        Click(dialog, IDOK);
    });
    g_configDb.Exec("DELETE FROM config WHERE key = 'ScreenSize'");
    View().LoadDisplaySettings(true);
}

TEST_F(SettingsDialogTest, EachDisplaySettingChangesTheNextFrame)
{
    struct Case {
        const char* name;
        std::function<void(CDlgSettings&)> change;
    };
    auto choose = [](int box, int index) {
        return [box, index](CDlgSettings& dialog) { dialog.Item<QComboBox>(box)->setCurrentIndex(index); };
    };
    auto type = [](int edit, const char* text) {
        return [edit, text](CDlgSettings& dialog) { dialog.Item<QLineEdit>(edit)->setText(text); };
    };
    const QSize pixels = QGuiApplication::primaryScreen()->size();
    const std::string largerScreen =
        std::to_string(1.33 * g_pixelSizeMm * std::hypot(pixels.width(), pixels.height()) / 25.4);
    const Case cases[] = {
        {"night colours", choose(CDlgSettings::kColourBox, 2)},
        {"dusk colours", choose(CDlgSettings::kColourBox, 1)},
        {"base display", choose(CDlgSettings::kCategoryBox, 0)},
        {"standard display", choose(CDlgSettings::kCategoryBox, 1)},
        {"all other information", choose(CDlgSettings::kCategoryBox, 2)},
        {"plain boundaries", choose(CDlgSettings::kBoundaryBox, 1)},
        {"symbols twice as large", type(CDlgSettings::kSymbolRatioEdit, "1.7")},
        {"text three times as large", type(CDlgSettings::kFontRatioEdit, "3")},
        // A screen as large again for its pixels: each pixel a third larger.
        {"a larger screen", type(CDlgSettings::kScreenSizeEdit, largerScreen.c_str())},
        // The read-out in the lower right corner shows the cursor in degrees, minutes and seconds.
        {"degrees minutes seconds", choose(CDlgSettings::kLocationFormatBox, 1)},
    };
    QImage previous = Grab("settings_before");
    for (const Case& c : cases) {
        EXPECT_EQ(RunDialog([&](CDlgSettings& dialog) {
                      c.change(dialog);
                      Click(dialog, IDOK);
                  }),
                  IDOK)
            << c.name;
        Settle();
        const QImage next = Grab(std::string("settings_") + c.name);
        int changed = 0;
        for (int y = 0; y < next.height(); ++y)
            for (int x = 0; x < next.width(); ++x) changed += next.pixel(x, y) != previous.pixel(x, y) ? 1 : 0;
        EXPECT_GT(changed, 20) << c.name;
        previous = next;
    }
    EXPECT_TRUE(messages.empty());
    // Back to the start-up values.
    RunDialog([&](CDlgSettings& dialog) {
        dialog.Item<QComboBox>(CDlgSettings::kColourBox)->setCurrentIndex(0);
        dialog.Item<QComboBox>(CDlgSettings::kSymbolTypeBox)->setCurrentIndex(1);
        dialog.Item<QComboBox>(CDlgSettings::kBoundaryBox)->setCurrentIndex(0);
        dialog.Item<QLineEdit>(CDlgSettings::kSymbolRatioEdit)->setText("0.85");
        dialog.Item<QLineEdit>(CDlgSettings::kFontRatioEdit)->setText("1");
        dialog.Item<QComboBox>(CDlgSettings::kLocationFormatBox)->setCurrentIndex(0);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(View().locationFormat, 0);
    g_configDb.Exec("DELETE FROM config WHERE key = 'ScreenSize'");
    View().LoadDisplaySettings(true);
}

// The screen reports a change of its geometry, as the window system does when the display mode
// changes: the window reads the screen and "ScreenSize" again and refits the tabs, the command
// bar and the tools to the new millimetres.
TEST_F(SettingsDialogTest, ADisplayChangeComputesThePixelSizeAgainAndRefitsThePanel)
{
    auto* tabs = dynamic_cast<CTextList*>(View().host.FindView(kModuleTabsId));
    ASSERT_NE(tabs, nullptr);
    const float startSize = g_pixelSizeMm;
    const float startWidth = tabs->frame.Width();
    const QImage before = Grab("display_change_before");
    // The diagonal stored for the screen now shown: ten inches over its pixels.
    ASSERT_TRUE(g_configDb.SetConfigText("ScreenSize", "10"));
    QScreen* screen = QGuiApplication::primaryScreen();
    emit screen->geometryChanged(screen->geometry());
    const QSize pixels = screen->size();
    const float expected = PixelSizeFromScreenSize(10, pixels.width(), pixels.height());
    ASSERT_NE(expected, startSize);
    EXPECT_FLOAT_EQ(g_pixelSizeMm, expected);
    EXPECT_FLOAT_EQ(View().host.scale, expected);
    // The tabs keep their millimetres: their width in pixels follows the pixel size.
    EXPECT_NEAR(tabs->frame.Width(), startWidth * startSize / expected, 2.0f);
    Settle();
    const QImage after = Grab("display_change_after");
    EXPECT_NE(after, before);

    g_configDb.Exec("DELETE FROM config WHERE key = 'ScreenSize'");
    emit screen->geometryChanged(screen->geometry());
    EXPECT_FLOAT_EQ(g_pixelSizeMm, startSize);
    EXPECT_NEAR(tabs->frame.Width(), startWidth, 1.0f);
}

// Run by its own test entry on an offscreen screen of two device pixels to the logical one. The
// dialog shows the diagonal that the window's pixel size stands for; accepting it unchanged
// stores it, and the window's pixel size must stay what it was.
TEST_F(SettingsDialogTest, HighDensityScreenShownSizeKeepsThePixelSize)
{
    if (QGuiApplication::primaryScreen()->devicePixelRatio() <= 1) GTEST_SKIP() << "needs a high-density screen";
    g_configDb.Exec("DELETE FROM config WHERE key = 'ScreenSize'");
    View().LoadDisplaySettings(true);
    const float startSize = g_pixelSizeMm;
    EXPECT_EQ(RunDialog([&](CDlgSettings& dialog) { Click(dialog, IDOK); }), IDOK);
    EXPECT_FALSE(g_configDb.GetConfigText("ScreenSize").empty()) << "the shown diagonal is stored";
    EXPECT_NEAR(g_pixelSizeMm, startSize, 1e-4f);
    Settle();
    // The selected tab is 8 mm high: 8 / pixel size logical pixels, twice as many in the picture.
    const QImage shown = Grab("display_high_density");
    const RectF tab = View().host.FindView(kModuleTabsId)->frame;
    const qreal ratio = shown.devicePixelRatio();
    const int x = static_cast<int>((tab.left + 5) * ratio);
    const QRgb fill = shown.pixel(x, static_cast<int>((tab.top + tab.bottom) / 2 * ratio));
    int rows = 0;
    for (int y = 0; y < shown.height(); ++y) rows += shown.pixel(x, y) == fill ? 1 : 0;
    EXPECT_NEAR(rows, 8 / g_pixelSizeMm * ratio, 4);
    g_configDb.Exec("DELETE FROM config WHERE key = 'ScreenSize'");
    View().LoadDisplaySettings(true);
}

// The harbour view holds lateral beacons whose paper-chart symbols (a beacon outline) differ from
// the simplified ones (a filled coloured mark): the symbol type must reach the next frame both
// ways. "简单符号" is the start-up choice, so choosing it again alone changes nothing.
TEST_F(SettingsDialogTest, TheSymbolTypeSwitchesThePointSymbols)
{
    auto chooseSymbolType = [&](int index) {
        EXPECT_EQ(RunDialog([&](CDlgSettings& dialog) {
                      QComboBox* box = dialog.Item<QComboBox>(CDlgSettings::kSymbolTypeBox);
                      EXPECT_EQ(box->itemText(1).toStdString(), "简单符号");
                      box->setCurrentIndex(index);
                      Click(dialog, IDOK);
                  }),
                  IDOK);
        Settle();
    };
    auto changedPixels = [](const QImage& a, const QImage& b) {
        int changed = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return changed;
    };
    // About 2,500 pixels over the harbour's beacons at 900 x 700; a frame that missed the change
    // differs in none. Each frame is grabbed after a change the dialog made, so it has settled.
    chooseSymbolType(0);
    EXPECT_EQ(g_displaySettings.simplifiedSymbols, 0);
    const QImage paper = Grab("symbols_paper_chart");
    chooseSymbolType(1);
    EXPECT_EQ(g_displaySettings.simplifiedSymbols, 1);
    const QImage simplified = Grab("symbols_simplified");
    EXPECT_GT(changedPixels(paper, simplified), 500);
    chooseSymbolType(0);
    EXPECT_GT(changedPixels(simplified, Grab("symbols_paper_chart_again")), 500);
    chooseSymbolType(1);
    EXPECT_TRUE(messages.empty());
}

// The map frame is the outline of each cell in view, with the cell's name at its leftmost vertex.
// North of the harbour the NOAA cell's coverage ends at 39 degrees north, so there its outline
// crosses the window from side to side. Each flag must reach the next frame, and the name goes
// with the frame.
TEST_F(SettingsDialogTest, TheMapFrameFlagsDrawTheCellOutlineAndItsName)
{
    // Moves the chart so that the world point of `lon`, `lat` shows at client pixel `at`.
    auto showAt = [&](double lon, double lat, QPoint at) {
        double x = 0, y = 0;
        GetProjection().Forward(lon, lat, x, y);
        View().chart.CenterOn(x, y, false);
        const IntPoint centre = View().chart.transform.WorldToScreen(x, y);
        double wx = 0, wy = 0;
        View().chart.transform.ScreenToWorld(2 * centre.x - at.x(), 2 * centre.y - at.y(), wx, wy);
        View().chart.CenterOn(wx, wy, false);
        Settle();
        return View().chart.transform.WorldToScreen(x, y);
    };
    auto showFrames = [&](bool frame, bool name) {
        EXPECT_EQ(RunDialog([&](CDlgSettings& dialog) {
                      auto* frameBox = dialog.Item<QCheckBox>(CDlgSettings::kMapFrameCheck);
                      auto* nameBox = dialog.Item<QCheckBox>(CDlgSettings::kFrameNameCheck);
                      if (frameBox->isChecked() != frame) QTest::mouseClick(frameBox, Qt::LeftButton);
                      EXPECT_EQ(nameBox->isEnabled(), frame);
                      if (frame && nameBox->isChecked() != name) QTest::mouseClick(nameBox, Qt::LeftButton);
                      Click(dialog, IDOK);
                  }),
                  IDOK);
        Settle();
        EXPECT_EQ(View().chart.cellFrames, frame);
        EXPECT_EQ(View().chart.cellNames, frame && name);
    };
    const int edge = showAt(-76.46, 39.0, ChartCentre()).y;
    // Columns of open chart where the rows about the coverage's edge differ between two frames.
    std::vector<int> chartColumns;
    for (int column = 0; column < View().width(); ++column)
        if (OnChart({column, edge})) chartColumns.push_back(column);
    ASSERT_GT(chartColumns.size(), 300u);
    auto columnsChangedAtEdge = [&](const QImage& a, const QImage& b) {
        int changed = 0;
        for (const int column : chartColumns) {
            const QRect band(column, edge - 3, 1, 7);
            changed += ChangedPixels(a.copy(band), b.copy(band)) > 0 ? 1 : 0;
        }
        return changed;
    };
    const int most = static_cast<int>(chartColumns.size()) * 3 / 4;
    // At start both are on.
    const QImage framed = Grab("map_frame_at_the_edge");
    showFrames(false, false);
    const QImage bare = Grab("map_frame_off");
    EXPECT_GT(columnsChangedAtEdge(framed, bare), most);
    showFrames(true, false);
    EXPECT_GT(columnsChangedAtEdge(bare, Grab("map_frame_again")), most);

    // The name, "US4MD81M" in 8 points, hangs from the outline's leftmost vertex (the northernmost
    // of equal ones): the coverage's north-west corner, in view once the whole cell is.
    View().chart.SetScale(800000);
    const IntPoint corner = showAt(-76.5827791, 39.0, {View().width() * 2 / 3, View().height() / 4});
    ASSERT_TRUE(OnChart({corner.x + 40, corner.y + 8}));
    const QImage unnamed = Grab("map_frame_corner_without_name");
    showFrames(true, true);
    const QImage named = Grab("map_frame_corner_with_name");
    const int namePixels = ChangedPixels(unnamed, named);
    EXPECT_GT(namePixels, 40);
    EXPECT_LT(namePixels, 2000);
    // It stands right of the corner.
    const QRect west(0, 0, corner.x - 2, named.height());
    EXPECT_EQ(ChangedPixels(unnamed.copy(west), named.copy(west)), 0);
    EXPECT_TRUE(messages.empty());
    g_configDb.Exec("DELETE FROM config WHERE key = 'MapFrame'");
}

TEST_F(SettingsDialogTest, TheExportIsTheShownValues)
{
    TempFolder folder;
    const std::string path = folder.File("settings.json");
    ChooserRequest asked;
    SetChooserAnswerer([&](const ChooserRequest& request) {
        asked = request;
        return std::vector<std::string>{path};
    });
    RunDialog([&](CDlgSettings& dialog) {
        dialog.Item<QLineEdit>(CDlgSettings::kScreenSizeEdit)->setText("15.6");
        dialog.Item<QLineEdit>(CDlgSettings::kSymbolRatioEdit)->setText("0.85");
        dialog.Item<QLineEdit>(CDlgSettings::kFontRatioEdit)->setText("1");
        dialog.Item<QComboBox>(CDlgSettings::kCategoryBox)->setCurrentIndex(1);
        dialog.Item<QComboBox>(CDlgSettings::kColourBox)->setCurrentIndex(2);
        dialog.Item<QComboBox>(CDlgSettings::kSymbolTypeBox)->setCurrentIndex(0);
        dialog.Item<QComboBox>(CDlgSettings::kBoundaryBox)->setCurrentIndex(1);
        QTest::mouseClick(dialog.Item<QWidget>(CDlgSettings::kMapFrameCheck), Qt::LeftButton);
        Click(dialog, CDlgSettings::kExport);
        EXPECT_TRUE(dialog.isVisible());
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(asked.defaultSuffix, "json");
    EXPECT_EQ(asked.filter, "json文件(*.json)|*.json||");
    const std::string national = g_displaySettings.nationalLanguage != 0 ? "true" : "false";
    std::ifstream in(path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(written,
              "{\"ColorScheme\":2,\"DisplayCategory\":2,\"FontRatio\":1.0,\"FrameName\":false,\"MapFrame\":false,"
              "\"National\":" + national + ",\"ScreenSize\":15.600000381469727,\"Simplified\":false,"
              "\"SymbolRatio\":0.8500000238418579,\"Symbolized\":false}");
    // Cancelled: nothing of it was applied.
    EXPECT_EQ(g_displaySettings.colorScheme, 0);
}

}  // namespace
}  // namespace Tavrik::test
