// Writing a rendered frame as PNG: `Image::SavePng` against Qt's own PNG writer (QImageWriter at
// its default setting, which render_view used before) in the same run, on the same pixels. The
// picture is a render_view output named by PNG_BENCH_IMAGE, e.g.
//
//   render_view --data DIR --center -76.46,38.97 --scale 20000 --size 1920x1080 --out view.png
//   PNG_BENCH_IMAGE=view.png png_write_bench
//
// Each row reports the written file's size as `bytes`, and the processor time of all threads.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gui_application.h"
#include "ui/canvas/image.h"

namespace {

using namespace Tavrik;

const char* PicturePath() { return std::getenv("PNG_BENCH_IMAGE"); }

std::string OutputPath() { return (std::filesystem::temp_directory_path() / "png_write_bench.png").string(); }

void ReportSize(benchmark::State& state, const std::string& path)
{
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void BM_SavePng(benchmark::State& state)
{
    testing::EnsureGuiApplication();
    QFile file(PicturePath() != nullptr ? QString::fromLocal8Bit(PicturePath()) : QString());
    Image image;
    if (!file.open(QIODevice::ReadOnly)) return state.SkipWithError("set PNG_BENCH_IMAGE to a PNG file");
    const QByteArray bytes = file.readAll();
    if (!image.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()))) {
        return state.SkipWithError("PNG_BENCH_IMAGE does not decode");
    }
    const std::string out = OutputPath();
    for (auto _ : state) {
        if (!image.SavePng(out)) return state.SkipWithError("SavePng failed");
    }
    ReportSize(state, out);
}
BENCHMARK(BM_SavePng)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_QtPngWriter(benchmark::State& state)
{
    testing::EnsureGuiApplication();
    // The image as an Image holds it: premultiplied, at 96 dpi.
    QImage image = QImage(PicturePath() != nullptr ? QString::fromLocal8Bit(PicturePath()) : QString())
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return state.SkipWithError("set PNG_BENCH_IMAGE to a PNG file");
    constexpr int kDotsPerMetreAt96Dpi = 3780;
    image.setDotsPerMeterX(kDotsPerMetreAt96Dpi);
    image.setDotsPerMeterY(kDotsPerMetreAt96Dpi);
    const std::string out = OutputPath();
    for (auto _ : state) {
        if (!QImageWriter(QString::fromStdString(out), "png").write(image)) return state.SkipWithError("write failed");
    }
    ReportSize(state, out);
}
BENCHMARK(BM_QtPngWriter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
