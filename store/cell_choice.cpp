// The choice of catalogue entries for a view: the index walk, the display-scale filter, the draw
// order, and the thinning of detailed cells that a coarser chart covers while they are small on
// screen.
#include <algorithm>
#include <cmath>

#include "store/chart_library.h"
#include "store/chart_settings_link.h"

namespace Tavrik {
namespace {

// A centre this close to y = 0 lies on the equator: scale factor 1 without the projection.
constexpr double kEquatorY = 1e-6;
// Entries wider or taller than this (metres) span the world.
constexpr double kWorldSpanning = 4e7;
// On-screen sizes in millimetres below which an entry is too small to be worth drawing: a world
// chart, any entry, and an entry shown at more than kOverScaleFactor times its scale.
constexpr double kTinyWorldMm = 10.0;
constexpr double kTinyMm = 30.0;
constexpr double kSmallOverScaledMm = 100.0;
constexpr double kOverScaleFactor = 4.0;
// Thinning: a detailed cell shown beyond kThinScaleFactor times its scale, smaller than
// kThinSizeMm both ways, goes when a chart of a lower band whose scale is below
// kCoveringScaleFactor times its own covers it.
constexpr double kThinScaleFactor = 2.0;
constexpr double kThinSizeMm = 600.0;
constexpr std::uint32_t kCoveringScaleFactor = 8;

// Metres that `mm` millimetres of the screen show.
double ScreenLength(double mm, float pixelSizeMm, const ViewTransform& view) noexcept
{
    return mm / pixelSizeMm / view.resolution;
}

bool Contains(const CellEntry& outer, const CellEntry& inner) noexcept
{
    return outer.extent[0] <= inner.extent[0] && inner.extent[2] <= outer.extent[2] &&
           outer.extent[1] <= inner.extent[1] && inner.extent[3] <= outer.extent[3];
}

}  // namespace

double ChartLibrary::ScaleAtEntry(const ViewTransform& view, float pixelSizeMm, const CellEntry& entry,
                                  double& factor) const noexcept
{
    const double cx = (entry.extent[0] + entry.extent[2]) / 2;
    const double cy = (entry.extent[1] + entry.extent[3]) / 2;
    if (cy >= -kEquatorY && cy <= kEquatorY) {
        factor = 1.0;
        return static_cast<float>(1000.0f / pixelSizeMm) / view.resolution;
    }
    double longitude = 0;
    double latitude = 0;
    projection_.Inverse(cx, cy, longitude, latitude);
    factor = projection_.ParallelRadius(latitude) / projection_.a;
    return factor * 1000.0 / pixelSizeMm / view.resolution;
}

bool IsCellOutOfScale(const ChartLibrary& library, const ViewTransform& view, float pixelSizeMm,
                      const CellEntry& entry) noexcept
{
    double g = 1.0;
    const double scale = library.ScaleAtEntry(view, pixelSizeMm, entry, g);
    const double w = entry.Width();
    const double h = entry.Height();
    const auto smallerThan = [&](double mm) {
        const double length = ScreenLength(mm, pixelSizeMm, view);
        return w < length && h < length;
    };
    if (entry.scaleMin > 0) {
        if (scale - 1 > entry.scaleMin * g) return true;
    } else if (w > kWorldSpanning || h > kWorldSpanning) {
        if (smallerThan(kTinyWorldMm)) return true;
    } else {
        if (smallerThan(kTinyMm)) return true;
        if (scale > kOverScaleFactor * static_cast<std::uint32_t>(entry.scale) && smallerThan(kSmallOverScaledMm))
            return true;
    }
    return entry.scaleMax > 0 && scale + 1 < entry.scaleMax * g;
}

bool CompareCellsForDraw(const CellEntry* a, const CellEntry* b) noexcept
{
    if ((a->drawOrder >= 0 || b->drawOrder >= 0) && a->drawOrder != b->drawOrder) return a->drawOrder < b->drawOrder;
    const auto scaleA = static_cast<std::uint32_t>(a->scale);
    const auto scaleB = static_cast<std::uint32_t>(b->scale);
    if (scaleA != scaleB) return scaleA > scaleB;
    if (a->band != b->band) return a->band < b->band;
    if (a->kind != b->kind) return a->kind < b->kind;
    return a->name < b->name;
}

bool IsCellHidden(const CellEntry* entry)
{
    if (entry == nullptr) return false;
    if (entry->hidden != 0) return true;
    ChartSettingsLink* settings = GetChartSettingsLink();
    return settings != nullptr && settings->IsCellNameHidden(entry->name);
}

void ChartLibrary::RebuildIndex()
{
    const std::lock_guard lock(indexMutex_);
    RebuildIndexLocked();
}

void ChartLibrary::MarkIndexDirty()
{
    const std::lock_guard lock(indexMutex_);
    indexDirty_ = true;
}

void ChartLibrary::RebuildIndexLocked()
{
    if (!index_) index_ = std::make_unique<CellQuadtree>();
    std::vector<const CellEntry*> list;
    list.reserve(entries_.size());
    for (const auto& [name, entry] : entries_) list.push_back(entry.get());
    index_->Build(std::move(list));
    indexDirty_ = false;
}

const CellQuadtree* ChartLibrary::Index()
{
    const std::lock_guard lock(indexMutex_);
    if (indexDirty_) RebuildIndexLocked();
    return index_.get();
}

void ChartLibrary::CellsForView(const ViewTransform& view, float pixelSizeMm, std::vector<const CellEntry*>& out)
{
    WorldRect rect = view.ScreenRectToWorld(
        {double(view.left), double(view.top), double(view.left) + view.width, double(view.top) + view.height}, false);
    const CellQuadtree* root = Index();
    rect.Intersect(root ? WorldRect{root->extent[0], root->extent[1], root->extent[2], root->extent[3]} : WorldRect{});
    QueryCells(view, pixelSizeMm, rect, out);
}

void ChartLibrary::QueryCells(const ViewTransform& view, float pixelSizeMm, const WorldRect& rect,
                              std::vector<const CellEntry*>& out)
{
    out.clear();
    const CellQuadtree* root = Index();
    if (root == nullptr) return;
    CellQuadtree::Query(root, rect, out,
                        [&](const CellEntry& entry) { return !IsCellOutOfScale(*this, view, pixelSizeMm, entry); });
    if (out.empty()) return;
    std::sort(out.begin(), out.end(), CompareCellsForDraw);
    const double thinLength = ScreenLength(kThinSizeMm, pixelSizeMm, view);
    for (std::size_t k = out.size() - 1; k >= 1; --k) {
        const CellEntry& b = *out[k];
        if (b.scaleMin > 0) continue;
        if (b.band <= 1) break;
        double g = 1.0;
        const auto scale = static_cast<std::uint32_t>(b.scale);
        if (kThinScaleFactor * scale >= ScaleAtEntry(view, pixelSizeMm, b, g)) break;
        if (!(b.Width() < thinLength && b.Height() < thinLength)) continue;
        // The product wraps like the unsigned 32-bit arithmetic the stored scales were compared with.
        const std::uint32_t coveringLimit = kCoveringScaleFactor * scale;
        for (std::size_t j = k; j-- > 0;) {
            const CellEntry& c = *out[j];
            if (c.overlay == 0 && c.band < b.band && Contains(c, b) &&
                static_cast<std::uint32_t>(c.scale) < coveringLimit) {
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(k));
                break;
            }
        }
    }
}

}  // namespace Tavrik
