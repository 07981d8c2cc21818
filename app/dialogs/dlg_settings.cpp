/*
 * Edits the display, snapping and cell-frame settings through plain members that mirror the
 * controls. OnInitDialog fills the members from the configuration database and the global display
 * settings, DoDataExchange moves them to and from the controls, and OnOK writes them back and
 * updates the chart window if there is one. List members hold a row number, not the stored code,
 * so the mappings in OnInitDialog, OnOK and Shown must agree. The snap switches do not wait for
 * OK: OnSnapChanged applies and stores them at once.
 */
#include "app/dialogs/dlg_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/dialogs/display_config.h"
#include "app/dialogs/screen_pixels.h"
#include "app/layers/window_state.h"
#include "platform/widgets/data_exchange.h"
#include "platform/widgets/file_choosers.h"
#include "presentation/display_settings.h"
#include "store/config_db.h"
#include "ui/toolkit/pixel_size.h"

namespace Tavrik {

namespace {

// The valid ranges of the three edits.
constexpr float kScreenSizeMin = 7, kScreenSizeMax = 100;
constexpr float kSymbolRatioMin = 0.1f, kSymbolRatioMax = 10;
constexpr float kFontRatioMin = 0.4f, kFontRatioMax = 4;
constexpr double kMmPerInch = 25.4;

QComboBox* Combo(QWidget* parent, std::initializer_list<const char16_t*> items)
{
    auto* box = new QComboBox(parent);
    for (const char16_t* item : items) box->addItem(QString::fromUtf16(item));
    return box;
}

// The screen's diagonal in inches from its pixels and the display's pixel size, over the pixels
// the chart window turns the stored diagonal back into a pixel size with.
float ScreenDiagonalInches()
{
    int width = 0;
    int height = 0;
    ScreenLogicalPixels(width, height);
    // For 1920 x 1080 pixels of 0.25 mm the diagonal is about 2203 pixels, or 551 mm, which gives
    // 21.7 inches.
    return static_cast<float>(std::hypot(width, height) * g_pixelSizeMm / kMmPerInch);
}

}  // namespace

CDlgSettings::CDlgSettings(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("设置"));
    auto* form = new QFormLayout(this);
    auto addEdit = [&](int id, const char16_t* label) {
        auto* edit = new QLineEdit(this);
        form->addRow(QString::fromUtf16(label), edit);
        AddControl(id, edit);
    };
    addEdit(kScreenSizeEdit, u"屏幕尺寸(英寸）");
    addEdit(kSymbolRatioEdit, u"符号比例");
    addEdit(kFontRatioEdit, u"文字比例");
    auto addCombo = [&](int id, const char16_t* label, std::initializer_list<const char16_t*> items) {
        QComboBox* box = Combo(this, items);
        form->addRow(QString::fromUtf16(label), box);
        AddControl(id, box);
    };
    // Item order matters: the row becomes the member's value, so reordering or inserting an item
    // changes what OnInitDialog, OnOK and Shown map.
    addCombo(kCategoryBox, u"显示分类", {u"基本显示", u"标准显示", u"全部显示"});
    addCombo(kSymbolTypeBox, u"符号类型", {u"传统符号", u"简单符号"});
    addCombo(kBoundaryBox, u"边界类型", {u"符号化边界", u"简单边界"});
    addCombo(kColourBox, u"颜色方案", {u"白天", u"晨昏", u"夜晚"});
    addCombo(kLocationFormatBox, u"坐标格式", {u"度分", u"度分秒"});
    auto check = [&](int id, const char16_t* text) {
        auto* box = new QCheckBox(QString::fromUtf16(text), this);
        AddControl(id, box);
        return box;
    };
    auto* frames = new QHBoxLayout;
    frames->addWidget(check(kMapFrameCheck, u"显示图廓"));
    frames->addWidget(check(kFrameNameCheck, u"显示图幅名称"));
    form->addRow(frames);
    auto* snapping = new QHBoxLayout;
    snapping->addWidget(check(kSnapCheck, u"捕捉节点"));
    snapping->addWidget(check(kNoSnapToSoundingsCheck, u"不捕捉水深点"));
    form->addRow(QStringLiteral("物标捕捉"), snapping);
    form->addRow(check(kNationalCheck, u"使用本地语言"));
    form->addRow(new QLabel(QStringLiteral("v1.16.1.83"), this));
    auto* buttons = new QHBoxLayout;
    auto* exportButton = new QPushButton(QStringLiteral("导出设置"), this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    buttons->addWidget(exportButton);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    AddControl(kExport, exportButton);
    AddControl(IDOK, ok);
    AddControl(IDCANCEL, cancel);
    MapCommand(kExport, [this] { OnExportSettings(); });
    MapCommand(kSnapCheck, [this] { OnSnapChanged(); });
    MapCommand(kNoSnapToSoundingsCheck, [this] { OnSnapChanged(); });
    MapCommand(kMapFrameCheck, [this] { OnMapFrameChanged(); });
}

void CDlgSettings::DoDataExchange(DataExchange& exchange)
{
    exchange.Number(kScreenSizeEdit, screenSize, kScreenSizeMin, kScreenSizeMax);
    exchange.Number(kSymbolRatioEdit, symbolRatio, kSymbolRatioMin, kSymbolRatioMax);
    exchange.Number(kFontRatioEdit, fontRatio, kFontRatioMin, kFontRatioMax);
    exchange.Index(kCategoryBox, category);
    exchange.Index(kSymbolTypeBox, symbolType);
    exchange.Index(kBoundaryBox, boundary);
    exchange.Index(kColourBox, colour);
    exchange.Index(kLocationFormatBox, locationFormat);
    exchange.Check(kNationalCheck, national);
    exchange.Check(kSnapCheck, snap);
    exchange.Check(kNoSnapToSoundingsCheck, noSnapToSoundings);
    exchange.Check(kMapFrameCheck, mapFrame);
    exchange.Check(kFrameNameCheck, frameName);
}

bool CDlgSettings::OnInitDialog()
{
    nlohmann::json stored;
    // Without a readable entry the members keep their initial 1 and 1: snapping on, soundings left
    // out. The stored flag says whether soundings take part and the check box says the opposite,
    // hence the swap.
    SnapSetting snapSetting;
    if (ReadConfigJson(g_configDb, "SnapSetting", stored) && ParseSnapSetting(stored, snapSetting)) {
        snap = snapSetting.snap ? 1 : 0;
        noSnapToSoundings = snapSetting.snapToDepth ? 0 : 1;
    }
    // A malformed stored value reads as the value the key has when absent.
    MapFrameSetting frames;
    ParseMapFrame(g_configDb.GetConfigText("MapFrame"), frames);
    mapFrame = frames.mapFrame ? 1 : 0;
    frameName = frames.frameName ? 1 : 0;

    storedScreenSize = RatioOrDefault(g_configDb.GetConfigText("ScreenSize"), 0);
    screenSize = storedScreenSize;
    // `storedScreenSize` keeps the raw value, 0 when there is none, while the edit gets a usable
    // one. With nothing stored and a measured 21.7, OnOK sees 21.7 against 0 and stores it even if
    // the user typed nothing.
    if (screenSize < 1 || screenSize > kScreenSizeMax) screenSize = ScreenDiagonalInches();

    const DisplaySettings& display = g_displaySettings;
    symbolRatio = display.symbolRatio;
    fontRatio = display.fontRatio;
    // Codes 1, 2 and 3 become rows 0, 1 and 2, and an unknown code shows row 0. The boundary rows
    // run against their flag: row 0 is the symbolized one.
    category = display.displayCategory == 2 ? 1 : display.displayCategory == 3 ? 2 : 0;
    symbolType = display.simplifiedSymbols != 0 ? 1 : 0;
    boundary = display.symbolizedBoundaries != 0 ? 0 : 1;
    colour = display.colorScheme == 1 ? 1 : display.colorScheme == 2 ? 2 : 0;
    national = display.nationalLanguage != 0 ? 1 : 0;
    locationFormat = g_configDb.GetConfigInt("LocationFmt") == 1 ? 1 : 0;
    if (snap == 0) noSnapToSoundings = 0;
    EnableDependentChecks();
    return DialogBase::OnInitDialog();
}

// Works from the members, not the controls, so call it after they are up to date. Cell names
// depend on frames, the soundings option on snapping.
void CDlgSettings::EnableDependentChecks()
{
    if (QWidget* names = GetDlgItem(kFrameNameCheck)) names->setEnabled(mapFrame != 0);
    if (QWidget* soundings = GetDlgItem(kNoSnapToSoundingsCheck)) soundings->setEnabled(snap != 0);
}

void CDlgSettings::OnOK()
{
    if (!UpdateData(true)) return;
    // The size is stored before the chart window reloads its display settings, so the reload can
    // pick up the new value. An unchanged size skips the reload and the panel layout.
    if (!(screenSize == storedScreenSize)) {
        g_configDb.SetConfigFloat("ScreenSize", screenSize);
        if (g_chartWindow != nullptr) {
            g_chartWindow->LoadDisplaySettings(true);
            g_chartWindow->LayoutPanel();
        }
    }
    g_configDb.SetConfigInt("LocationFmt", locationFormat);
    if (g_chartWindow != nullptr) g_chartWindow->locationFormat = locationFormat;
    DisplaySettings& display = g_displaySettings;
    display.SetSymbolRatio(symbolRatio);
    g_configDb.SetConfigFloat("SymbolRatio", symbolRatio);
    display.SetFontRatio(fontRatio);
    g_configDb.SetConfigFloat("FontRatio", fontRatio);
    display.SetDisplayCategory(static_cast<std::uint8_t>(category == 0 ? 1 : category == 1 ? 2 : 3));
    display.SetSymbolType(symbolType != 0);
    display.SetBoundaryType(boundary == 0);
    display.SetColorScheme(static_cast<std::uint8_t>(colour == 0 ? 0 : colour == 1 ? 1 : 2));
    display.SetUseNationalLanguage(national != 0);
    g_configDb.SetConfigText("SnapSetting", SnapSettingText(snap != 0, noSnapToSoundings == 0));
    g_configDb.SetConfigText("MapFrame", MapFrameText({mapFrame == 1, frameName == 1}));
    if (g_chartWindow != nullptr) {
        Chart& chart = g_chartWindow->chart;
        // The frame switches change between the two AttachToRenderer calls; keep further chart
        // changes inside the pair. Names need frames: with frames off and names ticked,
        // `cellNames` is still false.
        chart.AttachToRenderer(false);
        chart.cellFrames = mapFrame == 1;
        chart.cellNames = mapFrame == 1 && frameName == 1;
        chart.AttachToRenderer(true);
    }
    EndDialog(IDOK);
}

// Takes effect on each click, so Cancel does not bring the earlier snapping back. A filled snap
// index is cleared before the switches change.
void CDlgSettings::OnSnapChanged()
{
    UpdateData(true);
    if (!g_geometryEditState.snapIndex.empty()) g_geometryEditState.ClearSnapIndex();
    g_geometryEditState.snapEnabled = snap != 0;
    g_geometryEditState.snapToDepth = noSnapToSoundings == 0;
    g_configDb.SetConfigText("SnapSetting", SnapSettingText(snap != 0, noSnapToSoundings == 0));
    // Turning snapping off also unticks the dependent box, and the member must be pushed back for
    // the control to show it.
    if (snap == 0) {
        noSnapToSoundings = 0;
        UpdateData(false);
    }
    EnableDependentChecks();
}

// Changes just the two boxes; the chart and the database get the frame settings in OnOK.
void CDlgSettings::OnMapFrameChanged()
{
    UpdateData(true);
    if (mapFrame == 0) {
        frameName = 0;
        UpdateData(false);
    }
    EnableDependentChecks();
}

// Reads the members, so the caller must run UpdateData(true) first, and translates rows to the
// same codes OnOK uses.
ExportedSettings CDlgSettings::Shown() const
{
    ExportedSettings shown;
    shown.screenSize = screenSize;
    shown.symbolRatio = symbolRatio;
    shown.fontRatio = fontRatio;
    shown.displayCategory = category == 0 ? 1 : category == 1 ? 2 : 3;
    shown.simplified = symbolType != 0;
    shown.symbolized = boundary == 0;
    shown.colorScheme = colour == 0 ? 0 : colour == 1 ? 1 : 2;
    shown.national = national != 0;
    shown.mapFrame = mapFrame == 1;
    shown.frameName = frameName == 1;
    return shown;
}

void CDlgSettings::OnExportSettings()
{
    // Exports what the controls show, whether or not it was ever applied; nothing goes to the
    // database.
    if (!UpdateData(true)) return;
    const std::string text = SettingsExportText(Shown());
    const std::optional<std::string> path = ChooseSaveFile(this, "json文件(*.json)|*.json||", "json");
    // Without a path nothing is written. Binary mode keeps line ends as the text has them.
    if (path) std::ofstream(*path, std::ios::binary) << text;
}

}  // namespace Tavrik
