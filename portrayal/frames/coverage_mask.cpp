// Reset, scan-line fill and tests of the coverage mask.
#include "portrayal/frames/coverage_mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/int_geometry.h"
#include "portrayal/draw_lists/pixel_math.h"

namespace Tavrik {
namespace {

// A crossing rounded to its pixel: x + 0.5 truncated toward zero.
std::int32_t SpanEnd(float x) noexcept { return TruncateInt32(x + 0.5f); }

}  // namespace

// Keeps one bit per pixel of a rectangle and sets the bits that polygons cover. Reset fixes the
// rectangle and clears the mask; Fill then turns each polygon into edges, sweeps them row by row
// and sets the spans between pairs of crossings, adding to what earlier fills covered. Until Reset
// has set a usable rectangle, Fill does nothing and IsCovered is false. edges_ and active_ are
// scratch space that is empty between fills, and active_ points into edges_, so edges_ must not
// grow during the sweep.
thread_local CoverageMask g_coverageMask;

void CoverageMask::Reset(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    const std::int64_t width = static_cast<std::int64_t>(right) - left;
    const std::int64_t height = static_cast<std::int64_t>(bottom) - top;
    bits_.clear();
    // An empty, inverted or too large rectangle leaves a mask of no pixels.
    const bool usable = width >= 1 && height >= 1 && width * height <= kMaxPixels;
    width_ = usable ? static_cast<std::int32_t>(width) : 0;
    height_ = usable ? static_cast<std::int32_t>(height) : 0;
    // The origin is stored negated, so it is added to a coordinate: with left = -12, x = -12 falls
    // on column 0.
    originX_ = SaturateInt32(-static_cast<std::int64_t>(left));
    originY_ = SaturateInt32(-static_cast<std::int64_t>(top));
    if (!usable) {
        return;
    }
    const std::int64_t pixels = width * height;
    bits_.assign(static_cast<std::size_t>((pixels + 7) / 8), 0);
    // The unused bits of the last byte are preset, so that IsFull can compare whole bytes: 10
    // pixels take two bytes, and the second starts as 0xFC.
    if (pixels % 8 != 0) {
        bits_.back() = static_cast<std::uint8_t>(~((1u << (pixels % 8)) - 1));
    }
}

void CoverageMask::AddRingEdges(const IntPoint* ring, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        // The first point is paired with the last, which closes the ring without a repeated point.
        const IntPoint& p = ring[i == 0 ? count - 1 : i - 1];
        const IntPoint& q = ring[i];
        const std::int64_t py = static_cast<std::int64_t>(p.y) + originY_;
        const std::int64_t qy = static_cast<std::int64_t>(q.y) + originY_;
        // A level edge crosses no row and would divide by zero; its neighbours bound the row.
        if (py == qy) {
            continue;
        }
        // Edges are turned to run downwards, so that dx is the change of x per row: (8,6) and
        // (2,3) give a start at x = 2 on row 3 and dx = 6 / 3 = 2.
        const bool pUpper = py < qy;
        const std::int64_t ux = static_cast<std::int64_t>(pUpper ? p.x : q.x) + originX_;
        const std::int64_t uy = pUpper ? py : qy;
        const std::int64_t lx = static_cast<std::int64_t>(pUpper ? q.x : p.x) + originX_;
        const std::int64_t ly = pUpper ? qy : py;
        // Dropped just when wholly above or below the mask; edges to its left or right stay,
        // because the pairing of crossings needs them.
        if (uy >= height_ || ly < 0) {
            continue;
        }
        edges_.push_back(CoverageEdge{static_cast<float>(ux),
                                      static_cast<float>(lx - ux) / static_cast<float>(ly - uy), SaturateInt32(uy),
                                      SaturateInt32(ly)});
    }
}

void CoverageMask::Fill(const CoveragePolygon& polygon) {
    if (polygon.points == nullptr || polygon.pointCount < 3 || bits_.empty()) {
        return;
    }
    edges_.reserve(static_cast<std::size_t>(polygon.pointCount));
    if (polygon.partCount <= 1 || polygon.partSizes == nullptr) {
        AddRingEdges(polygon.points, polygon.pointCount);
    } else {
        // Rings are read in turn; sizes that would run past the points are cut at their end.
        std::int32_t start = 0;
        for (std::int32_t part = 0; part < polygon.partCount && start < polygon.pointCount; ++part) {
            const std::int32_t size = std::clamp(polygon.partSizes[part], 0, polygon.pointCount - start);
            // Rings of fewer than three points enclose nothing, but their points are still stepped
            // over.
            if (size >= 3) {
                AddRingEdges(polygon.points + start, size);
            }
            start += size;
        }
    }
    std::int32_t bottom = SaturateInt32(static_cast<std::int64_t>(polygon.points[0].y) + originY_);
    for (const CoverageEdge& edge : edges_) {
        bottom = std::max(bottom, edge.lastRow);
    }
    if (edges_.empty() || bottom < 0) {
        edges_.clear();
        return;
    }
    // In order of first row, one forward index is enough to bring in the edges during the sweep.
    std::sort(edges_.begin(), edges_.end(),
              [](const CoverageEdge& a, const CoverageEdge& b) { return a.firstRow < b.firstRow; });

    std::size_t next = 0;
    for (std::int32_t y = std::max(0, edges_.front().firstRow); y < height_; ++y) {
        std::size_t kept = 0;
        for (CoverageEdge* edge : active_) {
            // An edge ends before its last row, so that two edges meeting at a vertex are not both
            // counted there. The polygon's bottom row is the exception: a square over rows 2 to 6
            // keeps both sides on row 6 and has that row filled too.
            if (edge->lastRow < y || (edge->lastRow == y && y != bottom)) {
                continue;
            }
            edge->x += edge->dx;
            active_[kept++] = edge;
        }
        active_.resize(kept);
        for (; next < edges_.size() && edges_[next].firstRow <= y; ++next) {
            CoverageEdge& edge = edges_[next];
            // An edge that begins above the mask is moved on to this row: from row -3 with dx = 2
            // its x grows by 6 at row 0.
            if (edge.firstRow < y) {
                edge.x += static_cast<float>(static_cast<std::int64_t>(y) - edge.firstRow) * edge.dx;
            }
            active_.push_back(&edge);
        }
        if (active_.empty() && next == edges_.size()) {
            break;
        }
        // Stable insertion sort: the order barely changes from row to row.
        for (std::size_t i = 1; i < active_.size(); ++i) {
            CoverageEdge* edge = active_[i];
            std::size_t j = i;
            for (; j > 0 && active_[j - 1]->x > edge->x; --j) {
                active_[j] = active_[j - 1];
            }
            active_[j] = edge;
        }
        // Crossings are paired in order of x, so holes stay open: 2, 5, 8 and 12 fill columns 2 to
        // 5 and 8 to 12, both ends included.
        for (std::size_t i = 0; i + 1 < active_.size(); i += 2) {
            std::int32_t left = SpanEnd(active_[i]->x);
            std::int32_t right = SpanEnd(active_[i + 1]->x);
            if (left >= width_ || right < 0) {
                continue;
            }
            SetSpan(y, std::max(left, 0), std::min(right, width_ - 1));
        }
    }
    edges_.clear();
    active_.clear();
}

void CoverageMask::SetSpan(std::int32_t row, std::int32_t left, std::int32_t right) noexcept {
    if (left > right) {
        return;
    }
    // Rows follow each other without padding, so a span may start or end inside a byte shared with
    // another row. At width 10, columns 2 to 9 of row 1 are bits 12 to 19: mask 0xF0 in byte 1 and
    // 0x0F in byte 2.
    const std::int64_t first = static_cast<std::int64_t>(row) * width_ + left;
    const std::int64_t last = static_cast<std::int64_t>(row) * width_ + right;
    std::uint8_t* bits = bits_.data();
    const std::int64_t firstByte = first / 8;
    const std::int64_t lastByte = last / 8;
    const auto from = static_cast<unsigned>(first % 8);
    const auto to = static_cast<unsigned>(last % 8);
    if (firstByte == lastByte) {
        // Both masks apply within a single byte: bits 2 to 5 give 0x3C.
        bits[firstByte] |= static_cast<std::uint8_t>((0xFFu << from) & (0xFFu >> (7 - to)));
        return;
    }
    bits[firstByte] |= static_cast<std::uint8_t>(0xFFu << from);
    if (lastByte > firstByte + 1) {
        std::memset(bits + firstByte + 1, 0xFF, static_cast<std::size_t>(lastByte - firstByte - 1));
    }
    bits[lastByte] |= static_cast<std::uint8_t>(0xFFu >> (7 - to));
}

bool CoverageMask::IsFull() const noexcept {
    // Compares eight bytes at a time, then the remaining ones singly; a mask without pixels counts
    // as full.
    const std::size_t words = bits_.size() / 8;
    for (std::size_t i = 0; i < words; ++i) {
        std::uint64_t word;
        std::memcpy(&word, bits_.data() + i * 8, 8);
        if (word != ~std::uint64_t{0}) {
            return false;
        }
    }
    for (std::size_t i = words * 8; i < bits_.size(); ++i) {
        if (bits_[i] != 0xFF) {
            return false;
        }
    }
    return true;
}

bool CoverageMask::IsCovered(std::int32_t x, std::int32_t y) const noexcept {
    if (bits_.empty()) {
        return false;
    }
    const std::int64_t column = static_cast<std::int64_t>(x) + originX_;
    // Pixels outside the mask are reported as not covered; the sums are 64-bit so that extreme
    // coordinates do not wrap into it.
    const std::int64_t row = static_cast<std::int64_t>(y) + originY_;
    if (column < 0 || column >= width_ || row < 0 || row >= height_) {
        return false;
    }
    const std::int64_t bit = row * width_ + column;
    return (bits_[static_cast<std::size_t>(bit / 8)] >> (bit % 8) & 1) != 0;
}

}  // namespace Tavrik
