// The chart window: construction, display settings, completion and destruction.
#include "app/chart_window/chart_view.h"

#include <QGuiApplication>
#include <QScreen>

#include <nlohmann/json.hpp>

#include "app/chart_window/scale_and_pos.h"
#include "app/dialogs/display_config.h"
#include "app/dialogs/screen_pixels.h"
#include "app/layers/announce_lyr.h"
#include "app/layers/cor_lyr.h"
#include "app/layers/online_base_map.h"
#include "app/layers/overlay_selection_lyr.h"
#include "app/layers/rt_lyr.h"
#include "app/layers/sel_identify_lyr.h"
#include "app/layers/selection_layers.h"
#include "app/panel/cell_list.h"
#include "app/panel/side_panel.h"
#include "app/shell/engine_runtime.h"
#include "app/shell/file_callbacks.h"
#include "app/update/self_update.h"
#include "cloud/workspace_session.h"
#include "editing/composite_style_list.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "overlays/route_store.h"
#include "platform/widgets/keyboard_modifiers.h"
#include "portrayal/frames/frame_renderer.h"
#include "portrayal/view/chart_projection.h"
#include "portrayal/view/pixel_size.h"
#include "presentation/display_settings.h"
#include "store/chart_library.h"
#include "store/config_db.h"

namespace Tavrik {

CChartView* g_chartView = nullptr;
bool g_firstPaint = true;

namespace {

constexpr char kScreenSizeKey[] = "ScreenSize";
constexpr char kSymbolRatioKey[] = "SymbolRatio";
constexpr char kFontRatioKey[] = "FontRatio";
constexpr char kLocationFormatKey[] = "LocationFmt";
constexpr char kSnapSettingKey[] = "SnapSetting";
constexpr char kOnlineMapKey[] = "OnlineMap";

constexpr float kDefaultSymbolRatio = 0.85f;
constexpr float kDefaultFontRatio = 1.0f;
// The chart window shows every display category ("all other information").
constexpr std::uint8_t kChartWindowCategory = 3;
// The render tiles of the chart window.
constexpr std::int32_t kChartTileSize = 1024;
constexpr float kPixelSizeTolerance = 1e-6f;
// The scale and cursor read-out: its size and its distance from the right and bottom edges.
constexpr float kReadoutWidthMm = 30.0f;
constexpr float kReadoutHeightMm = 15.0f;
constexpr float kReadoutMarginMm = 5.0f;

}  // namespace

CChartView::CChartView(QWidget* parent) : QWidget(parent)
{
    setObjectName("ChartView");
    // The frame and the panel cover every pixel: no background erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    g_chartView = this;
    g_chartWindow = this;
    LoadDisplaySettings(false);
    chart.cellFrames = true;
    chart.cellNames = true;
    g_displaySettings.SetSymbolRatio(RatioOrDefault(g_configDb.GetConfigText(kSymbolRatioKey), kDefaultSymbolRatio));
    g_displaySettings.SetFontRatio(RatioOrDefault(g_configDb.GetConfigText(kFontRatioKey), kDefaultFontRatio));
    g_displaySettings.SetDisplayCategory(kChartWindowCategory);
    // No frame until the window has a size (Relayout gives it the window's).
    chart.transform.width = 0;
    chart.transform.height = 0;
    // The layer lists are filled before the view is attached, in the order they are drawn; they
    // stay as they are while it is.
    chart.paintOverlays.Add(std::make_shared<CSelCellsLyr>([this] { return CheckedCharts(host); }));
    chart.paintOverlays.Add(MakeCorrectionSelectionLayer());
    chart.paintOverlays.Add(MakeRouteSelectionLayer());
    chart.paintOverlays.Add(MakeNoticeSelectionLayer());
    objLayer = std::make_shared<CObjLyr>(*this, g_geometryEditState);
    chart.paintOverlays.Add(objLayer);
    chart.renderLayers.Add(std::make_shared<CCORLyr>());
    chart.renderLayers.Add(std::make_shared<CRTLyr>());
    chart.renderLayers.Add(std::make_shared<CAnnounceLyr>());
    identifyLayer = std::make_shared<CSelIdentifyLyr>();
    chart.renderLayers.Add(identifyLayer);
    chart.AttachToRenderer(true);
    QObject::connect(&timer, &QTimer::timeout, this, [this] { OnTimer(); });
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] {
        WatchPrimaryScreen();
        OnDisplayChange();
    });
    WatchPrimaryScreen();
}

void CChartView::LayoutPanel() { host.Layout(); }

void CChartView::CloseMeasuring() { topModule.chartModule.CloseMeasureDialog(); }

void CChartView::WatchPrimaryScreen()
{
    for (const QMetaObject::Connection& connection : screenConnections_) QObject::disconnect(connection);
    screenConnections_.clear();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const auto changed = [this] { OnDisplayChange(); };
    screenConnections_ = {QObject::connect(screen, &QScreen::geometryChanged, this, changed),
                          QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, this, changed),
                          QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, this, changed)};
}

void CChartView::OnDisplayChange()
{
    LoadDisplaySettings(true);
    host.Layout();
    host.redraw = 1;
    update();
}

CChartView::~CChartView()
{
    timer.stop();
    topModule.Deactivate();
    for (CompositeStyleList* styles : {&g_pointStyles, &g_lineStyles, &g_areaStyles}) styles->Clear();
    if (fileCallbackId_ != 0) {
        WorkspaceSession::Instance().filesChangedCallbacks.Remove(fileCallbackId_);
    }
    SaveView();
    chart.AttachToRenderer(false);
    chart.paintOverlays.Clear();
    chart.renderLayers.Clear();
    if (g_chartView == this) {
        g_chartView = nullptr;
    }
    if (g_chartWindow == this) {
        g_chartWindow = nullptr;
    }
}

void CChartView::SaveView()
{
    // A window that never painted never showed a view: the one saved by the last run stays.
    if (!viewRestored_) {
        return;
    }
    RenderBarrier(&chart);
    SavedView view;
    chart.transform.ScreenToWorld(chart.transform.left + chart.transform.width / 2.0,
                                  chart.transform.top + chart.transform.height / 2.0, view.centerX, view.centerY);
    view.scale = chart.transform.DisplayScale(GetProjection(), g_pixelSizeMm);
    StoreView(g_configDb, view);
}

void CChartView::LoadDisplaySettings(bool refit)
{
    int width = 0;
    int height = 0;
    ScreenLogicalPixels(width, height);
    const float pixelSize =
        PixelSizeFromScreenSize(std::strtof(g_configDb.GetConfigText(kScreenSizeKey).c_str(), nullptr), width, height);
    if (g_tileSize != kChartTileSize) {
        SetRenderTileSize(kChartTileSize);
    }
    if (std::abs(pixelSize - g_pixelSizeMm) > kPixelSizeTolerance && std::abs(pixelSize) > kPixelSizeTolerance) {
        SetPixelSizeMm(pixelSize);
    }
    host.scale = g_pixelSizeMm > 0 ? g_pixelSizeMm : kDefaultPixelSizeMm;
    locationFormat = g_configDb.GetConfigInt(kLocationFormatKey);
    if (refit) RefitPanel(host);
    bool stored = false;
    g_configDb.HasConfigKey(kSnapSettingKey, &stored);
    if (!stored) {
        g_configDb.SetConfigText(kSnapSettingKey, DefaultSnapSettingText());
        g_geometryEditState.snapEnabled = true;
        return;
    }
    // A setting that does not parse is read as the default one.
    nlohmann::json value;
    SnapSetting snap;
    if (ReadConfigJson(g_configDb, kSnapSettingKey, value)) {
        ParseSnapSetting(value, snap);
    }
    g_geometryEditState.snapEnabled = snap.snap;
    g_geometryEditState.snapToDepth = snap.snapToDepth;
}

namespace {

// The handlers of one overlay store's file: the list is dropped when the workspace takes the
// file away (stale, set aside, or given up at the end of editing) and read again when a fresh
// copy has arrived. They act on whichever chart window is open when the file changes.
void RegisterOverlayReloads(const std::string& fileName, void (*clear)(), bool (*ensureLoaded)(bool))
{
    const auto shown = [] {
        if (g_chartView == nullptr) return;
        g_chartView->chart.Invalidate(false);
        g_chartView->topModule.Refresh();
    };
    RegisterFileCallbacks(
        fileName,
        [clear, shown] {
            clear();
            shown();
        },
        [clear, ensureLoaded, shown] {
            clear();
            ensureLoaded(false);
            shown();
        });
}

}  // namespace

void CChartView::CreateListViews()
{
    importChoice = 0;
    fileCallbackId_ = WorkspaceSession::Instance().filesChangedCallbacks.Add(&DispatchFileCallbacks);
    // The first paint loads the stores; a store that arrives or changes later reloads itself.
    ClearCorrectionList();
    ClearRouteList();
    ClearAnnounceList();
    RegisterOverlayReloads(kCorrectionFileName, &ClearCorrectionList, &EnsureCorrectionListLoaded);
    RegisterOverlayReloads(kRouteFileName, &ClearRouteList, &EnsureRouteListLoaded);
    RegisterOverlayReloads(kAnnounceFileName, &ClearAnnounceList, &EnsureAnnounceListLoaded);
    // The style pickers and the correction layer read the styles from here on.
    for (CompositeStyleList* styles : {&g_pointStyles, &g_lineStyles, &g_areaStyles}) styles->Load();
    InstallChartGestures();
    if (!host.keyboardModifiers) {
        host.keyboardModifiers = [] {
            return (IsCtrlDown() ? uiHost::kControl : 0u) | (IsShiftDown() ? uiHost::kShift : 0u);
        };
    }
    BuildSidePanel(host, WorkspaceSession::Instance().editMode);
    AddScaleReadout();
    AddOverlayModules();
    if (auto* cells = topModule.chartModule.CellList()) {
        cells->onRowTap = [this](std::int32_t index) { OnCellRowTap(index); };
    }
    topModule.Activate();
    g_onlineMapChoice = g_configDb.GetConfigInt(kOnlineMapKey);
    RestoreOnlineMap(g_onlineMapChoice);
    Relayout();
    timer.start(kTimerMs);
    StartUpdateCheck();
}

void CChartView::InstallChartGestures()
{
    uiView& root = host.root;
    root.OnDrag = [this](uiView&, std::uint32_t, const uiDragData& drag) {
        chart.PanBy(drag.current.x - drag.previous.x, drag.current.y - drag.previous.y);
    };
    root.OnWheel = [this](uiView&, float x, float y, std::int16_t delta) {
        chart.ZoomAt(delta > 0 ? kZoomInFactor : kZoomOutFactor, x, y);
    };
    root.OnRightUp = [this](uiView&, float, float) {
        if (measuring) {
            restartMeasurement = true;
        }
    };
    root.OnMouseUp = [this](uiView&, float, float) { FinishVertexDrag(); };
    root.OnClick = [this](uiView&, float x, float y) { OnChartTap(x, y); };
}

void CChartView::AddScaleReadout()
{
    auto readout = std::make_unique<CScaleAndPos>(*this);
    readout->id = kScaleAndPosId;
    readout->SetX(uiRule::Relative(1, 1, 0, kUnitMm, -kReadoutMarginMm));
    readout->SetFixedWidth(uiRule::Fixed(kUnitMm, kReadoutWidthMm));
    readout->SetY(uiRule::Relative(1, 1, 0, kUnitMm, -kReadoutMarginMm));
    readout->SetFixedHeight(uiRule::Fixed(kUnitMm, kReadoutHeightMm));
    host.root.Adopt(std::move(readout));
}

void CChartView::OnCellRowTap(std::int32_t index)
{
    const std::uint32_t keys = host.KeyboardModifiers();
    topModule.chartModule.OnCellRowTap(index, (keys & uiHost::kControl) != 0, (keys & uiHost::kShift) != 0);
}

std::vector<const CellEntry*> CChartView::CellsInView()
{
    RenderBarrier(&chart);
    std::vector<const CellEntry*> cells;
    GetChartLibrary().CellsForView(chart.transform, g_pixelSizeMm, cells);
    return cells;
}

}  // namespace Tavrik
