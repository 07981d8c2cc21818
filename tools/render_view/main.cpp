// render_view: renders what the chart window would show for a view of a folder of chart cells,
// through the engine's own start, render thread and frame renderer, into a PNG.
//
// A folder without a catalogue is catalogued, with the chart library's own functions, in a
// temporary copy, so the folder itself is never written.
#include <QGuiApplication>
#include <QtGlobal>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/view_transform.h"
#include "portrayal/frames/frame_renderer.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/engine_setup.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"
#include "presentation/display_settings.h"
#include "presentation/shipped_library.h"
#include "store/chart_library.h"
#include "tools/render_view/render_view_options.h"
#include "ui/canvas/image.h"
#include "ui/canvas/pixel_reserve.h"

namespace fs = std::filesystem;
using namespace Tavrik;
using Tavrik::RenderView::Options;

namespace {

constexpr int kFrameTimeoutSeconds = 600;
constexpr std::uint8_t kSourceBand = 0;
constexpr std::int32_t kDataQualityViewingGroup = 31010;
constexpr std::int32_t kSoundingViewingGroup = 33010;

int Fail(const std::string& message) {
    std::fprintf(stderr, "render_view: %s\n", message.c_str());
    return 1;
}

// The folder the library reads: the data folder when it has a catalogue, else a temporary copy
// of its cells catalogued here. Empty, with `error`, when no cell is there or one does not open.
std::string PrepareFolder(const std::string& data, fs::path& temporary, std::string& error) {
    std::error_code failed;
    if (!fs::is_directory(data, failed)) {
        error = "no such folder: " + data;
        return {};
    }
    ChartLibrary& library = GetChartLibrary();
    if (fs::exists(fs::path(data) / ChartLibrary::kCatalogFileName)) {
        library.SetFolder((fs::path(data) / "").string());
        if (!library.LoadCatalog()) {
            error = "the catalogue of " + data + " does not load";
            return {};
        }
        return data;
    }
    temporary = fs::temp_directory_path() / ("render_view_" + std::to_string(getpid()));
    fs::create_directories(temporary, failed);
    std::vector<std::string> cells;
    std::vector<std::string> sources;
    for (const auto& file : fs::directory_iterator(data, failed)) {
        const auto extension = file.path().extension();
        if (extension == ".oec" || extension == ".ode") {
            fs::copy_file(file.path(), temporary / file.path().filename(), fs::copy_options::overwrite_existing, failed);
            (extension == ".oec" ? cells : sources).push_back(file.path().stem().string());
        }
    }
    if (cells.empty() && sources.empty()) {
        error = "no .oec cells or .ode stores in " + data;
        return {};
    }
    library.SetFolder((temporary / "").string());
    for (const std::string& name : cells) {
        if (library.AddOecCell(name) == nullptr) {
            error = "the cell " + name + " does not open";
            return {};
        }
    }
    // Auxiliary charts have no scale of their own: they are drawn at every scale, over the charts
    // of the same band.
    for (const std::string& name : sources) {
        if (library.AddOdeSource(name, kSourceBand, 0) == nullptr) {
            error = "the store " + name + " does not open";
            return {};
        }
    }
    library.SaveCatalog();
    return temporary.string();
}

void ApplySettings(const Options& options) {
    DisplaySettings& settings = g_displaySettings;
    if (options.pixelSizeMm) g_pixelSizeMm = *options.pixelSizeMm;
    if (options.shallow) settings.shallowContour = *options.shallow;
    if (options.safetyContour) settings.safetyContour = *options.safetyContour;
    if (options.deep) settings.deepContour = *options.deep;
    if (options.safetyDepth) settings.safetyDepth = *options.safetyDepth;
    settings.twoShades = options.twoShades ? 1 : 0;
    if (options.category) settings.SetDisplayCategory(*options.category);
    if (options.symbolizedBoundaries) settings.SetBoundaryType(*options.symbolizedBoundaries);
    if (options.simplifiedPoints) settings.SetSymbolType(*options.simplifiedPoints);
    // The viewing group of the quality-of-data zones, which the program hides after start-up; the
    // reference plots of the presentation library show it. Set before the render thread starts.
    if (options.dataQuality) settings.viewingGroups[kDataQualityViewingGroup] = true;
    settings.ignoreDates = options.noDateFilter ? 1 : 0;
    if (options.noSoundings) settings.viewingGroups[kSoundingViewingGroup] = false;
    if (options.noText) {
        for (auto& [group, shown] : settings.textGroups) shown = false;
    }
    settings.SetColorScheme(options.scheme);
}

// Pass times of the frame, written by the render thread.
struct Timings {
    std::mutex mutex;
    double labelMs = 0;
    std::vector<double> tileMs;
};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void TimePasses(Timings& timings) {
    FrameRenderHooks& hooks = GetFrameRenderHooks();
    auto label = hooks.labelPass;
    auto tile = hooks.tilePass;
    hooks.labelPass = [label, &timings](Chart& chart, const ViewTransform& transform, Canvas& canvas) {
        const auto start = std::chrono::steady_clock::now();
        label(chart, transform, canvas);
        std::lock_guard lock(timings.mutex);
        timings.labelMs += Since(start);
    };
    hooks.tilePass = [tile, &timings](const ViewTransform& transform, Canvas& canvas, std::int32_t column,
                                      std::int32_t row, Rgba clear, std::int32_t size) {
        const auto start = std::chrono::steady_clock::now();
        const bool drew = tile(transform, canvas, column, row, clear, size);
        std::lock_guard lock(timings.mutex);
        timings.tileMs.push_back(Since(start));
        return drew;
    };
}

std::string Hex(const std::uint8_t* bgra) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", bgra[2], bgra[1], bgra[0]);
    return text;
}

int Render(const Options& options) {
    fs::path temporary;
    std::string error;
    struct Cleanup {
        fs::path& path;
        ~Cleanup() {
            StopPortrayalEngine();
            std::error_code ignored;
            if (!path.empty()) fs::remove_all(path, ignored);
        }
    } cleanup{temporary};
    if (PrepareFolder(options.dataFolder, temporary, error).empty()) return Fail(error);
    ApplySettings(options);
    if (!StartPortrayalEngine(kPresentationLibraryFile, error)) return Fail(error);
    Timings timings;
    if (options.timings) TimePasses(timings);

    Chart chart;
    ViewTransform& view = chart.transform;
    view.width = options.width;
    view.height = options.height;
    double x = 0;
    double y = 0;
    const MercatorProjection& projection = GetChartLibrary().Projection();
    projection.Forward(options.centerLon, options.centerLat, x, y);
    view.CenterOn(x, y);
    view.SetScaleAt(options.scale, x, y, projection, g_pixelSizeMm);
    view.CenterOn(x, y);
    chart.AttachToRenderer(true);
    if (!chart.IsAttached()) return Fail("the view's images cannot be made");
    const auto start = std::chrono::steady_clock::now();
    RenderThread::Start();
    while (chart.dirty.load()) {
        if (Since(start) > kFrameTimeoutSeconds * 1000.0) return Fail("the frame did not finish");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double frameMs = Since(start);
    // The window shows a frame the moment it is complete, while the render thread goes on with
    // what follows a frame (the chart picture rebuilt for the next one, the tiles coded into the
    // cache); so is the picture written here. The frame images change only under the lock.
    bool written = false;
    {
        std::lock_guard frameImages(g_renderMutex);
        Image& image = chart.renderState->Front().GetImage();
        written = image.SavePng(options.out);
        ImageLock lock;
        const bool locked = lock.Lock(&image);
        for (const auto& [lon, lat] : options.probes) {
            double px = 0;
            double py = 0;
            projection.Forward(lon, lat, px, py);
            const IntPoint at = view.WorldToScreen(px, py);
            std::string colour = "outside";
            if (locked && at.x >= 0 && at.y >= 0 && at.x < image.Width() && at.y < image.Height()) {
                colour = Hex(lock.Data() + static_cast<std::size_t>(at.y) * lock.Stride() + static_cast<std::size_t>(at.x) * 4);
            }
            std::printf("probe %.6f,%.6f %d %d %s\n", lon, lat, at.x, at.y, colour.c_str());
        }
    }
    RenderThread::Stop();
    if (!written) return Fail("cannot write " + options.out);
    if (options.timings) {
        std::lock_guard guard(timings.mutex);
        double tiles = 0;
        std::printf("label pass %.2f ms\n", timings.labelMs);
        for (std::size_t i = 0; i < timings.tileMs.size(); ++i) {
            std::printf("tile pass %zu %.2f ms\n", i, timings.tileMs[i]);
            tiles += timings.tileMs[i];
        }
        std::printf("composition %.2f ms\n", std::max(0.0, frameMs - tiles - timings.labelMs));
        std::printf("frame %.2f ms\n", frameMs);
    }
    chart.AttachToRenderer(false);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    Options options;
    std::string error;
    if (!RenderView::ParseOptions(arguments, options, error)) {
        std::fprintf(stderr, "render_view: %s\n%s\n", error.c_str(), RenderView::kUsage);
        return 2;
    }
    // As the program does at its start, so that this first frame is the one a user waits for.
    PixelReserve::Start(FirstFrameBufferSizes());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Errors are one line of ours: the platform's notes (no runtime folder and the like) are dropped.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::fprintf(stderr, "render_view: %s\n", message.toLocal8Bit().constData());
        }
    });
    QGuiApplication application(argc, argv);
    return Render(options);
}
