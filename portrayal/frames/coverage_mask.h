// The cell coverage mask: one bit per pixel of the current pass's screen area, set where cells
// already drawn in the pass have coverage. The passes stop drawing smaller-scale cells once it is
// full, and the label pass places no label whose anchor pixel is covered.
//
// Polygons are filled by the even-odd rule with a scan-line fill whose crossings are rounded to
// the nearest pixel. The mask owns its bit vector and its two edge lists; their capacity is kept
// from fill to fill. One mask, g_coverageMask, serves each thread that draws passes.
#pragma once

#include <cstdint>
#include <vector>

namespace Tavrik {

struct IntPoint;

// An integer screen polygon in pass pixels: one ring of all points when partCount is 1 or less
// (partSizes may then be null), else partCount rings of the given sizes.
struct CoveragePolygon {
    const IntPoint* points = nullptr;
    std::int32_t pointCount = 0;
    const std::int32_t* partSizes = nullptr;
    std::int32_t partCount = 0;
};

// One edge of the scan-line fill: its x at the current row, the change of x per row, and the
// rows it spans.
struct CoverageEdge {
    float x = 0;
    float dx = 0;
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;
};

class CoverageMask {
public:
    // Largest pass area in pixels: a view on the largest screens, many times over. A larger area
    // gives an empty mask, which the passes treat as "nothing to cover".
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

    // Sizes the mask to the pass rectangle (right and bottom exclusive) and clears every bit.
    // Bits past the last pixel of the last byte are set, so that a full mask is all 0xFF.
    void Reset(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Sets the bits of the polygon's interior (even-odd rule) and the pixels its edges round to.
    void Fill(const CoveragePolygon& polygon);
    // Every bit is set; also true for a mask of no pixels, which has nothing left to cover.
    bool IsFull() const noexcept;
    // The pass pixel (x, y) lies inside the mask and its bit is set.
    bool IsCovered(std::int32_t x, std::int32_t y) const noexcept;

    std::int32_t Width() const noexcept { return width_; }
    std::int32_t Height() const noexcept { return height_; }
    const std::vector<std::uint8_t>& Bits() const noexcept { return bits_; }

private:
    void AddRingEdges(const IntPoint* ring, std::int32_t count);
    void SetSpan(std::int32_t row, std::int32_t left, std::int32_t right) noexcept;

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t originX_ = 0;
    std::int32_t originY_ = 0;
    std::vector<std::uint8_t> bits_;
    std::vector<CoverageEdge> edges_;
    std::vector<CoverageEdge*> active_;
};

// The calling thread's mask.
extern thread_local CoverageMask g_coverageMask;

}  // namespace Tavrik
