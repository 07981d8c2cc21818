#include "app/layers/correction_bands.h"

#include <algorithm>
#include <atomic>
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
// The bands' copies hold at most as many rows as two frames. Corrections spread over the view
// need about half a frame (the bands in the frame take the other half). Where many paths reach
// over the whole frame (lines of complex styles, whose reach is not known, do), every band but
// one would copy the whole frame; fewer bands then draw it, within this bound: n bands where
// n - 1 frames fit, so three bands rather than two with one frame's bound, which halves what the
// scratch can hold but leaves a frame of 10,000 such lines and areas to two threads.
constexpr std::int64_t kMostCopiedFrames = 2;
// A path that reaches over more than a quarter of the frame's rows would make every band it
// reaches copy all those rows and draw it whole: one area half the view's height among 10,000
// small corrections made the frame half as long again (16 to 24 ms), and needed three frames of
// copies. While a frame has few of them, each is drawn alone on the layer's canvas, between bands
// drawing the paths before and after it (that frame then took 19-24 ms). Each costs another run
// of the bands (two wakes of their threads), so only up to 8 are drawn alone, a judgement; a
// frame with more has them drawn in the bands.
constexpr std::int32_t kTallPathShare = 4;
constexpr std::size_t kMostTallPathsAlone = 8;
// The scratch is made an eighth larger than a frame needs, so that the few rows more or less that
// the next frames of a pan or a zoom need do not make it anew (and write it whole) each frame...
constexpr std::int32_t kScratchHeadroomDivisor = 8;
// ...and anew, smaller, once it holds more than twice the rows a frame needs: what it keeps
// between frames stays within twice the last frame's need.
constexpr std::int32_t kMostScratchPerNeed = 2;

}  // namespace

// One band: the frame's rows it owns, the rows its paths can paint, and a canvas and a renderer of
// its own, kept from frame to frame with their caches.
struct CorrectionBands::Band {
    std::int32_t top = 0;
    std::int32_t bottom = 0;  // exclusive
    // The rows [first, last) that its paths can paint, its own rows among them: the band draws
    // over all of them, so that no path is cut at the band's edges, where the painter would step
    // the cut lines differently.
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::vector<std::size_t> paths;
    bool inFrame = false;  // draws straight into the frame, else into a copy
    // Of a band drawn in a copy: the drawings that have yet to end before its own rows go back,
    // its own and those of the bands in the frame that reach its rows.
    std::atomic<std::int32_t> unfinished{0};
    Image rows;            // rows [first, last) while the band draws: the frame's, or its copy
    std::vector<IntPoint> moved;  // a path's points moved up to the rows' first
    Canvas canvas;
    SymbolRenderer renderer;
};

CorrectionBands::CorrectionBands()
    : CorrectionBands(std::min(kMostBands, BandPool::AvailableProcessors()), kFewestBandedPaths)
{
}

CorrectionBands::CorrectionBands(std::int32_t bands, std::size_t fewestPaths)
    : fewestPaths_(fewestPaths), scratch_(std::make_unique<Image>()), pool_(std::max(1, bands))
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

std::size_t CorrectionBands::ScratchBytes() const noexcept { return scratch_->BitmapBytes(); }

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
        DrawInOnePass(canvas, renderer, 0, paths_.size(), dropped);
        Clear();
        return;
    }
    Image& image = *canvas.GetTargetImage();
    FindReaches(canvas, renderer, image.Height());
    const std::int32_t tallest = image.Height() / kTallPathShare;
    const auto tall = [&](std::size_t index) { return reaches_[index].second - reaches_[index].first >= tallest; };
    std::size_t tallPaths = 0;
    for (std::size_t index = 0; index < paths_.size(); ++index) tallPaths += tall(index) ? 1 : 0;
    const FrameRows rows{frame.Data(), frame.Stride(), static_cast<std::size_t>(image.Width()) * 4};
    // Runs of paths in bands, each up to the next tall path, drawn alone.
    for (std::size_t begin = 0; begin < paths_.size();) {
        std::size_t end = begin;
        while (end < paths_.size() && (tallPaths > kMostTallPathsAlone || !tall(end))) ++end;
        if (end - begin < std::max<std::size_t>(fewestPaths_, 1) ||
            !DrawInBands(canvas, renderer, image, rows, begin, end, dropped))
            DrawInOnePass(canvas, renderer, begin, end, dropped);
        if (end == paths_.size() || (end > begin && dropped())) break;
        DrawInOnePass(canvas, renderer, end, end + 1, dropped);
        if (dropped()) break;
        begin = end + 1;
    }
    Clear();
}

bool CorrectionBands::DrawInBands(Canvas& canvas, SymbolRenderer& renderer, Image& image, const FrameRows& rows,
                                  std::size_t begin, std::size_t end, bool (*dropped)() noexcept)
{
    // Fewer bands, each reaching over fewer others, until their copies fit the scratch's bound
    // (2 bands always do: one of them draws in the frame).
    auto count = static_cast<std::int32_t>(bands_.size());
    for (; count >= 2; --count) {
        SortIntoBands(count, image.Height(), begin, end);
        if (PrepareRows(image)) break;
        ReleaseRows();
    }
    if (count < 2) return false;
    for (const auto& band : bands_) band->renderer.MatchSettings(renderer);
    // Every copy is read before any band writes: a band's reach takes in its neighbours' rows.
    pool_.Run(count, [&](std::int32_t index) { CopyIn(*bands_[static_cast<std::size_t>(index)], rows); });
    const float miterLimit = canvas.GetState().miterLimit;
    pool_.Run(count, [&](std::int32_t index) {
        Band& band = *bands_[static_cast<std::size_t>(index)];
        DrawBand(band, miterLimit, dropped);
        if (band.paths.empty()) return;
        if (!band.inFrame) {
            Finish(band, rows);
            return;
        }
        for (const auto& other : bands_) {
            if (!other->paths.empty() && !other->inFrame && Overlaps(band, *other)) Finish(*other, rows);
        }
    });
    ReleaseRows();
    return true;
}

void CorrectionBands::DrawInOnePass(Canvas& canvas, SymbolRenderer& renderer, std::size_t begin, std::size_t end,
                                    bool (*dropped)() noexcept)
{
    for (std::size_t index = begin; index < end; ++index) {
        const Path& path = paths_[index];
        DrawStyleInstructions(renderer, canvas, *path.instructions, &points_[path.first], path.count, path.area);
        if (dropped()) return;
    }
}

void CorrectionBands::FindReaches(const Canvas& canvas, const SymbolRenderer& renderer, std::int32_t height)
{
    // The rows each path can paint, within the frame.
    const float miterLimit = canvas.GetState().miterLimit;
    reaches_.clear();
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
    }
}

void CorrectionBands::SortIntoBands(std::int32_t count, std::int32_t height, std::size_t begin, std::size_t end)
{
    // The work on each row: a path's work, which grows with its points, is put on its middle row.
    rowWeights_.assign(static_cast<std::size_t>(height), 0);
    for (std::size_t index = begin; index < end; ++index) {
        const auto [low, high] = reaches_[index];
        rowWeights_[static_cast<std::size_t>(low + (high - low) / 2)] += static_cast<std::uint64_t>(paths_[index].count);
    }
    std::vector<std::int32_t> tops = BandTops(rowWeights_, count);
    // The bands past `count` own no row.
    tops.resize(bands_.size() + 1, height);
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
    for (std::size_t index = begin; index < end; ++index) {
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

bool CorrectionBands::PrepareRows(Image& frame)
{
    std::vector<BandReach> reaches;
    for (const auto& band : bands_)
        reaches.push_back(band->paths.empty() ? BandReach{band->top, band->top} : BandReach{band->first, band->last});
    const std::vector<bool> inFrame = InPlaceBands(reaches);
    std::int64_t copied = 0;
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        Band& band = *bands_[i];
        band.inFrame = inFrame[i];
        if (!band.paths.empty() && !band.inFrame) copied += band.last - band.first;
    }
    if (copied > kMostCopiedFrames * frame.Height()) return false;
    if (copied > 0 && !SizeScratch(frame.Width(), static_cast<std::int32_t>(copied))) return false;
    std::int32_t next = 0;  // the scratch's first row not yet given to a band
    for (const auto& band : bands_) {
        if (band->paths.empty()) continue;
        if (!band->inFrame) {
            std::int32_t drawings = 1;
            for (const auto& other : bands_) {
                if (!other->paths.empty() && other->inFrame && Overlaps(*other, *band)) ++drawings;
            }
            band->unfinished.store(drawings, std::memory_order_relaxed);
        }
        const std::int32_t count = band->last - band->first;
        if (band->inFrame ? !band->rows.ShareRowsOf(frame, band->first, count)
                          : !band->rows.ShareRowsOf(*scratch_, std::exchange(next, next + count), count))
            return false;
    }
    return true;
}

bool CorrectionBands::SizeScratch(std::int32_t width, std::int32_t rows)
{
    const std::int32_t held = scratch_->Height();
    if (scratch_->Width() == width && held >= rows && held / kMostScratchPerNeed <= rows) return true;
    return scratch_->Create(width, rows + rows / kScratchHeadroomDivisor);
}

void CorrectionBands::ReleaseRows() noexcept
{
    for (const auto& band : bands_) band->rows.Reset();
}

void CorrectionBands::CopyIn(Band& band, const FrameRows& frame)
{
    ImageLock scratch;
    if (band.paths.empty() || band.inFrame || !scratch.Lock(&band.rows)) return;
    for (std::int32_t row = band.first; row < band.last; ++row) {
        std::memcpy(scratch.Data() + static_cast<std::size_t>(row - band.first) * scratch.Stride(),
                    frame.data + static_cast<std::size_t>(row) * frame.stride, frame.bytes);
    }
}

void CorrectionBands::CopyOut(Band& band, const FrameRows& frame)
{
    ImageLock scratch;
    if (band.paths.empty() || band.inFrame || !scratch.Lock(&band.rows)) return;
    for (std::int32_t row = band.top; row < band.bottom; ++row) {
        std::memcpy(frame.data + static_cast<std::size_t>(row) * frame.stride,
                    scratch.Data() + static_cast<std::size_t>(row - band.first) * scratch.Stride(), frame.bytes);
    }
}

bool CorrectionBands::Overlaps(const Band& inFrame, const Band& copied) noexcept
{
    return inFrame.first < copied.bottom && copied.top < inFrame.last;
}

void CorrectionBands::Finish(Band& copied, const FrameRows& frame)
{
    // The last of the drawings it waits for puts the rows back, and sees what the others wrote.
    if (copied.unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) CopyOut(copied, frame);
}

void CorrectionBands::DrawBand(Band& band, float miterLimit, bool (*dropped)() noexcept)
{
    if (band.paths.empty()) return;
    Canvas& canvas = band.canvas;
    if (!canvas.BeginImage(band.rows)) return;
    canvas.BeginDraw();
    canvas.SetMiterLimit(miterLimit);
    // The band's rows begin at row `first`, and every point of its paths lies at or below it: moving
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
