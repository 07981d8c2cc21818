// The engine runtime: start, pump and stop.
#include "app/shell/engine_runtime.h"

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include <QTimer>

#include "app/chart_window/chart_view.h"
#include "cloud/chart_fetch.h"
#include "cloud/device_id.h"
#include "cloud/interrupted_import.h"
#include "cloud/rebuilt_catalogue.h"
#include "cloud/workspace_events.h"
#include "cloud/workspace_session.h"
#include "core/file_system.h"
#include "core/large_page_heap.h"
#include "core/path.h"
#include "core/reader.h"
#include "core/steady_clock.h"
#include "core/task_manager.h"
#include "net/connection_pool.h"
#include "net/dns_cache.h"
#include "net/gcj02.h"
#include "net/request_cipher.h"
#include "net/web_map.h"
#include "overlays/announce_store.h"
#include "overlays/correction_snap_reader.h"
#include "overlays/correction_store.h"
#include "overlays/route_store.h"
#include "platform/resources.h"
#include "platform/widgets/message_box.h"
#include "portrayal/frames/frame_renderer.h"
#include "portrayal/labels/text_style.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/engine_setup.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"
#include "portrayal/view/update_and_redraw.h"
#include "presentation/presentation_rule.h"
#include "store/chart_library.h"
#include "store/config_db.h"
#include "store/config_recovery.h"
#include "ui/canvas/picture_pages.h"
#include "ui/canvas/pixel_reserve.h"

namespace Tavrik {

bool g_engineReady = false;

namespace {

constexpr char kPresentationLibraryResource[] = "IDR_TAVRIK_PSLB";
constexpr char kPresentationLibraryFileName[] = "tavrik.pslb";
constexpr char kDictionaryResource[] = "IDR_TAVRIK_DICT";
constexpr char kDictionaryFileName[] = "tavrik.dict";
constexpr char kGcjExclusionsFileName[] = "outofchina.json";
constexpr char kDataFolderName[] = "data";
// outofchina.json is read in pieces of this size.
constexpr std::size_t kReadPiece = 1024;

// Steady-clock time of the last housekeeping pass; 0 until the first pump.
std::int64_t g_lastHousekeeping = 0;
// The filling of a catalogue rebuilt in place of the workspace's damaged copy, for the run.
RebuiltCatalogueFill g_rebuiltCatalogueFill;

// The start's subscriptions to set-aside changes and to damaged and unreadable local files, removed
// again when the engine stops.
std::uint64_t g_setAsideSubscription = 0;
std::uint64_t g_localDamageSubscription = 0;
std::uint64_t g_unreadableFilesSubscription = 0;

// Where a data container comes from: the embedded resource, else the file found in the
// executable's folder or one of its four parents. False when neither exists.
bool LocateEngineData(const RuntimeEnvironment& environment, const std::string& executableFolder,
                      const char* resource, const char* fileName, EngineDataSource& out)
{
    out.embedded = environment.findResource ? environment.findResource(resource) : FindResource(resource);
    if (!out.embedded.empty()) {
        return true;
    }
    std::string folder;
    if (!FindFileUpwards(executableFolder, fileName, folder)) {
        return false;
    }
    out.file = folder + fileName;
    return true;
}

// The optional GCJ-02 exclusion rectangles; a missing or unreadable file is no error.
void LoadGcjExclusionsFile(const std::string& executableFolder)
{
    std::string folder;
    if (!FindFileUpwards(executableFolder, kGcjExclusionsFileName, folder)) {
        return;
    }
    FileReader file;
    if (!file.Open(folder + kGcjExclusionsFileName)) {
        return;
    }
    std::string text;
    char piece[kReadPiece];
    for (;;) {
        const auto read = file.Read(piece, static_cast<std::int32_t>(kReadPiece));
        if (read <= 0) {
            break;
        }
        text.append(piece, static_cast<std::size_t>(read));
    }
    if (!text.empty()) {
        LoadGcjExclusions(text);
    }
}

// The root folder exists as a folder afterwards (made one level deep when missing).
bool EnsureRootFolder(const std::string& root)
{
    std::error_code failed;
    const auto status = std::filesystem::status(root, failed);
    if (std::filesystem::is_directory(status)) {
        return true;
    }
    if (std::filesystem::exists(status)) {
        return false;
    }
    return std::filesystem::create_directory(root, failed);
}

void MarkAttachedChartsDirtyNow()
{
    for (Chart* chart = GetChartList().first; chart != nullptr; chart = chart->next) {
        chart->dirty = true;
    }
    RenderThread::Wake();
}

// The attached views with a size, for the workspace's on-demand chart fetch.
std::vector<ChartFetchView> AttachedViews()
{
    std::vector<ChartFetchView> views;
    for (Chart* chart = GetChartList().first; chart != nullptr; chart = chart->next) {
        RenderBarrier(chart);
        if (chart->IsAttached() && chart->transform.width > 0 && chart->transform.height > 0) {
            views.push_back(ChartFetchView{chart, chart->id, chart->transform});
        }
    }
    return views;
}

void RefreshWebMaps()
{
    WebMapRegistry& registry = WebMapRegistry::Instance();
    if (ElapsedMs(registry.lastRefresh.load()) <= kWebMapRefreshMs) {
        return;
    }
    if (registry.changed.exchange(false) && (!registry.BaseMaps().empty() || registry.HasOverlays())) {
        for (Chart* chart = GetChartList().first; chart != nullptr; chart = chart->next) {
            WebMapRegistry::RefreshChart(chart);
        }
    }
    registry.lastRefresh = SteadyNowNs();
}

void Housekeeping()
{
    DnsCache::Instance().Sweep();
    ConnectionPool::Instance().Sweep();
    RefreshWebMaps();
    WorkspaceSession& session = WorkspaceSession::Instance();
    // Local files that went with their folder, or that the chart library found damaged, are set
    // aside and wanted again before the fetch asks for what is missing.
    session.RemakeDataFolder();
    SetAsideReportedDamage(session);
    FetchWorkspaceCharts(session, &AttachedViews, g_pixelSizeMm);
    // A catalogue rebuilt in place of the workspace's damaged copy takes the workspace's other
    // charts as they come, after what the views need.
    g_rebuiltCatalogueFill.Pass(session, GetChartLibrary());
    if (session.refreshPending) {
        session.RefreshFileList(false);
    }
    if (g_chartSetChanged && SteadyNowNs() - g_chartSetChangedAt >= kHousekeepingPeriodNs) {
        UpdateAndRedrawAll({});
    }
}

}  // namespace

bool InitRuntime(const std::string& folderName, const std::string& rootFolder)
{
    return InitRuntime(folderName, rootFolder, RuntimeEnvironment{});
}

bool InitRuntime(const std::string& folderName, const std::string& rootFolder, const RuntimeEnvironment& environment)
{
    if (g_engineReady) {
        return true;
    }
    if (folderName.empty()) {
        return false;
    }
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");

    const std::string executableFolder = environment.executableFolder.empty()
                                             ? GetModuleDirectoryUtf8("")
                                             : WithTrailingSlash(environment.executableFolder);
    const std::string deviceId = environment.deviceId ? environment.deviceId() : ComputeDeviceId();
    if (deviceId.empty()) {
        return false;
    }
    const std::string root = rootFolder.empty() ? executableFolder : WithTrailingSlash(rootFolder);
    const std::string appFolder = root + folderName + "/";
    const std::string dataFolder = appFolder + kDataFolderName + "/";
    if (!EnsureRootFolder(root) || !MakeDirectory(appFolder, true) || !MakeDirectory(dataFolder, true)) {
        return false;
    }
    // Damaged settings are set aside and start afresh, keeping the workspace and what the file
    // list says of the data folder's files when they still read, and saying what must be done
    // again when they do not.
    const std::string configPath = appFolder + std::string(kConfigFileName);
    const std::string damagedConfig = RecoverDamagedConfig(configPath, WorkspaceCarriedSettings());
    if (!g_configDb.OpenConfig(configPath)) {
        return false;
    }
    const std::string interruptedImport = RecoverInterruptedImport(g_configDb, dataFolder);

    EngineDataSource library;
    EngineDataSource dictionary;
    std::string error;
    if (!LocateEngineData(environment, executableFolder, kPresentationLibraryResource, kPresentationLibraryFileName,
                          library) ||
        !LocateEngineData(environment, executableFolder, kDictionaryResource, kDictionaryFileName, dictionary)) {
        ShutdownRuntime();
        return false;
    }
    LoadGcjExclusionsFile(executableFolder);
    // The chart library reads the workspace's mirror; its projection is the engine's from here.
    GetChartLibrary().SetFolder(dataFolder);
    if (!StartPortrayalEngine(library, dictionary, error)) {
        ShutdownRuntime();
        return false;
    }
    InstallWebMapHooks();
    InstallCorrectionSnapReader();
    RenderThread::Start();
    g_appFolder = appFolder;
    g_deviceId = deviceId;
    InitRequestCipher();
    WorkspaceSession& session = WorkspaceSession::Instance();
    RegisterWorkspaceCallbacks(session, &MarkAttachedChartsDirtyNow);
    // A damaged catalogue was set aside and rebuilt: the user is told once the engine's work in
    // progress has returned, not from inside it.
    GetChartLibrary().onCatalogRecovered = [](const CatalogRecovery& recovery) {
        if (recovery.message.empty()) return;
        QTimer::singleShot(0, [text = recovery.message] { ShowMessage(g_chartView, text); });
    };
    // Local changes set aside for another editor's newer versions: told once the merge that
    // found them has returned.
    g_setAsideSubscription = session.changesSetAsideCallbacks.Add([](const std::vector<SetAsideChange>& changes) {
        QTimer::singleShot(0, [text = SetAsideMessage(changes)] { ShowMessage(g_chartView, text); });
    });
    // Local files set aside as damaged, or a data folder made again: told once the work that
    // found them has returned.
    g_localDamageSubscription = session.localDamageCallbacks.Add([](const LocalDamage& damage) {
        QTimer::singleShot(0, [text = LocalDamageMessage(damage)] { ShowMessage(g_chartView, text); });
    });
    // Local files that cannot be read and are left as they are: told once the pump that found
    // them has returned.
    g_unreadableFilesSubscription = session.unreadableFilesCallbacks.Add([](const std::vector<UnreadableFile>& files) {
        QTimer::singleShot(0, [text = UnreadableFilesMessage(files)] { ShowMessage(g_chartView, text); });
    });
    if (!damagedConfig.empty()) {
        QTimer::singleShot(0, [damagedConfig] { ShowMessage(g_chartView, damagedConfig); });
    }
    if (!interruptedImport.empty()) {
        QTimer::singleShot(0, [interruptedImport] { ShowMessage(g_chartView, interruptedImport); });
    }
    LoadWorkspace();
    g_lastHousekeeping = 0;
    g_engineReady = true;
    return true;
}

void ShutdownRuntime()
{
    g_engineReady = false;
    // Stops and joins the render thread before anything it reads is freed; the task manager's
    // shut-down cancels queued and running tasks and returns once the last one has ended.
    RenderThread::Stop();
    TaskManager::Instance().Shutdown();
    GetChartLibrary().onCatalogRecovered = nullptr;
    WorkspaceSession::Instance().changesSetAsideCallbacks.Remove(g_setAsideSubscription);
    WorkspaceSession::Instance().localDamageCallbacks.Remove(g_localDamageSubscription);
    WorkspaceSession::Instance().unreadableFilesCallbacks.Remove(g_unreadableFilesSubscription);
    // What was read from this start's folder or names its services goes with it: a start after
    // this one, in another folder or against other hosts, begins from nothing.
    WebMapRegistry::Instance().Clear();
    ClearCorrectionList();
    ClearRouteList();
    ClearAnnounceList();
    g_appFolder.clear();
    g_deviceId.clear();
    g_rebuiltCatalogueFill = {};
    StopPortrayalEngine();
    GetRuleSet().Clear();
    g_tilesInserted = 0;
    WorkspaceSession::Instance().Reset();
    g_configDb.Close();
}

void PumpRuntime()
{
    if (!g_engineReady) {
        return;
    }
    TaskManager::Instance().Poll();
    const std::int64_t now = SteadyNowNs();
    if (g_lastHousekeeping == 0) {
        g_lastHousekeeping = now;
        return;
    }
    if (now - g_lastHousekeeping < kHousekeepingPeriodNs) {
        return;
    }
    Housekeeping();
    g_lastHousekeeping = SteadyNowNs();
}

bool BackgroundWorkPending() { return g_engineReady && !TaskManager::Instance().IsIdle(); }

void ReleaseRestingMemory()
{
    if (!g_engineReady) {
        return;
    }
    {
        RenderPauseGuard pause;
        WebMapRegistry::Instance().ReleaseResting();
    }
    PixelReserve::GiveBack();
    PicturePages::GiveBack();
    GiveBackFreeHeap();
}

void SetRenderTileSize(std::int32_t edge)
{
    UpdateAndRedrawAll([edge] { g_tileSize = edge; });
}

void SetPixelSizeMm(float millimetres)
{
    UpdateAndRedrawAll([millimetres] {
        g_pixelSizeMm = millimetres;
        if (g_symbolRenderer != nullptr) {
            g_symbolRenderer->SetPixelSize(millimetres);
        }
        if (g_textStyle != nullptr) {
            g_textStyle->SetPixelSize(millimetres);
        }
    });
}

}  // namespace Tavrik
