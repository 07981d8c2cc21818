// The portrayal engine's hot paths: coding rendered tiles (against LZ4 alone on the same pixels),
// moving and scaling a full-HD frame, filling the coverage mask with a large polygon, and
// clipping to the pass rectangle.
#include <benchmark/benchmark.h>

#include <lz4.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/int_geometry.h"
#include "portrayal/draw_lists/view_clipping.h"
#include "portrayal/frames/coverage_mask.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/tiles/tile_palette_codec.h"
#include "portrayal/view/chart.h"
#include "presentation/display_settings.h"

namespace {

using Tavrik::IntPoint;

// Edge length of the tile in pixels. A tile buffer is kTile * kTile * 4 = 4,194,304 bytes, and
// that product is computed in 32-bit integers, so an edge above 23,170 would overflow it.
constexpr std::int32_t kTile = 1024;
// A fixed seed gives the noisy tile and the random polyline the same data in each run, so times
// from two builds of the bench can be compared.
constexpr std::uint32_t kSeed = 20240611;

// A chart-like tile: sea and land areas, depth bands and a few lines, 12 colours.
std::vector<std::uint8_t> ChartTile() {
    static const std::uint32_t colours[] = {0xFFC9EDFF, 0xFF97C7F5, 0xFF82B4E6, 0xFFD4BF86, 0xFFAD9B64, 0xFF000000,
                                            0xFF5E5E5E, 0xFFD000D0, 0xFF00A000, 0xFFFFFFFF, 0xFFE0E0E0, 0xFF303090};
    std::vector<std::uint8_t> pixels(kTile * kTile * 4);
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            // A smooth field over the tile, cut into bands 40 units wide that cycle through the
            // first five colours. At x = 100, y = 0 it is about 80 + 120 + 30 = 230, and 230 / 40
            // truncates to 5, so colour 0 is taken.
            const double d = std::sin(x * 0.011) * 90 + std::cos(y * 0.007) * 120 + x * 0.3 - y * 0.2;
            std::uint32_t c = colours[static_cast<int>(std::fabs(d) / 40) % 5];
            // Lines run where the whole part of the field is a multiple of 40, that is along the
            // band edges. Their colour comes from the last seven entries and changes every 200
            // pixels: at x = 450, y = 250 the index is 5 + (2 + 1) % 7 = 8.
            if (static_cast<int>(std::fabs(d)) % 40 == 0) {
                c = colours[5 + (x / 200 + y / 200) % 7];
            }
            std::memcpy(&pixels[(static_cast<std::size_t>(y) * kTile + x) * 4], &c, 4);
        }
    }
    return pixels;
}

// The counterpart to the chart tile: each pixel is an independent random colour, so there are
// hardly any runs or repeats for a coder to use. The OR keeps the alpha byte at 255, so that the
// pixels are opaque like those of the chart tile.
std::vector<std::uint8_t> NoisyTile() {
    std::mt19937 random(kSeed);
    std::vector<std::uint8_t> pixels(kTile * kTile * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::uint32_t c = random() | 0xFF000000u;
        std::memcpy(&pixels[i], &c, 4);
    }
    return pixels;
}

// Shared by all the codec benchmarks. The last argument, 1024 * 4 = 4096, is the length of a row
// in bytes with no padding, which is how both tile makers lay out their pixels.
const Tavrik::TilePaletteCodec kCodec(kTile, kTile, 4, kTile * 4);

void CodecEncode(benchmark::State& state, const std::vector<std::uint8_t>& pixels) {
    // Sized once, before the loop, for the largest stream the codec reports, so the loop times the
    // coding and no allocation.
    std::vector<std::uint8_t> out(kCodec.MaxStreamBytes());
    std::int32_t n = 0;
    for (auto _ : state) {
        n = kCodec.Encode(pixels.data(), out.data(), out.size());
        benchmark::DoNotOptimize(n);
    }
    // The rate counts raw pixel bytes, not coded ones, so the codec's and LZ4's throughput can be
    // compared directly even though their output sizes differ.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
    state.counters["bytes"] = n;
}

void CodecDecode(benchmark::State& state, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> stream(kCodec.MaxStreamBytes());
    // Encoded once outside the timed loop; the decoder is then given exactly the n bytes written,
    // not the whole worst-case buffer.
    const std::int32_t n = kCodec.Encode(pixels.data(), stream.data(), stream.size());
    std::vector<std::uint8_t> out(pixels.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(kCodec.Decode(stream.data(), static_cast<std::size_t>(n), out.data()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}

// The cache's pick for a chart tile: the palette stream, then LZ4 over it.
void CodecThenLz4(benchmark::State& state) {
    const std::vector<std::uint8_t> pixels = ChartTile();
    std::vector<std::uint8_t> stream(kCodec.MaxStreamBytes());
    // The bound is taken from the largest possible stream, not the actual one, so LZ4 has room for
    // whatever length the encoder returns.
    std::vector<char> packed(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(stream.size()))));
    int size = 0;
    for (auto _ : state) {
        const std::int32_t n = kCodec.Encode(pixels.data(), stream.data(), stream.size());
        // Only the n bytes of this iteration's stream are packed. The reported size is therefore
        // that of both stages together, while the rate below still refers to the pixels.
        size = LZ4_compress_default(reinterpret_cast<const char*>(stream.data()), packed.data(), n,
                                    static_cast<int>(packed.size()));
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
    state.counters["bytes"] = size;
}

void Lz4Compress(benchmark::State& state, const std::vector<std::uint8_t>& pixels) {
    std::vector<char> out(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(pixels.size()))));
    int size = 0;
    for (auto _ : state) {
        size = LZ4_compress_default(reinterpret_cast<const char*>(pixels.data()), out.data(),
                                    static_cast<int>(pixels.size()), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
    state.counters["bytes"] = size;
}

void Lz4Decompress(benchmark::State& state, const std::vector<std::uint8_t>& pixels) {
    std::vector<char> packed(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(pixels.size()))));
    // The packed size must be kept: an LZ4 block does not record its own length, and
    // LZ4_decompress_safe needs the exact number of compressed bytes along with the capacity of
    // the output.
    const int size = LZ4_compress_default(reinterpret_cast<const char*>(pixels.data()), packed.data(),
                                          static_cast<int>(pixels.size()), static_cast<int>(packed.size()));
    std::vector<char> out(pixels.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(LZ4_decompress_safe(packed.data(), out.data(), size, static_cast<int>(out.size())));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}

// The captured expression is evaluated each time the benchmark function is called, not at
// registration. The tile is built before the timed loop starts and lives until the call returns,
// so holding it by reference is enough.
BENCHMARK_CAPTURE(CodecEncode, chart, ChartTile());
BENCHMARK_CAPTURE(CodecDecode, chart, ChartTile());
BENCHMARK(CodecThenLz4);
BENCHMARK_CAPTURE(Lz4Compress, chart, ChartTile());
BENCHMARK_CAPTURE(Lz4Decompress, chart, ChartTile());
BENCHMARK_CAPTURE(CodecEncode, noisy, NoisyTile());
BENCHMARK_CAPTURE(Lz4Compress, noisy, NoisyTile());
BENCHMARK_CAPTURE(Lz4Decompress, noisy, NoisyTile());

// A full-HD view with a frame in its images, and a second transform moved or zoomed from it.
struct FullHdFrame {
    FullHdFrame() {
        // An opaque background, as every palette gives it.
        Tavrik::g_displaySettings.background.rgba = 0xFFD2A078u;
        chart.transform.width = 1920;
        chart.transform.height = 1080;
        chart.transform.resolution = 65536 / ViewTransform::kWorldWidth;
        chart.transform.CenterOn(1.2e6, 4.5e6);
        chart.AttachToRenderer(true);
        // Both images get the same size and picture, so it does not matter which of them a
        // benchmark reads. The 1200 by 700 rectangle gives the frame edges as well as flat colour.
        for (Tavrik::ImageCanvas* image : {&chart.renderState->Front(), &chart.renderState->Back()}) {
            image->Resize(1920, 1080);
            image->GetCanvas().BeginDraw();
            image->GetCanvas().Clear(120, 160, 210, 255);
            image->GetCanvas().SetFillColor(230, 220, 190, 255);
            image->GetCanvas().DrawRect(300, 200, 1500, 900, Tavrik::Canvas::kFill);
            image->GetCanvas().EndDraw();
        }
        // The three transforms are copied only after the view is fully set up, so `moved` and
        // `zoomed` differ from `before` by nothing but the change applied to each.
        before = chart.transform;
        moved = chart.transform;
        moved.originX += 300;
        moved.originY -= 120;
        zoomed = chart.transform;
        zoomed.Zoom(2);
    }
    Tavrik::Chart chart;
    ViewTransform before;
    ViewTransform moved;
    ViewTransform zoomed;
};

void ShiftFrame(benchmark::State& state) {
    FullHdFrame frame;
    for (auto _ : state) {
        // The same pair of transforms is passed each time and the images are not repainted in
        // between: the time of the move counts, not the picture left after many of them.
        frame.chart.renderState->ShiftFrame(frame.before, frame.moved);
    }
}

void ReprojectFrame(benchmark::State& state) {
    FullHdFrame frame;
    for (auto _ : state) {
        frame.chart.renderState->ReprojectFrame(frame.before, frame.zoomed);
    }
}

void DrawScaled(benchmark::State& state) {
    FullHdFrame frame;
    Tavrik::ImageCanvas window(0);
    window.Resize(1920, 1080);
    Tavrik::Canvas& canvas = window.GetCanvas();
    // The drawing is opened once around the whole loop, so unlike in CopyFrame and ClearFrame the
    // cost of BeginDraw and EndDraw is not part of an iteration.
    canvas.BeginDraw();
    for (auto _ : state) {
        frame.chart.renderState->DrawScaled(frame.before, frame.zoomed, canvas, Tavrik::ResolveBackgroundColor());
    }
    canvas.EndDraw();
}

// The floor under every frame move: one full-HD image drawn onto another at an offset.
void CopyFrame(benchmark::State& state) {
    FullHdFrame frame;
    Tavrik::Canvas& canvas = frame.chart.renderState->Back().GetCanvas();
    for (auto _ : state) {
        canvas.BeginDraw();
        // At this offset 1620 by 960 pixels of the image land on the target, three quarters of the
        // frame. The numbers match the origin change of `moved`, which makes this the figure to
        // hold ShiftFrame against.
        canvas.DrawImageAt(frame.chart.renderState->Front().GetImage(), 300, -120, 1.0f);
        canvas.EndDraw();
    }
}

// The other floor: filling a full-HD image with one colour.
void ClearFrame(benchmark::State& state) {
    FullHdFrame frame;
    Tavrik::Canvas& canvas = frame.chart.renderState->Back().GetCanvas();
    for (auto _ : state) {
        canvas.BeginDraw();
        canvas.Clear(120, 160, 210, 255);
        canvas.EndDraw();
    }
}

BENCHMARK(ShiftFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(ReprojectFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawScaled)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(ClearFrame)->Unit(benchmark::kMillisecond);

// A star-like ring of 10,000 vertices across a 1024 × 1024 pass.
std::vector<IntPoint> StarRing(int count, double centre, double inner, double outer) {
    std::vector<IntPoint> ring;
    // Even vertices lie on the outer radius and odd ones on the inner, so `count` must be even for
    // the spikes to alternate across the seam too. The first point is not repeated at the end.
    // With centre 512 and radii 300 and 900, vertex 0 is (1412, 512) and vertex 1 truncates to
    // (811, 512).
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * M_PI * i / count;
        const double radius = i % 2 == 0 ? outer : inner;
        ring.push_back({static_cast<std::int32_t>(centre + radius * std::cos(angle)),
                        static_cast<std::int32_t>(centre + radius * std::sin(angle))});
    }
    return ring;
}

// A coverage outline as cells have them: a wavy ring of 10,000 vertices a fraction of a pixel
// apart; and the worst case, a star of 5,000 spikes whose edges each cross hundreds of rows.
std::vector<IntPoint> WavyRing(int count) {
    std::vector<IntPoint> ring;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * M_PI * i / count;
        // The radius swings between 444 and 456 in 97 waves, which keeps the ring inside the 1024
        // mask. Neighbours are about 0.28 apart, so after truncation many are equal: vertices 0
        // and 1 both become (962, 512). The fill thus meets many zero-length edges.
        const double radius = 450 + 6 * std::sin(angle * 97);
        ring.push_back({static_cast<std::int32_t>(512 + radius * std::cos(angle)),
                        static_cast<std::int32_t>(512 + radius * std::sin(angle))});
    }
    return ring;
}

void CoverageFill(benchmark::State& state, const std::vector<IntPoint>& ring) {
    Tavrik::CoverageMask mask;
    for (auto _ : state) {
        // Without the reset each fill after the first would run over a mask that is already
        // covered. Its time is included in the result.
        mask.Reset(0, 0, 1024, 1024);
        // The polygon only points at the ring's vertices, so the ring has to outlive the fill.
        mask.Fill(Tavrik::CoveragePolygon{ring.data(), static_cast<std::int32_t>(ring.size()), nullptr, 0});
        benchmark::DoNotOptimize(mask.Bits().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ring.size()));
}

void ClipPolygonThroughput(benchmark::State& state) {
    // The clip functions take no rectangle as an argument, so it is set through this global before
    // the first call. Both clipping benchmarks set it themselves and so do not depend on which of
    // them runs first.
    Tavrik::g_clipRect = Tavrik::IntRect{0, 0, 1024, 1024};
    // The inner radius of 300 lies inside the rectangle, and the outer one of 900 exceeds even the
    // 724 from the centre to a corner. Every one of the 10,000 edges therefore crosses the border.
    const std::vector<IntPoint> ring = StarRing(10000, 512, 300, 900);
    for (auto _ : state) {
        Tavrik::ClipPolygon(ring.data(), static_cast<std::int32_t>(ring.size()));
        benchmark::DoNotOptimize(Tavrik::g_clipOutput.PointCount());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ring.size()));
}

void ClipPolylineThroughput(benchmark::State& state) {
    Tavrik::g_clipRect = Tavrik::IntRect{0, 0, 1024, 1024};
    std::mt19937 random(kSeed);
    // The range reaches well past the rectangle on all sides: only about 15 in 100 vertices fall
    // inside, so the line keeps entering, leaving and missing it.
    std::uniform_int_distribution<int> coordinate(-800, 1800);
    std::vector<IntPoint> line(10000);
    for (IntPoint& p : line) {
        p = {coordinate(random), coordinate(random)};
    }
    for (auto _ : state) {
        Tavrik::ClipPolyline(line.data(), static_cast<std::int32_t>(line.size()));
        benchmark::DoNotOptimize(Tavrik::g_clipOutput.PointCount());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

BENCHMARK_CAPTURE(CoverageFill, outline, WavyRing(10000))->Unit(benchmark::kMicrosecond);
// With an outer radius of 600 the spikes pass the mask's sides, 512 from the centre, but end short
// of its corners.
BENCHMARK_CAPTURE(CoverageFill, star, StarRing(10000, 512, 300, 600))->Unit(benchmark::kMicrosecond);
BENCHMARK(ClipPolygonThroughput)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClipPolylineThroughput)->Unit(benchmark::kMicrosecond);

}  // namespace
