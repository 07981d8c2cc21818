#include "app/layers/correction_bands.h"

#include <algorithm>
#include <cstring>

#include "app/layers/band_rows.h"
#include "app/layers/composite_style_drawing.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {

namespace {

// At most one band per processor, and no more than 8: a band of a 1080-row frame then still has
// 135 rows, while every correction that straddles two bands is drawn by both. (Only up to 6
// bands were measured.)
constexpr std::int32_t kMostBands = 8;
// Below this many paths a frame draws them in one pass, where a few dozen short paths take less
// than waking the threads and copying the bands' rows would. A judgement, not a measurement.
constexpr std::size_t kFewestBandedPaths = 64;

}  // namespace

// One band: the frame's rows it owns, the rows its paths can paint, and a canvas, a renderer and
// scratch pixels of its own, kept from frame to frame with their caches.
struct CorrectionBands::Band {
    std::int32_t top = 0;
    std::int32_t bottom = 0;  // exclusive
    // The rows [first, last) that its paths can paint, its own rows among them: the band draws
    // over a copy of them, so that no path is cut at the band's edges, where the painter would
    // step the cut lines differently.
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::vector<std::size_t> paths;
    Image capacity;  // the scratch's memory, grown to the most rows needed yet
    Image scratch;   // rows [first, last) of the frame while the band draws
    std::vector<IntPoint> moved;  // a path's points moved up to the scratch's rows
    Canvas canvas;
    SymbolRenderer renderer;
};

CorrectionBands::CorrectionBands()
    : CorrectionBands(std::min(kMostBands, BandPool::AvailableProcessors()), kFewestBandedPaths)
{
}

CorrectionBands::CorrectionBands(std::int32_t bands, std::size_t fewestPaths)
    : fewestPaths_(fewestPaths), pool_(std::max(1, bands))
{
    for (std::int32_t i = 0; i < pool_.Threads(); ++i) bands_.push_back(std::make_unique<Band>());
}

CorrectionBands::~CorrectionBands() = default;

void CorrectionBands::Add(const IntPoint* points, std::int32_t count, const InstList& instructions, bool area)
{
    paths_.push_back({points_.size(), count, &instructions, area});
    points_.insert(points_.end(), points, points + count);
}

void CorrectionBands::Clear() noexcept
{
    points_.clear();
    paths_.clear();
}

bool CorrectionBands::AcceptsCanvas(const Canvas& canvas) noexcept
{
    const Canvas::State& state = canvas.GetState();
    return canvas.GetTargetKind() == Canvas::kImageTarget && canvas.GetTargetImage() != nullptr &&
           canvas.GetTargetImage()->HasBitmap() && state.clipDepth == 0 && state.transform == Matrix::Identity();
}

void CorrectionBands::Draw(Canvas& canvas, SymbolRenderer& renderer, bool (*dropped)() noexcept)
{
    if (paths_.empty()) return;
    ImageLock frame;
    if (bands_.size() < 2 || paths_.size() < fewestPaths_ || !AcceptsCanvas(canvas) ||
        !frame.Lock(canvas.GetTargetImage())) {
        DrawInOnePass(canvas, renderer, dropped);
        Clear();
        return;
    }
    const Image& image = *canvas.GetTargetImage();
    SortIntoBands(canvas, renderer, image.Height());
    for (const auto& band : bands_) {
        if (!band->paths.empty() && !PrepareScratch(*band, image.Width())) {
            DrawInOnePass(canvas, renderer, dropped);
            Clear();
            return;
        }
        band->renderer.MatchSettings(renderer);
    }
    const FrameRows rows{frame.Data(), frame.Stride(), static_cast<std::size_t>(image.Width()) * 4};
    const auto count = static_cast<std::int32_t>(bands_.size());
    // Every band reads its rows before any band writes: a band's rows reach into its neighbours'.
    pool_.Run(count, [&](std::int32_t index) { CopyIn(*bands_[static_cast<std::size_t>(index)], rows); });
    const float miterLimit = canvas.GetState().miterLimit;
    pool_.Run(count, [&](std::int32_t index) {
        Band& band = *bands_[static_cast<std::size_t>(index)];
        DrawBand(band, miterLimit, dropped);
        CopyOut(band, rows);
    });
    for (const auto& band : bands_) band->scratch.Reset();
    Clear();
}

void CorrectionBands::DrawInOnePass(Canvas& canvas, SymbolRenderer& renderer, bool (*dropped)() noexcept)
{
    for (const Path& path : paths_) {
        DrawStyleInstructions(renderer, canvas, *path.instructions, &points_[path.first], path.count, path.area);
        if (dropped()) return;
    }
}

void CorrectionBands::SortIntoBands(const Canvas& canvas, const SymbolRenderer& renderer, std::int32_t height)
{
    // The rows each path can paint, within the frame, and the work on each row: a path's work,
    // which grows with its points, is put on its middle row.
    const float miterLimit = canvas.GetState().miterLimit;
    reaches_.clear();
    rowWeights_.assign(static_cast<std::size_t>(height), 0);
    const InstList* lastStyle = nullptr;
    std::int32_t reach = 0;
    for (const Path& path : paths_) {
        if (path.instructions != lastStyle) {
            lastStyle = path.instructions;
            reach = StyleReachPixels(renderer, *lastStyle, miterLimit);
        }
        std::int32_t low = 0;
        std::int32_t high = height - 1;
        if (reach >= 0) {
            const auto [lowest, highest] = std::minmax_element(
                points_.begin() + static_cast<std::ptrdiff_t>(path.first),
                points_.begin() + static_cast<std::ptrdiff_t>(path.first) + path.count,
                [](const IntPoint& a, const IntPoint& b) { return a.y < b.y; });
            low = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(static_cast<std::int64_t>(lowest->y) - reach, 0, height - 1));
            high = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(static_cast<std::int64_t>(highest->y) + reach, 0, height - 1));
        }
        reaches_.emplace_back(low, high);
        rowWeights_[static_cast<std::size_t>(low + (high - low) / 2)] += static_cast<std::uint64_t>(path.count);
    }

    const std::vector<std::int32_t> tops = BandTops(rowWeights_, static_cast<std::int32_t>(bands_.size()));
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        Band& band = *bands_[i];
        band.top = tops[i];
        band.bottom = tops[i + 1];
        band.first = band.top;
        band.last = band.bottom;
        band.paths.clear();
    }
    // The band that owns a row: the last one that begins at or above it.
    const auto bandOf = [&](std::int32_t row) {
        return static_cast<std::size_t>(std::upper_bound(tops.begin() + 1, tops.end() - 1, row) - tops.begin() - 1);
    };
    for (std::size_t index = 0; index < paths_.size(); ++index) {
        const auto [low, high] = reaches_[index];
        for (std::size_t i = bandOf(low); i <= bandOf(high); ++i) {
            Band& band = *bands_[i];
            if (band.top == band.bottom) continue;
            band.paths.push_back(index);
            band.first = std::min(band.first, low);
            band.last = std::max(band.last, high + 1);
        }
    }
}

bool CorrectionBands::PrepareScratch(Band& band, std::int32_t width)
{
    const std::int32_t rows = band.last - band.first;
    if (band.capacity.Width() != width || band.capacity.Height() < rows) {
        if (!band.capacity.Create(width, rows)) return false;
    }
    return band.scratch.ShareRowsOf(band.capacity, 0, rows);
}

void CorrectionBands::CopyIn(Band& band, const FrameRows& frame)
{
    ImageLock scratch;
    if (band.paths.empty() || !scratch.Lock(&band.scratch)) return;
    for (std::int32_t row = band.first; row < band.last; ++row) {
        std::memcpy(scratch.Data() + static_cast<std::size_t>(row - band.first) * scratch.Stride(),
                    frame.data + static_cast<std::size_t>(row) * frame.stride, frame.bytes);
    }
}

void CorrectionBands::CopyOut(Band& band, const FrameRows& frame)
{
    ImageLock scratch;
    if (band.paths.empty() || !scratch.Lock(&band.scratch)) return;
    for (std::int32_t row = band.top; row < band.bottom; ++row) {
        std::memcpy(frame.data + static_cast<std::size_t>(row) * frame.stride,
                    scratch.Data() + static_cast<std::size_t>(row - band.first) * scratch.Stride(), frame.bytes);
    }
}

void CorrectionBands::DrawBand(Band& band, float miterLimit, bool (*dropped)() noexcept)
{
    if (band.paths.empty()) return;
    Canvas& canvas = band.canvas;
    if (!canvas.BeginImage(band.scratch)) return;
    canvas.BeginDraw();
    canvas.SetMiterLimit(miterLimit);
    // The scratch begins at row `first`, and every point of its paths lies at or below it: moving
    // the points, the clip and the patterns' origin up by whole pixels, keeping coordinates
    // positive, moves strokes and fills without changing a pixel. (Negative ones would: the
    // painter truncates them towards zero.) The points are moved rather than the canvas, where
    // the painter would map every point of every outline through its transform.
    SymbolRenderer& renderer = band.renderer;
    const std::int32_t up = band.first;
    renderer.clipRect.top -= up;
    renderer.clipRect.bottom -= up;
    renderer.patternOriginY -= up;
    renderer.BeginDraw(&canvas);
    for (const std::size_t index : band.paths) {
        const Path& path = paths_[index];
        const IntPoint* points = &points_[path.first];
        if (up > 0) {
            band.moved.assign(points, points + path.count);
            for (IntPoint& point : band.moved) point.y -= up;
            points = band.moved.data();
        }
        DrawStyleInstructions(renderer, canvas, *path.instructions, points, path.count, path.area);
        if (dropped()) break;
    }
    renderer.EndDraw();
    canvas.EndDraw();
    canvas.ReleaseTarget();
}

}  // namespace Tavrik
